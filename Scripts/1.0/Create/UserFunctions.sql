/* Les fonctions IM_BienPresent et IMkv_IsEcrEcrValidated sont des routines du programme,
   enregistrées par la couche d'accès aux données à chaque connexion : rien à créer ici. */
