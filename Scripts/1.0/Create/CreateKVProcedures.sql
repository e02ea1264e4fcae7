/* Les procédures IMkv_sp* du dossier intégré sont des routines du programme, enregistrées
   par la couche d'accès aux données : ce script n'a rien à créer. */
