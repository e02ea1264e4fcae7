/*** Création de la base du dossier ***/
/* La base du dossier est créée par l'administration du serveur, sans script : sur SQLite
   un fichier à l'emplacement choisi, inscrit au catalogue du serveur ; sur PostgreSQL une
   base possédée par le rôle de groupe du dossier (RZ_ suivi de son nom), avec la collation
   ICU fr-FR. Le nom du dossier ne s'écrit jamais dans un script. */
