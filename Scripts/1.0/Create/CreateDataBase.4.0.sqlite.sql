/*** Création de la base du dossier ***/
-- Sur ce moteur, un dossier est un fichier : la couche serveur le crée à l'emplacement
-- choisi et l'inscrit au catalogue. Rien à exécuter ici.
