/*** Tables du dossier ***/
/* Schéma complet du dossier, le même sur les deux moteurs. SQLite accepte les
   types TIMESTAMP(3) et BYTEA tels quels : les horodatages y sont rangés en texte
   'AAAA-MM-JJ HH:MM:SS.zzz' par la couche d'accès, les données binaires en BLOB.
   Les clés sont déclarées INT et non INTEGER : sous SQLite une clé oubliée est
   refusée au lieu d'être numérotée d'office.
   Indicateurs : SMALLINT 0/1, montants : NUMERIC(13,3) (le programme les arrondit à 0..3
   décimales avant de les enregistrer ; jusqu'à 9 999 999 999,999), durées en mois : NUMERIC(9,4).
   Après ces scripts, la création et chaque mise à jour donnent aux tables du dossier sous SQLite
   les contrôles que les types des colonnes font sous PostgreSQL (longueur des textes, nombres,
   dates, jour sans heure dans une colonne DATE).
   Les clés sont tirées des compteurs de IM_SysCompteurs, jamais d'une colonne auto-incrémentée. */

/* Compteurs d'identifiants : une ligne par compteur (nom de table, ou nom de table suivi de "_STD"). */
CREATE TABLE IF NOT EXISTS IM_SysCompteurs (
  ObjectName VARCHAR(128) NOT NULL PRIMARY KEY,
  Ident INTEGER NOT NULL
)
GO
/* Les objets de l'utilisateur dans le référentiel des états sont numérotés au-delà de 65536. */
INSERT INTO IM_SysCompteurs (ObjectName, Ident) VALUES ('IM_SysReportTree', 65536) ON CONFLICT (ObjectName) DO NOTHING
GO
INSERT INTO IM_SysCompteurs (ObjectName, Ident) VALUES ('IM_SysReportLayout', 65536) ON CONFLICT (ObjectName) DO NOTHING
GO

/* Identité du dossier : une seule ligne (Id_AppInfo = 1), écrite par spAppInfo.sql. */
CREATE TABLE IF NOT EXISTS IM_SysAppInfo (
  Id_AppInfo SMALLINT NOT NULL PRIMARY KEY,
  AppName VARCHAR(50) NOT NULL,
  Version VARCHAR(12) NOT NULL,
  Integrated SMALLINT NOT NULL DEFAULT 0
)
GO

/* Exactement deux colonnes, dans cet ordre : le programme y insère sans liste de colonnes. */
CREATE TABLE IF NOT EXISTS IM_Enums (
  Id_Enum INT NOT NULL PRIMARY KEY,
  Libellé VARCHAR(255)
)
GO

/* Préférences du dossier : une seule ligne (Id_Param = 1). Chaque colonne a un défaut, car
   la ligne peut être créée par "INSERT INTO IM_Params (Id_Param) VALUES (1)". */
CREATE TABLE IF NOT EXISTS IM_Params (
  Id_Param INT NOT NULL PRIMARY KEY,
  TauxTVADéfaut NUMERIC(6,4) DEFAULT 0,
  DemProfilSurCréat SMALLINT DEFAULT 1,
  SaisieEnTTC SMALLINT DEFAULT 1,
  Id_Imposition INTEGER DEFAULT 902,
  EclRetrospectif SMALLINT DEFAULT 0,
  NbrDecimales SMALLINT DEFAULT 2,
  NbrDecimalesDemande SMALLINT DEFAULT 2,
  CodeDevise VARCHAR(5) DEFAULT '€',
  LibDevise VARCHAR(30) DEFAULT 'EURO',
  FeuilleStyles VARCHAR(30)
)
GO

CREATE TABLE IF NOT EXISTS IM_Sociétés (
  Id_Société INT NOT NULL PRIMARY KEY,
  TypeSociété VARCHAR(20),
  RaisonSociale VARCHAR(30),
  SIREN VARCHAR(9),
  SIRET VARCHAR(7),
  NAF VARCHAR(5),
  NIF VARCHAR(25),
  Capital VARCHAR(50),
  Adresse1 VARCHAR(35),
  Adresse2 VARCHAR(35),
  Adresse3 VARCHAR(35),
  CodePostal VARCHAR(9),
  Ville VARCHAR(30),
  Pays VARCHAR(30),
  Téléphone VARCHAR(20),
  Télécopie VARCHAR(20),
  Telex VARCHAR(20)
)
GO

