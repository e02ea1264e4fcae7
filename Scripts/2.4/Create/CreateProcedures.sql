/* Les procédures et fonctions du dossier sont des routines du programme, enregistrées par
   la couche d'accès aux données : ce script n'a rien à créer.
   Rien à ajouter à cette version : le schéma courant est posé dès la version 1.0. */
