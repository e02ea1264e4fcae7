/*** Journaux de la comptabilité (dossier intégré) ***/
/* Les journaux d'un dossier intégré sont ceux de la comptabilité. Ce moteur ne remplace pas
   une vue sur place ; les vues qui lisent IMV_Journaux la retrouvent par son nom à chaque
   lecture, elles restent donc valides pendant qu'elle est supprimée puis recréée. */
DROP VIEW IF EXISTS IMV_Journaux
GO
CREATE VIEW IMV_Journaux AS
SELECT CAST(JOUID AS INTEGER) AS Id_Journal,
  CAST(JOUCODE AS VARCHAR(10)) AS Code,
  CAST(JOUINTITULE AS VARCHAR(30)) AS Intitulé
FROM JOURNAUX
GO
