/*** Vues du dossier ***/
/* Chaque vue est supprimée puis recréée, les vues qui en lisent d'autres sont supprimées d'abord.
   Une colonne de vue qui est aussi une colonne de table en garde le nom exact : les vues
   IMV_Biens, IMV_Annuités, IMV_Profils, IMV_CreditsBails et IMV_Journaux sont écrites
   au travers de leur table.
   Chaque colonne calculée est déclarée par un CAST, et un montant calculé est arrondi à
   l'échelle de son type (ROUND) : sous SQLite une expression n'a pas de type déclaré et les
   montants y sont des nombres binaires ; les deux moteurs rendent ainsi les mêmes valeurs,
   les mêmes NULL et les mêmes types. */
DROP VIEW IF EXISTS IMV_ReportEcrCentral
GO
DROP VIEW IF EXISTS IMV_ReportEcritures
GO
DROP VIEW IF EXISTS IMV_EcrForExp_Full
GO
DROP VIEW IF EXISTS IMV_EcrForExp
GO
DROP VIEW IF EXISTS IMV_EcrStatus
GO
DROP VIEW IF EXISTS IMV_ReportAnnuités
GO
DROP VIEW IF EXISTS IMV_ReportRevalorisations
GO
DROP VIEW IF EXISTS IMV_ReportProvisions
GO
DROP VIEW IF EXISTS IMV_ReportBiensEx
GO
DROP VIEW IF EXISTS IMV_ReportBiens
GO
DROP VIEW IF EXISTS IMV_ReportCreditsBails
GO
DROP VIEW IF EXISTS IMV_Journaux
GO
DROP VIEW IF EXISTS IMV_Annuités
GO
DROP VIEW IF EXISTS IMV_Biens
GO
DROP VIEW IF EXISTS IMV_Profils
GO
DROP VIEW IF EXISTS IMV_CreditsBails
GO

/* Biens avec les libellés de leurs regroupements et les durées de vie en années et mois. */
CREATE VIEW IMV_Biens AS
SELECT B.*,
  R1.Libellé AS LibRegr_1,
  R2.Libellé AS LibRegr_2,
  R3.Libellé AS LibRegr_3,
  CAST(B.DuréeVieComptable / 12 AS INTEGER) AS DuréeVieComptableAn,
  CAST(B.DuréeVieComptable % 12 AS INTEGER) AS DuréeVieComptableMois,
  CAST(B.DuréeVieFiscale / 12 AS INTEGER) AS DuréeVieFiscaleAn,
  CAST(B.DuréeVieFiscale % 12 AS INTEGER) AS DuréeVieFiscaleMois
FROM IM_Biens B
  LEFT JOIN IM_Regroupements R1 ON R1.Id_Regroupement = B.Id_Regroupement_1
  LEFT JOIN IM_Regroupements R2 ON R2.Id_Regroupement = B.Id_Regroupement_2
  LEFT JOIN IM_Regroupements R3 ON R3.Id_Regroupement = B.Id_Regroupement_3
GO

/* Annuités avec les colonnes calculées du plan : dotation = part sur VO - part sur valeur
   résiduelle + part sur réévaluations - part sur provisions (NULL quand elle est nulle) ,
   VNC de fin = VNC de début - dotation + réévaluations - provisions, cumuls par bien
   dans l'ordre des périodes. */