CREATE TABLE IF NOT EXISTS IM_Regroupements (
  Id_Regroupement INT NOT NULL PRIMARY KEY,
  Id_Type INTEGER NOT NULL,
  Libellé VARCHAR(30) NOT NULL,
  Note TEXT
)
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_Regroupements_TypeLibellé ON IM_Regroupements (Id_Type, Libellé)
GO

CREATE TABLE IF NOT EXISTS IM_Journaux (
  Id_Journal INT NOT NULL PRIMARY KEY,
  Code VARCHAR(10) NOT NULL,
  Intitulé VARCHAR(30) NOT NULL
)
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_Journaux_Code ON IM_Journaux (Code)
GO

/* Id_Catégorie : catégorie de plafond (IM_Enums 801-899). */
CREATE TABLE IF NOT EXISTS IM_Plafonds (
  Id_Plafond INT NOT NULL PRIMARY KEY,
  Id_Catégorie INTEGER NOT NULL,
  DateDébut DATE NOT NULL,
  Plafond NUMERIC(13,3) NOT NULL
)
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_Plafonds_CatégorieDate ON IM_Plafonds (Id_Catégorie, DateDébut)
GO

/* DateDébut NULL : depuis l'origine, Durée NULL : au-delà de la dernière borne (mois). */
CREATE TABLE IF NOT EXISTS IM_Coefficients (
  Id_Coefficient INT NOT NULL PRIMARY KEY,
  DateDébut DATE,
  Durée INTEGER,
  Coefficient NUMERIC(3,2)
)
GO
CREATE INDEX IF NOT EXISTS IX_Coefficients_DateDurée ON IM_Coefficients (DateDébut, Durée)
GO

CREATE TABLE IF NOT EXISTS IM_Exercices (
  Id_Exercice INT NOT NULL PRIMARY KEY,
  Début DATE NOT NULL,
  Fin DATE NOT NULL,
  Clos SMALLINT DEFAULT 0,
  Note TEXT
)
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_Exercices_Début ON IM_Exercices (Début)
GO

/* L'ordre des colonnes compte : la colonne de rang n sert au type d'écriture 400 + n. */
CREATE TABLE IF NOT EXISTS IM_ParamsJournaux (
  Id_ParamJournaux INT NOT NULL PRIMARY KEY,
  Id_JournAcquisition INTEGER,
  Id_JournDotation INTEGER,
  Id_JournCession INTEGER,
  Id_JournReval INTEGER,
  Id_JournProvision INTEGER,
  Id_JournDotInterm INTEGER
)
GO

CREATE TABLE IF NOT EXISTS IM_ParamsComptes (
  Id_ParamComptes INT NOT NULL PRIMARY KEY,
  Id_Nature INTEGER NOT NULL,
  TVADeductible VARCHAR(20),
  TVACollectée VARCHAR(20),
  AmortDérog VARCHAR(20),
  DotDérog VARCHAR(20),
  ReprDotDérog VARCHAR(20),
  DotExcept VARCHAR(20),
  RepDotExcept VARCHAR(20),
  EcartRevalorisation VARCHAR(20),
  DotProvision VARCHAR(20),
  ReprDotProvision VARCHAR(20),
  VCEAC VARCHAR(20),
  ProdCessElAct VARCHAR(20),
  EcartEclatement VARCHAR(20)
)
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_ParamsComptes_Nature ON IM_ParamsComptes (Id_Nature)
GO

