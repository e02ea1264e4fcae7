/*** Etats sans dossier ***/
/* Un état ou une feuille de styles dont le dossier du référentiel n'existe plus est rangé
   dans le dossier fixe de son type : 1 "Etats", 2 "Feuilles de styles". */
UPDATE IM_SysReportLayout
SET Id_ReportTree = CASE WHEN TypeObjet = 2 THEN 2 ELSE 1 END
WHERE (Id_ReportTree IS NULL
    OR NOT EXISTS (SELECT 1 FROM IM_SysReportTree T WHERE T.Id_ReportTree = IM_SysReportLayout.Id_ReportTree))
  AND EXISTS (SELECT 1 FROM IM_SysReportTree F WHERE F.Id_ReportTree = CASE WHEN IM_SysReportLayout.TypeObjet = 2 THEN 2 ELSE 1 END)
GO
