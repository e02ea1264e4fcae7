/* Aucun type utilisateur : les tables emploient les types communs aux deux moteurs
   (SMALLINT 0/1 pour les indicateurs, NUMERIC(13,3) pour les montants). */
