/* Aucune règle de validation au niveau de la base : le programme contrôle chaque saisie
   avant de l'enregistrer. */