/* FormuleDOT : formule unique des premières versions, gardée pour les anciens fichiers de données. */
CREATE TABLE IF NOT EXISTS IM_RèglesCalcul (
  Id_RègleCalcul INT NOT NULL PRIMARY KEY,
  Libellé VARCHAR(30) NOT NULL,
  Id_Type INTEGER NOT NULL DEFAULT 503,
  Id_DateRef INTEGER,
  ExerciceProratisé SMALLINT DEFAULT 0,
  DérogatoireInterdit SMALLINT DEFAULT 0,
  DuréeMinimale INTEGER,
  FormuleVO TEXT,
  FormuleDOT TEXT,
  FormuleDOTAcqu TEXT,
  FormuleDOTValRés TEXT,
  FormuleDOTRééval TEXT,
  FormuleDOTProv TEXT,
  Note TEXT,
  ReadOnly SMALLINT DEFAULT 0
)
GO
CREATE INDEX IF NOT EXISTS IX_RèglesCalcul_Libellé ON IM_RèglesCalcul (Libellé)
GO

/* Modèles d'immobilisation : chaque valeur a son indicateur d'application "App" + nom de colonne. */
CREATE TABLE IF NOT EXISTS IM_Profils (
  Id_Profil INT NOT NULL PRIMARY KEY,
  Code VARCHAR(20) NOT NULL,
  Intitulé VARCHAR(80),
  Id_Regroupement_1 INTEGER,
  AppId_Regroupement_1 SMALLINT DEFAULT 0,
  Id_Regroupement_2 INTEGER,
  AppId_Regroupement_2 SMALLINT DEFAULT 0,
  Id_Regroupement_3 INTEGER,
  AppId_Regroupement_3 SMALLINT DEFAULT 0,
  Id_Nature INTEGER,
  AppId_Nature SMALLINT DEFAULT 0,
  Id_TypeAnnée INTEGER,
  AppId_TypeAnnée SMALLINT DEFAULT 0,
  Id_Plafond INTEGER,
  AppId_Plafond SMALLINT DEFAULT 0,
  Id_RègleCalculComptable INTEGER,
  AppId_RègleCalculComptable SMALLINT DEFAULT 0,
  Id_RègleCalculFiscale INTEGER,
  AppId_RègleCalculFiscale SMALLINT DEFAULT 0,
  DuréeVieComptable INTEGER,
  AppDuréeVieComptable SMALLINT DEFAULT 0,
  DuréeVieFiscale INTEGER,
  AppDuréeVieFiscale SMALLINT DEFAULT 0,
  Dérogatoire SMALLINT DEFAULT 0,
  AppDérogatoire SMALLINT DEFAULT 0,
  CompteRiza VARCHAR(20),
  AppCompteRiza SMALLINT DEFAULT 0,
  CompteAmortissement VARCHAR(20),
  AppCompteAmortissement SMALLINT DEFAULT 0,
  CompteDotation VARCHAR(20),
  AppCompteDotation SMALLINT DEFAULT 0,
  CompteAchat VARCHAR(20),
  AppCompteAchat SMALLINT DEFAULT 0,
  CompteProvision VARCHAR(20),
  AppCompteProvision SMALLINT DEFAULT 0,
  GénérerAchat SMALLINT DEFAULT 0,
  AppGénérerAchat SMALLINT DEFAULT 0,
  GénérerDotation SMALLINT DEFAULT 0,
  AppGénérerDotation SMALLINT DEFAULT 0,
  GénérerCession SMALLINT DEFAULT 0,
  AppGénérerCession SMALLINT DEFAULT 0,
  GénérerRéévaluation SMALLINT DEFAULT 0,
  AppGénérerRéévaluation SMALLINT DEFAULT 0,
  GénérerProvision SMALLINT DEFAULT 0,
  AppGénérerProvision SMALLINT DEFAULT 0,
  SoumisTaxeProf SMALLINT DEFAULT 0,
  AppSoumisTaxeProf SMALLINT DEFAULT 0,
  DotationComp SMALLINT DEFAULT 0,
  AppDotationComp SMALLINT DEFAULT 0,
  Id_TypeAnalytique INTEGER,
  AppId_TypeAnalytique SMALLINT DEFAULT 0,
  Id_AnaModele INTEGER,
  AppId_AnaModele SMALLINT DEFAULT 0,
  Id_AnaSection INTEGER,
  AppId_AnaSection SMALLINT DEFAULT 0,
  Note TEXT,
  AppNote SMALLINT DEFAULT 0
)
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_Profils_Code ON IM_Profils (Code)
GO

/* Id_Plafond : catégorie de plafond (IM_Enums 801-899), pas la clé de IM_Plafonds.
   Id_TypeCession : 0 ou NULL tant que le bien n'est pas cédé. */
