/*** Vues des annuités ***/
/* IMV_Annuités et les vues qui la lisent, créées après les vues du dossier (CreateViews.sql, qui les
   supprime avant IMV_ReportReprises dont elles partent). Chaque moteur a sa forme de
   IMV_Annuités, aux mêmes colonnes, aux mêmes valeurs et aux mêmes types ; cette forme-ci est
   celle que ce moteur lit vite. */
DROP VIEW IF EXISTS IMV_ReportRéintégrations
GO
DROP VIEW IF EXISTS IMV_ReportAnnuités
GO
DROP VIEW IF EXISTS IMV_Annuités
GO

/* Annuités avec les colonnes calculées du plan : dotation = part sur VO - part sur valeur
   résiduelle + part sur réévaluations - part sur provisions (NULL quand elle est nulle) ,
   VNC de fin = VNC de début - dotation + réévaluations - provisions, cumuls par bien
   dans l'ordre des périodes. Amortissement dérogatoire : Ecart est le cumul des dotations
   fiscales moins les dotations comptables, à partir de l'écart (fiscal moins comptable) avec
   lequel le bien a été repris (IMV_ReportReprises) ; la provision (solde) est cet écart tant qu'il est
   positif, jamais moins de zéro : une reprise ne dépasse pas la provision, l'excédent de la
   dotation comptable est réintégré, et les années suivantes le déduisent avant de doter de
   nouveau. AmortDérogatoire est le mouvement de la provision dans l'année.
   Les cumuls sont des fonctions de fenêtre par bien : le moteur restreint la fenêtre aux biens
   demandés quand le filtre porte sur Id_Bien, et l'écart de reprise est lu une fois par bien
   (agrégé par bien), non une fois par annuité. */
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
  CAST(ROUND(CASE WHEN Q.Ecart > 0 THEN Q.Ecart ELSE 0 END
    - CASE WHEN Q.Ecart - (Q.DotFisc - Q.DotCpt) > 0 THEN Q.Ecart - (Q.DotFisc - Q.DotCpt) ELSE 0 END, 3) AS NUMERIC(13,3)) AS AmortDérogatoire,
  CAST(ROUND(CASE WHEN Q.Ecart > 0 THEN Q.Ecart ELSE 0 END, 3) AS NUMERIC(13,3)) AS SoldeAmortDérogatoire
FROM (
  SELECT D.*,
    D.Reprise + SUM(D.DotFisc - D.DotCpt) OVER (PARTITION BY D.Id_Bien ORDER BY D.DébutEx, D.Id_Annuité ROWS UNBOUNDED PRECEDING) AS Ecart
  FROM (
    SELECT A.*,
      COALESCE(A.DotCptAcquisition, 0) - COALESCE(A.DotCptValRésid, 0)
        + COALESCE(A.DotCptRééval, 0) - COALESCE(A.DotCptProv, 0) AS DotCpt,
      COALESCE(A.DotFiscAcquisition, 0) - COALESCE(A.DotFiscValRésid, 0)
        + COALESCE(A.DotFiscRééval, 0) - COALESCE(A.DotFiscProv, 0) AS DotFisc,
      COALESCE(R.Reprise, 0) AS Reprise
    FROM IM_Annuités A
      LEFT JOIN (SELECT R.Id_Bien, SUM(COALESCE(R.AmortReprisFisc, 0) - COALESCE(R.AmortReprisCpt, 0)) AS Reprise
        FROM IMV_ReportReprises R GROUP BY R.Id_Bien) R ON R.Id_Bien = A.Id_Bien
  ) D
) Q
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

