/*** Suppression de la base d'un dossier dont la création a échoué ***/
-- Sur ce moteur, la couche serveur supprime le fichier du dossier et le retire du catalogue.
-- Rien à exécuter ici.