CREATE TABLE IF NOT EXISTS IM_Biens (
  Id_Bien INT NOT NULL PRIMARY KEY,
  Code VARCHAR(20) NOT NULL,
  CodeBarre VARCHAR(13),
  Intitulé VARCHAR(80),
  Id_Regroupement_1 INTEGER,
  Id_Regroupement_2 INTEGER,
  Id_Regroupement_3 INTEGER,
  Id_Nature INTEGER DEFAULT 102,
  DateAcquisition DATE,
  DateMiseEnService DATE,
  Id_TypeAnnée INTEGER DEFAULT 201,
  Quantité INTEGER DEFAULT 1,
  ValeurHT NUMERIC(13,3),
  MontantTVA NUMERIC(13,3),
  ValeurRésiduelle NUMERIC(13,3),
  Id_Plafond INTEGER,
  DuréeVieComptable INTEGER,
  DuréeVieFiscale INTEGER,
  Id_RègleCalculComptable INTEGER,
  Id_RègleCalculFiscale INTEGER,
  Dérogatoire SMALLINT DEFAULT 0,
  CompteRiza VARCHAR(20),
  CompteAmortissement VARCHAR(20),
  CompteDotation VARCHAR(20),
  CompteAchat VARCHAR(20),
  CompteProvision VARCHAR(20),
  CompteCession VARCHAR(20),
  GénérerAchat SMALLINT DEFAULT 0,
  GénérerDotation SMALLINT DEFAULT 0,
  GénérerCession SMALLINT DEFAULT 0,
  GénérerRéévaluation SMALLINT DEFAULT 0,
  GénérerProvision SMALLINT DEFAULT 0,
  SoumisTaxeProf SMALLINT DEFAULT 0,
  BaseTaxeProf NUMERIC(13,3),
  Id_TypeCession INTEGER,
  DateCession DATE,
  MontantCession NUMERIC(13,3),
  TVAReversée NUMERIC(13,3),
  DotationComp SMALLINT DEFAULT 0,
  PlusOuMoinsValueCT NUMERIC(13,3),
  PlusOuMoinsValueLT NUMERIC(13,3),
  Note TEXT,
  DateModif TIMESTAMP(3),
  Id_Etablissement INTEGER,
  DateEclatement DATE,
  Id_TypeRiza INTEGER DEFAULT 1001,
  Id_Parent INTEGER,
  BaseComptable NUMERIC(13,3),
  BaseFiscale NUMERIC(13,3),
  ValHTInduite NUMERIC(13,3),
  TVAInduite NUMERIC(13,3),
  CessionInduite NUMERIC(13,3),
  TVAReversInduite NUMERIC(13,3),
  CalculRetrospectif SMALLINT DEFAULT 0,
  ExClosStockDotCpt NUMERIC(13,3),
  ExClosStockDotFisc NUMERIC(13,3),
  ExClosComputedDotCpt NUMERIC(13,3),
  ExClosComputedDotFisc NUMERIC(13,3),
  Id_TypeAnalytique INTEGER,
  Id_AnaModele INTEGER,
  Id_AnaSection INTEGER,
  DateAppAnalyt DATE,
  DateModifAnalyt TIMESTAMP(3),
  Photo BYTEA
)
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_Biens_Code ON IM_Biens (Code)
GO
CREATE INDEX IF NOT EXISTS IX_Biens_Parent ON IM_Biens (Id_Parent)
GO
CREATE INDEX IF NOT EXISTS IX_Biens_DateAcquisition ON IM_Biens (DateAcquisition, Code)
GO

/* Une ligne par période, portant les deux plans (comptable et fiscal).
   Une part nulle d'une annuité est enregistrée NULL. */
