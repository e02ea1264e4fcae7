/*** Journaux de la comptabilité (dossier intégré) ***/
/* Les journaux d'un dossier intégré sont ceux de la comptabilité. La vue est remplacée sur
   place : les vues qui en dépendent restent, car les colonnes gardent leurs noms et leurs types. */
CREATE OR REPLACE VIEW IMV_Journaux AS
SELECT CAST(JOUID AS INTEGER) AS Id_Journal,
  CAST(JOUCODE AS VARCHAR(10)) AS Code,
  CAST(JOUINTITULE AS VARCHAR(30)) AS Intitulé
FROM JOURNAUX
GO