/* Réintégrations de chaque annuité (tableau 2058-A, case WE « Amortissements excédentaires
   (art. 39-4 du CGI) et autres amortissements non déductibles »), pour les biens dont le
   dérogatoire est coché et ceux dont un plafond limite la base fiscale : la part de la dotation
   comptable que le résultat fiscal ne déduit pas, par la règle du moteur des amortissements
   (rz::AddBack), celle du champ Réintégration des annuités dans les données des états :
   - dérogatoire coché : dotation comptable - dotation fiscale + mouvement de la provision
     (AmortDérogatoire), ce que la provision ne reprend pas ; au-dessous de zéro, les
     réintégrations antérieures que l'excédent de la dotation fiscale déduit ;
   - sinon (véhicule plafonné) : la plus grande de la dotation comptable au-delà de la dotation
     fiscale et de sa part afférente à la base fiscale au-delà du plafond (dotation comptable x
     (BaseFiscale - plafond) / BaseFiscale, arrondie aux décimales du dossier), jamais moins de
     zéro : sans dérogatoire la déduction ne dépasse ni la dotation comptable ni sa part sous le
     plafond. Le plafond est celui de sa catégorie en vigueur à sa date d'acquisition, comme le lit
     la base des règles fiscales.
   DotationDéductible : DotationComptable + AmortDérogatoire - Réintégration, la dotation fiscale
   d'un bien dérogatoire. */
CREATE VIEW IMV_ReportRéintégrations AS
SELECT R.Id_Annuité, R.Id_Bien, R.DébutEx, R.FinEx,
  CAST(R.DotationComptable AS NUMERIC(13,3)) AS DotationComptable,
  CAST(R.DotationFiscale AS NUMERIC(13,3)) AS DotationFiscale,
  CAST(R.AmortDérogatoire AS NUMERIC(13,3)) AS AmortDérogatoire,
  CAST(R.Réintégration AS NUMERIC(13,3)) AS Réintégration,
  CAST(ROUND(R.DotationComptable + R.AmortDérogatoire - R.Réintégration, 3) AS NUMERIC(13,3)) AS DotationDéductible
FROM (
  SELECT X.Id_Annuité, X.Id_Bien, X.DébutEx, X.FinEx, X.DotationComptable, X.DotationFiscale, X.AmortDérogatoire,
    ROUND(CASE WHEN X.Dérogatoire = 1 THEN X.DotationComptable - X.DotationFiscale + X.AmortDérogatoire
      WHEN X.PartPlafond > X.DotationComptable - X.DotationFiscale THEN X.PartPlafond
      WHEN X.DotationComptable > X.DotationFiscale THEN X.DotationComptable - X.DotationFiscale
      ELSE 0 END, 3) AS Réintégration
  FROM (
    SELECT Y.Id_Annuité, Y.Id_Bien, Y.DébutEx, Y.FinEx, Y.Dérogatoire, Y.DotationComptable, Y.DotationFiscale,
      Y.AmortDérogatoire,
      CASE WHEN Y.Dérogatoire = 1 OR Y.Plafond IS NULL OR Y.Plafond <= 0 OR Y.BaseFiscale <= Y.Plafond THEN 0
        ELSE ROUND(1.0 * Y.DotationComptable * (Y.BaseFiscale - Y.Plafond) / Y.BaseFiscale, Y.Décimales) END
        AS PartPlafond
    FROM (
      SELECT A.Id_Annuité, A.Id_Bien, A.DébutEx, A.FinEx, COALESCE(B.Dérogatoire, 0) AS Dérogatoire, B.BaseFiscale,
        COALESCE(A.DotationComptable, 0) AS DotationComptable,
        COALESCE(A.DotationFiscale, 0) AS DotationFiscale,
        CASE WHEN B.Dérogatoire = 1 THEN COALESCE(A.AmortDérogatoire, 0) ELSE 0 END AS AmortDérogatoire,
        (SELECT P.Plafond FROM IM_Plafonds P WHERE P.Id_Catégorie = B.Id_Plafond
          AND P.DateDébut <= B.DateAcquisition ORDER BY P.DateDébut DESC LIMIT 1) AS Plafond,
        (SELECT CAST(COALESCE(MAX(D.NbrDecimales), 2) AS INTEGER) FROM IM_Params D) AS Décimales
      FROM IMV_Annuités A JOIN IM_Biens B ON B.Id_Bien = A.Id_Bien
      WHERE B.Dérogatoire = 1 OR B.Id_Plafond > 0
    ) Y
  ) X
) R
GO