CREATE TABLE IF NOT EXISTS IM_Annuités (
  Id_Annuité INT NOT NULL PRIMARY KEY,
  Id_Bien INTEGER NOT NULL,
  Id_Exercice INTEGER,
  DébutEx DATE,
  FinEx DATE,
  SaisieDCForcée SMALLINT DEFAULT 0,
  SaisieDFForcée SMALLINT DEFAULT 0,
  DuréeComptable NUMERIC(9,4),
  DuréeFiscale NUMERIC(9,4),
  VNCDébutComptable NUMERIC(13,3),
  VNCDébutFiscale NUMERIC(13,3),
  ValRésAmortCpt NUMERIC(13,3),
  ValRésAmortFisc NUMERIC(13,3),
  RéévalAmortCpt NUMERIC(13,3),
  RéévalAmortFisc NUMERIC(13,3),
  ProvAmortCpt NUMERIC(13,3),
  ProvAmortFisc NUMERIC(13,3),
  DotCptAcquisition NUMERIC(13,3),
  DotCptValRésid NUMERIC(13,3),
  DotCptRééval NUMERIC(13,3),
  DotCptProv NUMERIC(13,3),
  DotFiscAcquisition NUMERIC(13,3),
  DotFiscValRésid NUMERIC(13,3),
  DotFiscRééval NUMERIC(13,3),
  DotFiscProv NUMERIC(13,3),
  DateModif TIMESTAMP(3)
)
GO
CREATE INDEX IF NOT EXISTS IX_Annuités_BienDébut ON IM_Annuités (Id_Bien, DébutEx, Id_Annuité)
GO
CREATE INDEX IF NOT EXISTS IX_Annuités_ExerciceDates ON IM_Annuités (Id_Exercice, DébutEx, FinEx)
GO

CREATE TABLE IF NOT EXISTS IM_Provisions (
  Id_Provision INT NOT NULL PRIMARY KEY,
  Id_Bien INTEGER NOT NULL,
  DateProvision DATE,
  Montant NUMERIC(13,3),
  MontantInduit NUMERIC(13,3),
  Note TEXT,
  DateModif TIMESTAMP(3)
)
GO
CREATE INDEX IF NOT EXISTS IX_Provisions_BienDate ON IM_Provisions (Id_Bien, DateProvision)
GO

CREATE TABLE IF NOT EXISTS IM_Revalorisations (
  Id_Revalorisation INT NOT NULL PRIMARY KEY,
  Id_Bien INTEGER NOT NULL,
  DateReval DATE,
  Montant NUMERIC(13,3),
  MontantInduit NUMERIC(13,3),
  Note TEXT,
  DateModif TIMESTAMP(3)
)
GO
CREATE INDEX IF NOT EXISTS IX_Revalorisations_BienDate ON IM_Revalorisations (Id_Bien, DateReval)
GO

/* Id_RefExt : annuité (402), réévaluation (404), provision (405), numéro du jour de la
   date intermédiaire (406), NULL pour 401, 403 et les écarts de dotation.
   LocSeq : numéro de pièce commun aux lignes d'une écriture (compteur "IM_Ecritures_Seq"). */
CREATE TABLE IF NOT EXISTS IM_Ecritures (
  Id_Ecriture INT NOT NULL PRIMARY KEY,
  Id_Type INTEGER,
  Id_Journal INTEGER,
  Id_Bien INTEGER,
  DateEffet DATE,
  Compte VARCHAR(20),
  Libellé VARCHAR(100),
  Débit NUMERIC(13,3),
  Crédit NUMERIC(13,3),
  ATransferer SMALLINT DEFAULT 0,
  DateTransfert TIMESTAMP(3),
  Annulée SMALLINT DEFAULT 0,
  Id_EcrWS INTEGER,
  Id_RefExt INTEGER,
  DateModif TIMESTAMP(3),
  LocSeq INTEGER,
  AnaDateEffet DATE,
  CategEcr SMALLINT DEFAULT 0
)
GO
CREATE INDEX IF NOT EXISTS IX_Ecritures_BienTypeRef ON IM_Ecritures (Id_Bien, Id_Type, Id_RefExt)
GO
CREATE INDEX IF NOT EXISTS IX_Ecritures_BienDate ON IM_Ecritures (Id_Bien, DateEffet)
GO
CREATE INDEX IF NOT EXISTS IX_Ecritures_DateType ON IM_Ecritures (DateEffet, Id_Type)
GO
CREATE INDEX IF NOT EXISTS IX_Ecritures_Journal ON IM_Ecritures (Id_Journal)
GO

