/*** Journaux des écritures du dossier intégré ***/
/* À la création d'un dossier intégré, chaque type d'écriture reçoit le journal de la
   comptabilité de code usuel (ACH achats, INV inventaire, OD opérations diverses) quand
   il existe, sinon le journal reste à renseigner dans les paramètres généraux. */
INSERT INTO IM_ParamsJournaux (Id_ParamJournaux, Id_JournAcquisition, Id_JournDotation, Id_JournCession, Id_JournReval, Id_JournProvision, Id_JournDotInterm)
SELECT 1,
  (SELECT MIN(J.Id_Journal) FROM IMV_Journaux J WHERE J.Code = 'ACH'),
  (SELECT MIN(J.Id_Journal) FROM IMV_Journaux J WHERE J.Code = 'INV'),
  (SELECT MIN(J.Id_Journal) FROM IMV_Journaux J WHERE J.Code = 'OD'),
  (SELECT MIN(J.Id_Journal) FROM IMV_Journaux J WHERE J.Code = 'OD'),
  (SELECT MIN(J.Id_Journal) FROM IMV_Journaux J WHERE J.Code = 'INV'),
  (SELECT MIN(J.Id_Journal) FROM IMV_Journaux J WHERE J.Code = 'OD')
WHERE NOT EXISTS (SELECT 1 FROM IM_ParamsJournaux)
GO