CREATE VIEW IMV_Annuités AS
SELECT Q.Id_Annuité, Q.Id_Bien, Q.Id_Exercice, Q.DébutEx, Q.FinEx,
  Q.SaisieDCForcée, Q.SaisieDFForcée, Q.DuréeComptable, Q.DuréeFiscale,
  Q.VNCDébutComptable, Q.VNCDébutFiscale, Q.ValRésAmortCpt, Q.ValRésAmortFisc,
  Q.RéévalAmortCpt, Q.RéévalAmortFisc, Q.ProvAmortCpt, Q.ProvAmortFisc,
  Q.DotCptAcquisition, Q.DotCptValRésid, Q.DotCptRééval, Q.DotCptProv,
  Q.DotFiscAcquisition, Q.DotFiscValRésid, Q.DotFiscRééval, Q.DotFiscProv,
  Q.DateModif,
  CAST(NULLIF(ROUND(Q.DotCpt, 3), 0) AS NUMERIC(13,3)) AS DotationComptable,
  CAST(NULLIF(ROUND(Q.DotFisc, 3), 0) AS NUMERIC(13,3)) AS DotationFiscale,
  CAST(ROUND(Q.VNCDébutComptable - Q.DotCpt + COALESCE(Q.RéévalAmortCpt, 0) - COALESCE(Q.ProvAmortCpt, 0), 3) AS NUMERIC(13,3)) AS VNCFinComptable,
  CAST(ROUND(Q.VNCDébutFiscale - Q.DotFisc + COALESCE(Q.RéévalAmortFisc, 0) - COALESCE(Q.ProvAmortFisc, 0), 3) AS NUMERIC(13,3)) AS VNCFinFiscale,
  CAST(ROUND(SUM(COALESCE(Q.DuréeComptable, 0)) OVER (PARTITION BY Q.Id_Bien ORDER BY Q.DébutEx, Q.Id_Annuité ROWS UNBOUNDED PRECEDING), 4) AS NUMERIC(9,4)) AS CumulDuréeComptable,
  CAST(ROUND(SUM(COALESCE(Q.DuréeFiscale, 0)) OVER (PARTITION BY Q.Id_Bien ORDER BY Q.DébutEx, Q.Id_Annuité ROWS UNBOUNDED PRECEDING), 4) AS NUMERIC(9,4)) AS CumulDuréeFiscale,
  CAST(ROUND(Q.DotFisc - Q.DotCpt, 3) AS NUMERIC(13,3)) AS AmortDérogatoire,
  CAST(ROUND(SUM(Q.DotFisc - Q.DotCpt) OVER (PARTITION BY Q.Id_Bien ORDER BY Q.DébutEx, Q.Id_Annuité ROWS UNBOUNDED PRECEDING), 3) AS NUMERIC(13,3)) AS SoldeAmortDérogatoire
FROM (
  SELECT A.*,
    COALESCE(A.DotCptAcquisition, 0) - COALESCE(A.DotCptValRésid, 0)
      + COALESCE(A.DotCptRééval, 0) - COALESCE(A.DotCptProv, 0) AS DotCpt,
    COALESCE(A.DotFiscAcquisition, 0) - COALESCE(A.DotFiscValRésid, 0)
      + COALESCE(A.DotFiscRééval, 0) - COALESCE(A.DotFiscProv, 0) AS DotFisc
  FROM IM_Annuités A
) Q
GO

/* Modèles avec les libellés de leurs regroupements, AppLibRegr_n suit AppId_Regroupement_n. */
CREATE VIEW IMV_Profils AS
SELECT P.*,
  R1.Libellé AS LibRegr_1,
  R2.Libellé AS LibRegr_2,
  R3.Libellé AS LibRegr_3,
  P.AppId_Regroupement_1 AS AppLibRegr_1,
  P.AppId_Regroupement_2 AS AppLibRegr_2,
  P.AppId_Regroupement_3 AS AppLibRegr_3
FROM IM_Profils P
  LEFT JOIN IM_Regroupements R1 ON R1.Id_Regroupement = P.Id_Regroupement_1
  LEFT JOIN IM_Regroupements R2 ON R2.Id_Regroupement = P.Id_Regroupement_2
  LEFT JOIN IM_Regroupements R3 ON R3.Id_Regroupement = P.Id_Regroupement_3
GO

CREATE VIEW IMV_CreditsBails AS
SELECT C.*,
  R1.Libellé AS LibRegr_1,
  R2.Libellé AS LibRegr_2,
  R3.Libellé AS LibRegr_3
FROM IM_CreditsBails C
  LEFT JOIN IM_Regroupements R1 ON R1.Id_Regroupement = C.Id_Regroupement_1
  LEFT JOIN IM_Regroupements R2 ON R2.Id_Regroupement = C.Id_Regroupement_2
  LEFT JOIN IM_Regroupements R3 ON R3.Id_Regroupement = C.Id_Regroupement_3