/* Répartition analytique : Historique 0 = répartition en cours, 1 = répartition datée passée. */
CREATE TABLE IF NOT EXISTS IM_AnaParamRepart (
  Id_AnaParamRepart INT NOT NULL PRIMARY KEY,
  Id_Bien INTEGER,
  Historique SMALLINT DEFAULT 0,
  DateEffet DATE,
  Id_Section INTEGER,
  AnEPourcent NUMERIC(5,4)
)
GO
CREATE INDEX IF NOT EXISTS IX_AnaParamRepart_Bien ON IM_AnaParamRepart (Id_Bien, Historique, DateEffet)
GO

CREATE TABLE IF NOT EXISTS IM_CreditsBails (
  Id_CreditBail INT NOT NULL PRIMARY KEY,
  Code VARCHAR(20) NOT NULL,
  Intitulé VARCHAR(80),
  CodeBarre VARCHAR(13),
  OrganismeFinancier VARCHAR(80),
  Id_Regroupement_1 INTEGER,
  Id_Regroupement_2 INTEGER,
  Id_Regroupement_3 INTEGER,
  Id_Nature INTEGER DEFAULT 1201,
  DébutContrat DATE,
  FinContrat DATE,
  ValeurHT NUMERIC(13,3),
  MontantTVA NUMERIC(13,3),
  SoumisTaxeProf SMALLINT DEFAULT 0,
  BaseTaxeProf NUMERIC(13,3),
  Note TEXT,
  DateModif TIMESTAMP(3),
  Id_Etablissement INTEGER
)
GO
CREATE UNIQUE INDEX IF NOT EXISTS UX_CreditsBails_Code ON IM_CreditsBails (Code)
GO

/* Tâches du dossier : recopiées telles quelles par le transfert de dossier. */
CREATE TABLE IF NOT EXISTS IM_Taches (
  Id_Tache INT NOT NULL PRIMARY KEY,
  Intitulé VARCHAR(80),
  DateTache DATE,
  Fait SMALLINT DEFAULT 0,
  Note TEXT
)
GO

/*** Référentiel des états ***/
/* Les cinq premières colonnes, dans cet ordre, sont remplies par position.
   Identifiants : objets standard <= 65536, objets de l'utilisateur > 65536. */
CREATE TABLE IF NOT EXISTS IM_SysReportTree (
  Id_ReportTree INT NOT NULL PRIMARY KEY,
  Id_Parent INTEGER,
  Description VARCHAR(30) NOT NULL,
  VisibleInMenu SMALLINT DEFAULT 0,
  Standard INTEGER,
  MenuOrder INTEGER,
  CreateSubMenu SMALLINT DEFAULT 0,
  ButtonIcon BYTEA,
  ButtonHeigth INTEGER DEFAULT 0,
  ButtonWidth INTEGER DEFAULT 0
)
GO
CREATE INDEX IF NOT EXISTS IX_SysReportTree_Parent ON IM_SysReportTree (Id_Parent)
GO

/* Les douze premières colonnes, dans cet ordre, sont remplies par position. */
CREATE TABLE IF NOT EXISTS IM_SysReportLayout (
  Id_ReportLayout INT NOT NULL PRIMARY KEY,
  Id_ReportTree INTEGER,
  Layout BYTEA,
  Description VARCHAR(30) NOT NULL,
  DescriptionLongue TEXT,
  VisibleInMenu SMALLINT DEFAULT 0,
  Standard INTEGER,
  Formulaire INTEGER DEFAULT 0,
  FiltreSQL TEXT,
  VersBD VARCHAR(12),
  TypeObjet INTEGER,
  FeuillesStylesApplicables SMALLINT DEFAULT 0,
  MenuOrder INTEGER,
  ButtonIcon BYTEA,
  ButtonHeigth INTEGER DEFAULT 0,
  ButtonWidth INTEGER DEFAULT 0
)
GO
CREATE INDEX IF NOT EXISTS IX_SysReportLayout_Tree ON IM_SysReportLayout (Id_ReportTree)
GO
CREATE INDEX IF NOT EXISTS IX_SysReportLayout_TypeDescription ON IM_SysReportLayout (TypeObjet, Description)
GO

