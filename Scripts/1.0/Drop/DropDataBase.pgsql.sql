/*** Suppression de la base d'un dossier dont la création a échoué ***/
-- Exécuté hors transaction sur la base catalogue du serveur.
DROP DATABASE IF EXISTS "#BASENAME#"
GO
DROP ROLE IF EXISTS "RZ_#BASENAME#"
GO
