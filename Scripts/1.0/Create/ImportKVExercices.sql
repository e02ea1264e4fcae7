/*** Reprise des exercices de la comptabilité ***/
/* Chaque exercice de la comptabilité absent du dossier y est recopié avec son identifiant ,
   ValidId.sql remonte ensuite le compteur des exercices. */
INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos)
SELECT V.Id_Exercice, V.Début, V.Fin, V.Clos
FROM IMVkv_Exercices V
WHERE NOT EXISTS (SELECT 1 FROM IM_Exercices E WHERE E.Début = V.Début OR E.Id_Exercice = V.Id_Exercice)
GO
