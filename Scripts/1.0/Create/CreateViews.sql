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
DROP VIEW IF EXISTS IMV_ReportRéintégrations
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
DROP VIEW IF EXISTS IMV_Annuités
GO
DROP VIEW IF EXISTS IMV_ReportReprises
GO
DROP VIEW IF EXISTS IMV_ReportBiensLignes
GO
DROP VIEW IF EXISTS IMV_ReportLignesFiscales
GO
DROP VIEW IF EXISTS IMV_Journaux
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

/* Amortissement avec lequel chaque bien a été repris dans le dossier, derrière ses annuités, par
   plan (AmortReprisCpt, AmortReprisFisc), tel que le plan, la clôture, la plus-value et l'écriture
   de sortie le comptent : pour un bien acquis avant le premier exercice ouvert (le premier
   exercice quand aucun n'est clos), ExClosStockDotCpt (ExClosStockDotFisc) tant que la première
   annuité du plan (la première qui porte une part) ne tombe pas dans les exercices clos ; une fois
   qu'elle y tombe, la base du plan moins la VNC de début de cette annuité, quand le bien a été
   acquis avant elle ; rien sinon. Les tableaux qui totalisent les amortissements (2055, notes
   OHADA 3C et 3D, cessions) lisent cette vue, et IMV_Annuités en part pour la provision
   dérogatoire. */
CREATE VIEW IMV_ReportReprises AS
SELECT B.Id_Bien,
  CAST(ROUND(CASE WHEN B.DateAcquisition <= Y.FinClos OR (Y.FinClos IS NULL AND B.DateAcquisition < Y.Premier) THEN
    COALESCE((SELECT CASE WHEN A.FinEx <= Y.FinClos OR (Y.FinClos IS NULL AND A.FinEx < Y.Premier) THEN
          CASE WHEN B.DateAcquisition < A.DébutEx AND COALESCE(B.BaseComptable, 0) > A.VNCDébutComptable
            THEN COALESCE(B.BaseComptable, 0) - A.VNCDébutComptable ELSE 0 END
          ELSE COALESCE(B.ExClosStockDotCpt, 0) END
      FROM IM_Annuités A
      WHERE A.Id_Bien = B.Id_Bien AND (COALESCE(A.DotCptAcquisition, 0) <> 0 OR COALESCE(A.DotCptValRésid, 0) <> 0 OR COALESCE(A.DotCptRééval, 0) <> 0 OR COALESCE(A.DotCptProv, 0) <> 0)
      ORDER BY A.DébutEx, A.Id_Annuité LIMIT 1), COALESCE(B.ExClosStockDotCpt, 0))
    ELSE 0 END, 3) AS NUMERIC(13,3)) AS AmortReprisCpt,
  CAST(ROUND(CASE WHEN B.DateAcquisition <= Y.FinClos OR (Y.FinClos IS NULL AND B.DateAcquisition < Y.Premier) THEN
    COALESCE((SELECT CASE WHEN A.FinEx <= Y.FinClos OR (Y.FinClos IS NULL AND A.FinEx < Y.Premier) THEN
          CASE WHEN B.DateAcquisition < A.DébutEx AND COALESCE(B.BaseFiscale, 0) > A.VNCDébutFiscale
            THEN COALESCE(B.BaseFiscale, 0) - A.VNCDébutFiscale ELSE 0 END
          ELSE COALESCE(B.ExClosStockDotFisc, 0) END
      FROM IM_Annuités A
      WHERE A.Id_Bien = B.Id_Bien AND (COALESCE(A.DotFiscAcquisition, 0) <> 0 OR COALESCE(A.DotFiscValRésid, 0) <> 0 OR COALESCE(A.DotFiscRééval, 0) <> 0 OR COALESCE(A.DotFiscProv, 0) <> 0)
      ORDER BY A.DébutEx, A.Id_Annuité LIMIT 1), COALESCE(B.ExClosStockDotFisc, 0))
    ELSE 0 END, 3) AS NUMERIC(13,3)) AS AmortReprisFisc
FROM IM_Biens B
  CROSS JOIN (SELECT MAX(CASE WHEN Clos = 1 THEN Fin END) AS FinClos, MIN(Début) AS Premier FROM IM_Exercices) Y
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