GO

/* Journaux du dossier indépendant, un dossier intégré la remplace par ceux de la comptabilité
   (CreateKVViews.sql), avec les mêmes colonnes et les mêmes types. */
CREATE VIEW IMV_Journaux AS
SELECT Id_Journal, Code, Intitulé
FROM IM_Journaux
GO

/* AGénérer : le bien demande la génération de ce type d'écriture (la dotation
   intermédiaire suit la dotation), que l'écriture reste à transférer ou non ; la clôture
   croise ce drapeau avec ATransferer. */
CREATE VIEW IMV_EcrStatus AS
SELECT E.Id_Type, E.ATransferer, E.Annulée,
  CAST(CASE WHEN (
      (E.Id_Type = 401 AND B.GénérerAchat = 1)
      OR (E.Id_Type IN (402, 406) AND B.GénérerDotation = 1)
      OR (E.Id_Type = 403 AND B.GénérerCession = 1)
      OR (E.Id_Type = 404 AND B.GénérerRéévaluation = 1)
      OR (E.Id_Type = 405 AND B.GénérerProvision = 1))
    THEN 1 ELSE 0 END AS SMALLINT) AS AGénérer,
  E.DateEffet, E.Libellé, E.Id_Ecriture, E.Id_Bien
FROM IM_Ecritures E
  LEFT JOIN IM_Biens B ON B.Id_Bien = E.Id_Bien
GO

CREATE VIEW IMV_EcrForExp AS
SELECT E.Id_Ecriture, E.Id_Journal, E.DateEffet, E.Annulée AS Annulation, E.ATransferer,
  E.Id_Type, E.Id_Bien
FROM IM_Ecritures E
GO

/* Écritures exportables avec journal, type, bien et regroupements. */
CREATE VIEW IMV_EcrForExp_Full AS
SELECT E.Id_Ecriture, E.Id_Journal, E.Id_Type,
  T.Libellé AS Type,
  J.Code AS CodeJournal,
  J.Intitulé AS IntituléJournal,
  E.Compte, E.Annulée AS Annulation, E.DateEffet, E.Débit, E.Crédit, E.ATransferer,
  B.Id_Regroupement_1, B.Id_Regroupement_2, B.Id_Regroupement_3,
  R1.Libellé AS Regroupement_1,
  R2.Libellé AS Regroupement_2,
  R3.Libellé AS Regroupement_3,
  E.Libellé, E.LocSeq AS Pièce, E.DateTransfert,
  E.Id_Bien,
  B.Code AS CodeBien,
  B.Intitulé AS IntituléBien,
  B.Id_Etablissement
FROM IM_Ecritures E
  LEFT JOIN IM_Enums T ON T.Id_Enum = E.Id_Type
  LEFT JOIN IMV_Journaux J ON J.Id_Journal = E.Id_Journal
  LEFT JOIN IM_Biens B ON B.Id_Bien = E.Id_Bien
  LEFT JOIN IM_Regroupements R1 ON R1.Id_Regroupement = B.Id_Regroupement_1
  LEFT JOIN IM_Regroupements R2 ON R2.Id_Regroupement = B.Id_Regroupement_2
  LEFT JOIN IM_Regroupements R3 ON R3.Id_Regroupement = B.Id_Regroupement_3
GO