CREATE TABLE IF NOT EXISTS IM_SysReportClass (
  Id_ReportClass INT NOT NULL PRIMARY KEY,
  Code VARCHAR(50),
  ViewName VARCHAR(128),
  DefaultSort VARCHAR(128)
)
GO

/* UserName sur 128 caractères : un nom de connexion peut atteindre cette longueur. */
CREATE TABLE IF NOT EXISTS IM_SysReportFilters (
  Id_ReportFilter INT NOT NULL PRIMARY KEY,
  Code VARCHAR(50),
  Id_ReportClass INTEGER,
  Scope INTEGER DEFAULT 0,
  UserName VARCHAR(128),
  Intitule VARCHAR(255)
)
GO
CREATE INDEX IF NOT EXISTS IX_SysReportFilters_Class ON IM_SysReportFilters (Id_ReportClass)
GO

CREATE TABLE IF NOT EXISTS IM_SysReportFilterRows (
  Id_ReportFilterRow INT NOT NULL PRIMARY KEY,
  Id_ReportFilter INTEGER,
  RowNum INTEGER,
  FieldName VARCHAR(128),
  Operateur INTEGER,
  Valeur VARCHAR(255),
  Logique INTEGER
)
GO
CREATE INDEX IF NOT EXISTS IX_SysReportFilterRows_Filter ON IM_SysReportFilterRows (Id_ReportFilter)
GO

CREATE TABLE IF NOT EXISTS IM_SysReportSorts (
  Id_ReportSort INT NOT NULL PRIMARY KEY,
  Code VARCHAR(50),
  Id_ReportClass INTEGER,
  Scope INTEGER DEFAULT 0,
  UserName VARCHAR(128),
  Intitule VARCHAR(255)
)
GO
CREATE INDEX IF NOT EXISTS IX_SysReportSorts_Class ON IM_SysReportSorts (Id_ReportClass)
GO

CREATE TABLE IF NOT EXISTS IM_SysReportSortRows (
  Id_ReportSortRow INT NOT NULL PRIMARY KEY,
  Id_ReportSort INTEGER,
  RowNum INTEGER,
  FieldName VARCHAR(128),
  FieldLabel VARCHAR(128),
  Rupture SMALLINT DEFAULT 0,
  NewPage SMALLINT DEFAULT 0
)
GO
CREATE INDEX IF NOT EXISTS IX_SysReportSortRows_Sort ON IM_SysReportSortRows (Id_ReportSort)
GO

CREATE TABLE IF NOT EXISTS IM_SysReportHLists (
  Id_ReportHList INT NOT NULL PRIMARY KEY,
  Id_ReportClass INTEGER,
  FieldName VARCHAR(128),
  CommandText VARCHAR(255),
  ReturnFieldName VARCHAR(128),
  Title VARCHAR(128),
  Integrated SMALLINT DEFAULT 0
)
GO
CREATE INDEX IF NOT EXISTS IX_SysReportHLists_Class ON IM_SysReportHLists (Id_ReportClass)
GO

/*** Profils des listes ***/
CREATE TABLE IF NOT EXISTS IM_SysProfilsList (
  Id_Profil INT NOT NULL PRIMARY KEY,
  Code VARCHAR(50) NOT NULL,
  Intitulé TEXT,
  Scope INTEGER NOT NULL DEFAULT 0,
  UserName VARCHAR(128) NOT NULL,
  ListCpnt VARCHAR(64) NOT NULL,
  Profil TEXT
)
GO
CREATE INDEX IF NOT EXISTS IX_SysProfilsList_List ON IM_SysProfilsList (ListCpnt, UserName)
GO

CREATE TABLE IF NOT EXISTS IM_SysFullListHLists (
  Id_FullListHList INT NOT NULL PRIMARY KEY,
  ListName VARCHAR(64),
  Integrated SMALLINT DEFAULT 0,
  FieldName VARCHAR(128),
  CommandText VARCHAR(1000),
  ReturnFieldName VARCHAR(128)
)
GO
CREATE INDEX IF NOT EXISTS IX_SysFullListHLists_List ON IM_SysFullListHLists (ListName)
GO