/* AGénérer vaut 0 pour une écriture qui reste à transférer alors que son bien ne demande
   pas la génération de ce type d'écriture (la dotation intermédiaire suit la dotation) :
   une comptabilisation non demandée. Une écriture déjà transférée (exportée ou passée en
   comptabilité) est faite, quel que soit le drapeau de son bien : elle vaut 1, et la
   vérification de la clôture ne la compte ni comme non demandée ni comme à faire. */
CREATE VIEW IMV_EcrStatus AS
SELECT E.Id_Type, E.ATransferer, E.Annulée,
  CAST(CASE WHEN E.ATransferer = 0 OR (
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
  B.Dérogatoire, RF.DérogatoireInterdit,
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

/* Lignes des tableaux fiscaux : 2054 (immobilisations), 2055 cadre A (amortissements) et
   cadre B (amortissements dérogatoires), notes OHADA 3A (immobilisations brutes) et 3C
   (amortissements), avec les cases du formulaire (Case1 à Case7, une par colonne du
   tableau ; NULL quand le code de la case n'est pas établi, voir Scripts/6.2/Reports/README.md).
   La ligne 999 « Non ventilé » reçoit les biens dont le compte ne correspond à aucune ligne. */
CREATE VIEW IMV_ReportLignesFiscales AS
SELECT CAST('2054' AS VARCHAR(10)) AS Tableau, CAST(10 AS INTEGER) AS Ordre, CAST(1 AS INTEGER) AS Bloc, CAST('IMMOBILISATIONS INCORPORELLES' AS VARCHAR(60)) AS LibelléBloc, CAST('Frais d''établissement et de développement - TOTAL I' AS VARCHAR(120)) AS Ligne, CAST(NULL AS VARCHAR(2)) AS Case1, CAST('D8' AS VARCHAR(2)) AS Case2, CAST('D9' AS VARCHAR(2)) AS Case3, CAST(NULL AS VARCHAR(2)) AS Case4, CAST(NULL AS VARCHAR(2)) AS Case5, CAST(NULL AS VARCHAR(2)) AS Case6, CAST(NULL AS VARCHAR(2)) AS Case7
UNION ALL SELECT '2054', 20, 1, 'IMMOBILISATIONS INCORPORELLES', 'Autres postes d''immobilisations incorporelles - TOTAL II', 'KD', 'KE', 'KF', NULL, NULL, NULL, NULL
UNION ALL SELECT '2054', 30, 2, 'IMMOBILISATIONS CORPORELLES', 'Terrains', 'KG', 'KH', 'KI', 'IP', 'LX', 'LY', 'LZ'
UNION ALL SELECT '2054', 40, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Sur sol propre', 'KJ', 'KK', 'KL', 'IQ', 'MA', 'MB', 'MC'
UNION ALL SELECT '2054', 50, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Sur sol d''autrui', 'KM', 'KN', 'KO', 'IR', 'MD', 'ME', 'MF'
UNION ALL SELECT '2054', 60, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Installations générales, agencements et aménagements des constructions', 'KP', 'KQ', 'KR', 'IS', 'MG', 'MH', 'MI'
UNION ALL SELECT '2054', 70, 2, 'IMMOBILISATIONS CORPORELLES', 'Installations techniques, matériel et outillage industriels', 'KS', 'KT', 'KU', 'IT', 'MJ', 'MK', 'ML'
UNION ALL SELECT '2054', 80, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Installations générales, agencements, aménagements divers', 'KV', 'KW', 'KX', 'IU', 'MM', 'MN', 'MO'
UNION ALL SELECT '2054', 90, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Matériel de transport', 'KY', 'KZ', 'LA', 'IV', 'MP', 'MQ', 'MR'
UNION ALL SELECT '2054', 100, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier', 'LB', 'LC', 'LD', 'IW', 'MS', 'MT', 'MU'
UNION ALL SELECT '2054', 110, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Emballages récupérables et divers', 'LE', 'LF', 'LG', 'IX', 'MV', 'MW', 'MX'
UNION ALL SELECT '2054', 120, 2, 'IMMOBILISATIONS CORPORELLES', 'Immobilisations corporelles en cours', 'LH', 'LI', 'LJ', 'MY', 'MZ', 'NA', 'NB'
UNION ALL SELECT '2054', 130, 2, 'IMMOBILISATIONS CORPORELLES', 'Avances et acomptes', 'LK', 'LL', 'LM', 'NC', 'ND', 'NE', 'NF'
UNION ALL SELECT '2054', 140, 3, 'IMMOBILISATIONS FINANCIÈRES', 'Participations évaluées par mise en équivalence', '8G', NULL, '8T', 'IZ', '0U', 'M7', NULL
UNION ALL SELECT '2054', 150, 3, 'IMMOBILISATIONS FINANCIÈRES', 'Autres participations', '8U', NULL, '8W', 'I0', '0X', '0Y', NULL
UNION ALL SELECT '2054', 160, 3, 'IMMOBILISATIONS FINANCIÈRES', 'Autres titres immobilisés', '1P', NULL, '1S', 'I1', '2B', '2C', NULL
UNION ALL SELECT '2054', 170, 3, 'IMMOBILISATIONS FINANCIÈRES', 'Prêts et autres immobilisations financières', '1T', NULL, '1V', 'I2', '2E', '2F', NULL
UNION ALL SELECT '2054', 999, 9, 'NON VENTILÉ', 'Non ventilé', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055A', 10, 1, 'IMMOBILISATIONS INCORPORELLES', 'Frais d''établissement et de développement - TOTAL I', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055A', 20, 1, 'IMMOBILISATIONS INCORPORELLES', 'Autres postes d''immobilisations incorporelles - TOTAL II', 'PE', 'PF', 'PG', 'PH', NULL, NULL, NULL
UNION ALL SELECT '2055A', 30, 2, 'IMMOBILISATIONS CORPORELLES', 'Terrains', 'PI', 'PJ', 'PK', 'PL', NULL, NULL, NULL
UNION ALL SELECT '2055A', 40, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Sur sol propre', 'PM', 'PN', 'PO', 'PQ', NULL, NULL, NULL
UNION ALL SELECT '2055A', 50, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Sur sol d''autrui', 'PR', 'PS', 'PT', 'PU', NULL, NULL, NULL
UNION ALL SELECT '2055A', 60, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Installations générales, agencements et aménagements des constructions', 'PV', 'PW', 'PX', 'PY', NULL, NULL, NULL
UNION ALL SELECT '2055A', 70, 2, 'IMMOBILISATIONS CORPORELLES', 'Installations techniques, matériel et outillage industriels', 'PZ', 'QA', 'QB', 'QC', NULL, NULL, NULL
UNION ALL SELECT '2055A', 80, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Installations générales, agencements, aménagements divers', 'QD', 'QE', 'QF', 'QG', NULL, NULL, NULL
UNION ALL SELECT '2055A', 90, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Matériel de transport', 'QH', 'QI', 'QJ', 'QK', NULL, NULL, NULL
UNION ALL SELECT '2055A', 100, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier', 'QL', 'QM', 'QN', 'QO', NULL, NULL, NULL
UNION ALL SELECT '2055A', 110, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Emballages récupérables et divers', 'QP', 'QR', 'QS', 'QT', NULL, NULL, NULL
UNION ALL SELECT '2055A', 999, 9, 'NON VENTILÉ', 'Non ventilé', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 10, 1, 'IMMOBILISATIONS INCORPORELLES', 'Frais d''établissement et de développement - TOTAL I', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 20, 1, 'IMMOBILISATIONS INCORPORELLES', 'Autres postes d''immobilisations incorporelles - TOTAL II', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 30, 2, 'IMMOBILISATIONS CORPORELLES', 'Terrains', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 40, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Sur sol propre', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 50, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Sur sol d''autrui', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 60, 2, 'IMMOBILISATIONS CORPORELLES', 'Constructions - Installations générales, agencements et aménagements des constructions', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 70, 2, 'IMMOBILISATIONS CORPORELLES', 'Installations techniques, matériel et outillage industriels', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 80, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Installations générales, agencements, aménagements divers', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 90, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Matériel de transport', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 100, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 110, 2, 'IMMOBILISATIONS CORPORELLES', 'Autres immobilisations corporelles - Emballages récupérables et divers', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 140, 3, 'FRAIS D''ACQUISITION DE TITRES', 'Frais d''acquisition de titres de participations', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT '2055B', 999, 9, 'NON VENTILÉ', 'Non ventilé', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 10, 1, 'IMMOBILISATIONS INCORPORELLES', 'Frais de développement et de prospection', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 20, 1, 'IMMOBILISATIONS INCORPORELLES', 'Brevets, licences, logiciels, et droits similaires', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 30, 1, 'IMMOBILISATIONS INCORPORELLES', 'Fonds commercial et droit au bail', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 40, 1, 'IMMOBILISATIONS INCORPORELLES', 'Autres immobilisations incorporelles', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 50, 2, 'IMMOBILISATIONS CORPORELLES', 'Terrains hors immeuble de placement', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 60, 2, 'IMMOBILISATIONS CORPORELLES', 'Terrains - immeuble de placement', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 70, 2, 'IMMOBILISATIONS CORPORELLES', 'Bâtiments hors immeuble de placement', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 80, 2, 'IMMOBILISATIONS CORPORELLES', 'Bâtiments - immeuble de placement', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 90, 2, 'IMMOBILISATIONS CORPORELLES', 'Aménagements, agencements et installations', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 100, 2, 'IMMOBILISATIONS CORPORELLES', 'Matériel, mobilier et actifs biologiques', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 110, 2, 'IMMOBILISATIONS CORPORELLES', 'Matériel de transport', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 120, 3, 'AVANCES ET ACOMPTES VERSES SUR IMMOBILISATIONS', 'Avances et acomptes sur immobilisations incorporelles', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 130, 3, 'AVANCES ET ACOMPTES VERSES SUR IMMOBILISATIONS', 'Avances et acomptes sur immobilisations corporelles', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 140, 4, 'IMMOBILISATIONS FINANCIERES', 'Titres de participation', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 150, 4, 'IMMOBILISATIONS FINANCIERES', 'Autres immobilisations financières', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3A', 999, 9, 'NON VENTILÉ', 'Non ventilé', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 10, 1, 'IMMOBILISATIONS INCORPORELLES', 'Frais de développement et de prospection', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 20, 1, 'IMMOBILISATIONS INCORPORELLES', 'Brevets, licences, logiciels, et droits similaires', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 30, 1, 'IMMOBILISATIONS INCORPORELLES', 'Fonds commercial et droit au bail', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 40, 1, 'IMMOBILISATIONS INCORPORELLES', 'Autres immobilisations incorporelles', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 50, 2, 'IMMOBILISATIONS CORPORELLES', 'Terrains hors immeuble de placement', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 60, 2, 'IMMOBILISATIONS CORPORELLES', 'Terrains - immeuble de placement', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 70, 2, 'IMMOBILISATIONS CORPORELLES', 'Bâtiments hors immeuble de placement', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 80, 2, 'IMMOBILISATIONS CORPORELLES', 'Bâtiments - immeuble de placement', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 90, 2, 'IMMOBILISATIONS CORPORELLES', 'Aménagements, agencements et installations', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 100, 2, 'IMMOBILISATIONS CORPORELLES', 'Matériel, mobilier et actifs biologiques', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 110, 2, 'IMMOBILISATIONS CORPORELLES', 'Matériel de transport', NULL, NULL, NULL, NULL, NULL, NULL, NULL
UNION ALL SELECT 'OHADA3C', 999, 9, 'NON VENTILÉ', 'Non ventilé', NULL, NULL, NULL, NULL, NULL, NULL, NULL
GO

/* Ligne de chaque bien dans les tableaux fiscaux, par le plus long préfixe de son compte
   d'immobilisation (CompteRiza) : Ordre2054 selon le Plan comptable général ; Ordre2055A,
   les lignes amortissables du 2055 (10 à 110) ; Ordre2055B, les mêmes et les frais
   d'acquisition de titres de participations (261, 266) du cadre B ; OrdreOHADA selon les
   classes 21 à 27 du SYSCOHADA (notes 3A, 3C, 3D). Un compte qu'aucune ligne ne prend (ou un
   compte 279) donne la ligne 999 « Non ventilé ». Les choix de rattachement sont décrits
   dans Scripts/6.2/Reports/README.md. Le compte est cherché parmi les préfixes par égalité,
   une fois par longueur de préfixe, et non comparé à chaque préfixe. */
CREATE VIEW IMV_ReportBiensLignes AS
WITH P (Plan, Ordre, Préfixe) AS (VALUES
  ('PCG', 10, '201'), ('PCG', 10, '203'), ('PCG', 20, '205'), ('PCG', 20, '206'), ('PCG', 20, '207'), ('PCG', 20, '208'),
  ('PCG', 20, '232'), ('PCG', 20, '237'), ('PCG', 30, '211'), ('PCG', 30, '212'), ('PCG', 40, '213'), ('PCG', 50, '214'),
  ('PCG', 60, '2135'), ('PCG', 60, '2145'), ('PCG', 70, '215'), ('PCG', 80, '2181'), ('PCG', 90, '2182'), ('PCG', 100, '2183'),
  ('PCG', 100, '2184'), ('PCG', 110, '218'), ('PCG', 110, '2185'), ('PCG', 110, '2186'), ('PCG', 110, '2187'), ('PCG', 110, '2188'),
  ('PCG', 120, '231'), ('PCG', 130, '238'), ('PCG', 150, '261'), ('PCG', 150, '266'), ('PCG', 150, '267'), ('PCG', 150, '268'),
  ('PCG', 160, '271'), ('PCG', 160, '272'), ('PCG', 160, '273'), ('PCG', 160, '277'), ('PCG', 170, '27'), ('PCG', 170, '274'),
  ('PCG', 170, '275'), ('PCG', 170, '276'), ('PCG', 999, '279'), ('OHADA', 10, '211'), ('OHADA', 10, '2181'), ('OHADA', 20, '212'), ('OHADA', 20, '213'),
  ('OHADA', 20, '214'), ('OHADA', 30, '215'), ('OHADA', 30, '216'), ('OHADA', 40, '217'), ('OHADA', 40, '218'), ('OHADA', 40, '219'),
  ('OHADA', 50, '22'), ('OHADA', 60, '2281'), ('OHADA', 70, '231'), ('OHADA', 70, '232'), ('OHADA', 70, '233'), ('OHADA', 70, '2391'),
  ('OHADA', 70, '2392'), ('OHADA', 70, '2393'), ('OHADA', 80, '2315'), ('OHADA', 80, '2325'), ('OHADA', 80, '2396'), ('OHADA', 90, '234'),
  ('OHADA', 90, '235'), ('OHADA', 90, '238'), ('OHADA', 100, '24'), ('OHADA', 110, '245'), ('OHADA', 110, '2495'), ('OHADA', 120, '251'),
  ('OHADA', 130, '252'), ('OHADA', 140, '26'), ('OHADA', 150, '27'),
  ('TITRES', 140, '261'), ('TITRES', 140, '266')
),
M AS (
  SELECT B.Id_Bien, P.Plan, P.Ordre,
    ROW_NUMBER() OVER (PARTITION BY B.Id_Bien, P.Plan ORDER BY LENGTH(P.Préfixe) DESC) AS Rang
  FROM IM_Biens B
    JOIN (SELECT DISTINCT LENGTH(Préfixe) AS Longueur FROM P) N ON LENGTH(B.CompteRiza) >= N.Longueur
    JOIN P ON P.Préfixe = SUBSTR(B.CompteRiza, 1, N.Longueur)
)
SELECT B.Id_Bien, B.Code, B.Intitulé, B.CompteRiza, B.Id_TypeRiza,
  CAST(COALESCE(X.OrdrePCG, 999) AS INTEGER) AS Ordre2054,
  CAST(CASE WHEN X.OrdrePCG <= 110 THEN X.OrdrePCG ELSE 999 END AS INTEGER) AS Ordre2055A,
  CAST(CASE WHEN X.OrdrePCG <= 110 THEN X.OrdrePCG ELSE COALESCE(X.OrdreTitres, 999) END AS INTEGER) AS Ordre2055B,
  CAST(COALESCE(X.OrdreSYSCOHADA, 999) AS INTEGER) AS OrdreOHADA
FROM IM_Biens B
  LEFT JOIN (
    SELECT M.Id_Bien,
      MAX(CASE WHEN M.Plan = 'PCG' THEN M.Ordre END) AS OrdrePCG,
      MAX(CASE WHEN M.Plan = 'OHADA' THEN M.Ordre END) AS OrdreSYSCOHADA,
      MAX(CASE WHEN M.Plan = 'TITRES' THEN M.Ordre END) AS OrdreTitres
    FROM M
    WHERE M.Rang = 1
    GROUP BY M.Id_Bien
  ) X ON X.Id_Bien = B.Id_Bien
GO