/*** Vues des états et des listes ***/
/* Biens (classes 1 et 6, liste des immobilisations). */
CREATE VIEW IMV_ReportBiens AS
SELECT B.Id_Bien, B.Code, B.CodeBarre, B.Intitulé,
  B.Id_TypeRiza, TR.Libellé AS TypeRiza,
  B.Id_Parent, P.Code AS CodeParent,
  B.Id_Nature, N.Libellé AS Nature,
  B.Id_Regroupement_1, B.Id_Regroupement_2, B.Id_Regroupement_3,
  R1.Libellé AS LibRegr_1, R2.Libellé AS LibRegr_2, R3.Libellé AS LibRegr_3,
  B.DateAcquisition, B.DateMiseEnService,
  B.Id_TypeAnnée, B.Quantité,
  B.ValeurHT, B.MontantTVA,
  CAST(ROUND(COALESCE(B.ValeurHT, 0) + COALESCE(B.MontantTVA, 0), 3) AS NUMERIC(13,3)) AS ValeurTTC,
  B.ValeurRésiduelle, B.BaseComptable, B.BaseFiscale,
  B.Id_Plafond, PL.Libellé AS CatégoriePlafond,
  B.DuréeVieComptable, B.DuréeVieFiscale,
  B.Id_RègleCalculComptable, RC.Libellé AS RègleCalculComptable,
  B.Id_RègleCalculFiscale, RF.Libellé AS RègleCalculFiscale,
  B.Dérogatoire,
  B.CompteRiza, B.CompteAmortissement, B.CompteDotation, B.CompteAchat,
  B.CompteProvision, B.CompteCession,
  B.SoumisTaxeProf, B.BaseTaxeProf,
  B.Id_TypeCession, TC.Libellé AS TypeCession,
  B.DateCession, B.MontantCession, B.TVAReversée,
  B.PlusOuMoinsValueCT, B.PlusOuMoinsValueLT,
  B.ExClosComputedDotCpt, B.ExClosComputedDotFisc,
  B.DateEclatement, B.Id_Etablissement, B.Note, B.DateModif
FROM IM_Biens B
  LEFT JOIN IM_Biens P ON P.Id_Bien = B.Id_Parent
  LEFT JOIN IM_Enums TR ON TR.Id_Enum = B.Id_TypeRiza
  LEFT JOIN IM_Enums N ON N.Id_Enum = B.Id_Nature
  LEFT JOIN IM_Enums PL ON PL.Id_Enum = B.Id_Plafond
  LEFT JOIN IM_Enums TC ON TC.Id_Enum = B.Id_TypeCession
  LEFT JOIN IM_RèglesCalcul RC ON RC.Id_RègleCalcul = B.Id_RègleCalculComptable
  LEFT JOIN IM_RèglesCalcul RF ON RF.Id_RègleCalcul = B.Id_RègleCalculFiscale
  LEFT JOIN IM_Regroupements R1 ON R1.Id_Regroupement = B.Id_Regroupement_1
  LEFT JOIN IM_Regroupements R2 ON R2.Id_Regroupement = B.Id_Regroupement_2
  LEFT JOIN IM_Regroupements R3 ON R3.Id_Regroupement = B.Id_Regroupement_3
GO

/* Annuités avec leur bien (classe 2). Les vues de rapports lisent le bien dans
   IMV_ReportBiens, qui porte déjà les libellés de ses regroupements. */
CREATE VIEW IMV_ReportAnnuités AS
SELECT A.*,
  B.Code, B.Intitulé, B.Id_TypeRiza, B.Id_Parent, B.Id_Nature,
  B.DateAcquisition, B.DateMiseEnService, B.DateCession,
  B.ValeurHT, B.DuréeVieComptable, B.DuréeVieFiscale,
  B.Id_Regroupement_1, B.Id_Regroupement_2, B.Id_Regroupement_3,
  B.LibRegr_1, B.LibRegr_2, B.LibRegr_3,
  X.Clos AS ExerciceClos,
  B.Id_Etablissement
FROM IMV_Annuités A
  JOIN IMV_ReportBiens B ON B.Id_Bien = A.Id_Bien
  LEFT JOIN IM_Exercices X ON X.Id_Exercice = A.Id_Exercice
GO

/* Réévaluations avec leur bien (classe 3). */
CREATE VIEW IMV_ReportRevalorisations AS
SELECT V.Id_Revalorisation, V.Id_Bien, V.DateReval, V.Montant, V.MontantInduit, V.Note,
  B.Code, B.Intitulé, B.Id_TypeRiza, B.Id_Parent, B.Id_Nature,
  B.DateAcquisition, B.DateMiseEnService, B.DateCession, B.ValeurHT,
  B.Id_Regroupement_1, B.Id_Regroupement_2, B.Id_Regroupement_3,
  B.LibRegr_1, B.LibRegr_2, B.LibRegr_3,
  B.Id_Etablissement
