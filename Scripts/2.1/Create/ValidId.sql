/* Remonte chaque compteur d'identifiants au plus grand identifiant présent dans sa table. */
EXEC IM_spCheckIDs
GO
