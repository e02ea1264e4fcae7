/*** Suppression de la base d'un dossier ***/
/* La base du dossier est supprimée par l'administration du serveur, sans script : sur
   SQLite son fichier et son inscription au catalogue, sur PostgreSQL la base et son rôle de
   groupe. */