FROM IM_Revalorisations V
  JOIN IMV_ReportBiens B ON B.Id_Bien = V.Id_Bien
GO

/* Provisions avec leur bien (classe 4). */
CREATE VIEW IMV_ReportProvisions AS
SELECT V.Id_Provision, V.Id_Bien, V.DateProvision, V.Montant, V.MontantInduit, V.Note,
  B.Code, B.Intitulé, B.Id_TypeRiza, B.Id_Parent, B.Id_Nature,
  B.DateAcquisition, B.DateMiseEnService, B.DateCession, B.ValeurHT,
  B.Id_Regroupement_1, B.Id_Regroupement_2, B.Id_Regroupement_3,
  B.LibRegr_1, B.LibRegr_2, B.LibRegr_3,
  B.Id_Etablissement
FROM IM_Provisions V
  JOIN IMV_ReportBiens B ON B.Id_Bien = V.Id_Bien
GO

/* Écritures avec journal et bien (classe 5). */
CREATE VIEW IMV_ReportEcritures AS
SELECT E.Id_Ecriture, E.Id_Type, T.Libellé AS TypeEcriture,
  E.Id_Journal, J.Code AS JournCode, J.Intitulé AS JournIntitulé,
  E.DateEffet, E.LocSeq AS Pièce, E.Compte, E.Libellé, E.Débit, E.Crédit,
  E.ATransferer, E.DateTransfert, E.Annulée, E.CategEcr, E.Id_RefExt,
  E.Id_Bien, B.Code, B.Intitulé, B.Id_TypeRiza, B.Id_Nature,
  B.DateAcquisition, B.DateCession,
  B.Id_Regroupement_1, B.Id_Regroupement_2, B.Id_Regroupement_3,
  B.LibRegr_1, B.LibRegr_2, B.LibRegr_3,
  B.Id_Etablissement
FROM IM_Ecritures E
  LEFT JOIN IM_Enums T ON T.Id_Enum = E.Id_Type
  LEFT JOIN IMV_Journaux J ON J.Id_Journal = E.Id_Journal
  LEFT JOIN IMV_ReportBiens B ON B.Id_Bien = E.Id_Bien
GO

/* Écritures centralisées par journal, mois et compte (classe 7), hors écritures annulées.
   Année et mois sont lus dans la forme ISO de la date, commune aux deux moteurs. */
CREATE VIEW IMV_ReportEcrCentral AS
SELECT C.Id_Journal, J.Code AS JournCode, J.Intitulé AS JournIntitulé,
  C.Année, C.Mois, C.Compte,
  C.Débit, C.Crédit, C.NbEcritures
FROM (
  SELECT E.Id_Journal,
    CAST(SUBSTR(CAST(E.DateEffet AS VARCHAR(10)), 1, 4) AS INTEGER) AS Année,
    CAST(SUBSTR(CAST(E.DateEffet AS VARCHAR(10)), 6, 2) AS INTEGER) AS Mois,
    E.Compte,
    CAST(ROUND(SUM(E.Débit), 3) AS NUMERIC(13,3)) AS Débit,
    CAST(ROUND(SUM(E.Crédit), 3) AS NUMERIC(13,3)) AS Crédit,
    CAST(COUNT(*) AS INTEGER) AS NbEcritures
  FROM IM_Ecritures E
  WHERE COALESCE(E.Annulée, 0) = 0
  GROUP BY E.Id_Journal,
    CAST(SUBSTR(CAST(E.DateEffet AS VARCHAR(10)), 1, 4) AS INTEGER),
    CAST(SUBSTR(CAST(E.DateEffet AS VARCHAR(10)), 6, 2) AS INTEGER),
    E.Compte
) C
  LEFT JOIN IMV_Journaux J ON J.Id_Journal = C.Id_Journal
GO

/* Biens et biens en crédit-bail ou location (classe 8). Un bien loué porte l'opposé de son
   identifiant (aucune annuité ne s'y rattache), le type 1001, son début de contrat comme date
   d'acquisition et sa fin de contrat comme date de sortie. Une colonne que les deux parties
   ne tirent pas d'une même colonne de table est déclarée par un CAST : SQLite n'en donne le
   type que lorsque les deux parties lisent des colonnes de même type. */
CREATE VIEW IMV_ReportBiensEx AS
SELECT CAST(B.Id_Bien AS INTEGER) AS Id_Bien, B.Code, B.CodeBarre, B.Intitulé,
  CAST(B.Id_TypeRiza AS INTEGER) AS Id_TypeRiza, CAST(B.Id_Parent AS INTEGER) AS Id_Parent,
  B.Id_Nature, N.Libellé AS Nature,
  CAST(0 AS SMALLINT) AS CréditBail, CAST(NULL AS VARCHAR(80)) AS OrganismeFinancier,
  B.Id_Regroupement_1, B.Id_Regroupement_2, B.Id_Regroupement_3,
  R1.Libellé AS LibRegr_1, R2.Libellé AS LibRegr_2, R3.Libellé AS LibRegr_3,
  B.DateAcquisition, B.DateMiseEnService, B.DateCession,
  B.ValeurHT, B.MontantTVA, B.SoumisTaxeProf, B.BaseTaxeProf,
  B.Id_Etablissement
FROM IM_Biens B
  LEFT JOIN IM_Enums N ON N.Id_Enum = B.Id_Nature
  LEFT JOIN IM_Regroupements R1 ON R1.Id_Regroupement = B.Id_Regroupement_1
  LEFT JOIN IM_Regroupements R2 ON R2.Id_Regroupement = B.Id_Regroupement_2
  LEFT JOIN IM_Regroupements R3 ON R3.Id_Regroupement = B.Id_Regroupement_3
UNION ALL
SELECT -C.Id_CreditBail, C.Code, C.CodeBarre, C.Intitulé,
  1001, NULL, C.Id_Nature, N.Libellé,
  1, C.OrganismeFinancier,
  C.Id_Regroupement_1, C.Id_Regroupement_2, C.Id_Regroupement_3,
  R1.Libellé, R2.Libellé, R3.Libellé,
  C.DébutContrat, C.DébutContrat, C.FinContrat,
  C.ValeurHT, C.MontantTVA, C.SoumisTaxeProf, C.BaseTaxeProf,
  C.Id_Etablissement
FROM IM_CreditsBails C
  LEFT JOIN IM_Enums N ON N.Id_Enum = C.Id_Nature
  LEFT JOIN IM_Regroupements R1 ON R1.Id_Regroupement = C.Id_Regroupement_1
  LEFT JOIN IM_Regroupements R2 ON R2.Id_Regroupement = C.Id_Regroupement_2
  LEFT JOIN IM_Regroupements R3 ON R3.Id_Regroupement = C.Id_Regroupement_3
GO

/* Biens en crédit-bail ou location (liste de la fenêtre principale). */
CREATE VIEW IMV_ReportCreditsBails AS
SELECT C.Id_CreditBail, C.Code, C.CodeBarre, C.Intitulé, C.OrganismeFinancier,
  C.Id_Nature, N.Libellé AS Nature,
  C.Id_Regroupement_1, C.Id_Regroupement_2, C.Id_Regroupement_3,
  R1.Libellé AS LibRegr_1, R2.Libellé AS LibRegr_2, R3.Libellé AS LibRegr_3,
  C.DébutContrat, C.FinContrat,
  C.ValeurHT, C.MontantTVA,
  CAST(ROUND(COALESCE(C.ValeurHT, 0) + COALESCE(C.MontantTVA, 0), 3) AS NUMERIC(13,3)) AS ValeurTTC,
  C.SoumisTaxeProf, C.BaseTaxeProf,
  C.Id_Etablissement, C.Note, C.DateModif
FROM IM_CreditsBails C
  LEFT JOIN IM_Enums N ON N.Id_Enum = C.Id_Nature
  LEFT JOIN IM_Regroupements R1 ON R1.Id_Regroupement = C.Id_Regroupement_1
  LEFT JOIN IM_Regroupements R2 ON R2.Id_Regroupement = C.Id_Regroupement_2
  LEFT JOIN IM_Regroupements R3 ON R3.Id_Regroupement = C.Id_Regroupement_3
GO
