#include "assets/batch/ImportBiensDM.h"

#include "assets/batch/ImportProfile.h"
#include "assets/module/VazorAnaDM.h"
#include "assets/module/VazorDM.h"
#include "framework/BatchRun.h"
#include "framework/ZEPHUtils.h"
#include "framework/forms/ZEPHBroadcast.h"
#include "platform/core/Format.h"
#include "platform/core/FrenchCollation.h"
#include "platform/core/TextFile.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/GlobalDM.h"
#include "shell/ReferenceLists.h"

#include <QtCore/QDate>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include <memory>

const QString TImportBiens_DM::Ignorer = QStringLiteral("<Ignorer>");
const QString TImportBiens_DM::Vide = QStringLiteral("<Vide>");
const QString TImportBiens_DM::AutresValeurs = QStringLiteral("<Autres valeurs>");
const QString TImportBiens_DM::NouvelleValeur = QStringLiteral("<Nouvelle valeur>");
const QString TImportBiens_DM::StoppedLine = QStringLiteral("**TRAITEMENT INTERROMPU PAR L'UTILISATEUR**");

namespace {

QSet<QString> nameSet(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromUtf8(name).toUpper());
    return set;
}

/// The owner of the run's asset module: an import gets the analytic module
/// in an integrated folder, as the card does, and never asks.
class ImportOwner : public rz::AssetModuleOwner
{
public:
    rz::AssetOwnerKind ownerKind() const override { return rz::AssetOwnerKind::Import; }
    std::unique_ptr<rz::AssetAnalytics> createAnaModule(TVazor_DM &module) override
    {
        return std::make_unique<TVazorAna_DM>(module.globalData());
    }
};

/// The reference list of a column: its query, values bound, and the
/// columns holding the identifier and the label.
struct RefSource
{
    QString sql;
    rz::Parameters params;
    QString idColumn;
    QString labelColumn;
};

RefSource refSource(const TImportBiens_DM::Match &m)
{
    const QString libelle = QString::fromUtf8("Libellé");
    if (m.groupingType > 0) {
        const rz::ReferenceListQuery list = rz::groupingListQuery(m.groupingType);
        return {list.sql, list.params, QStringLiteral("Id_Regroupement"), libelle};
    }
    if (m.enumBelow > 0) {
        const rz::ReferenceListQuery list = rz::enumerationRangeQuery(m.enumAbove, m.enumBelow);
        return {list.sql, list.params, QStringLiteral("Id_Enum"), libelle};
    }
    if (m.RefTable == QString::fromUtf8("IM_RèglesCalcul"))
        return {QString::fromUtf8("SELECT Id_RègleCalcul AS Id, Libellé AS Lib FROM IM_RèglesCalcul ORDER BY Libellé"),
                {},
                QStringLiteral("Id"),
                QStringLiteral("Lib")};
    if (m.RefTable == QStringLiteral("IMVkv_ANAMODELEENT"))
        return {QStringLiteral("SELECT ANMID AS Id, ANMCODE AS Lib FROM IMVkv_ANAMODELEENT ORDER BY ANMCODE"),
                {},
                QStringLiteral("Id"),
                QStringLiteral("Lib")};
    return {QStringLiteral("SELECT ANSID AS Id, ANSCODE AS Lib FROM IMVkv_ANASECTIONS ORDER BY ANSCODE"),
            {},
            QStringLiteral("Id"),
            QStringLiteral("Lib")};
}

int columnIndex(const rz::Query &query, const QString &name)
{
    for (int i = 0; i < query.columnCount(); ++i)
        if (query.columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString fieldError(const QString &field, const QString &text)
{
    return QStringLiteral("Champ: '%1': %2").arg(field, text);
}

QString valueError(const QString &field, const QString &value, const QString &text)
{
    return QStringLiteral("Champ: '%1': Valeur [%2]: %3").arg(field, value, text);
}

/// A decimal written with \a decSep as its only decimal point: digits, an
/// optional leading sign, nothing else (no thousands blank, no other point).
bool parseDecimal(const QString &text, QChar decSep, rz::Currency &out)
{
    const QString value = text.trimmed();
    qsizetype i = 0;
    if (i < value.size() && (value.at(i) == u'-' || value.at(i) == u'+'))
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == decSep && !point)
            point = true;
        else
            return false;
    }
    if (!digit)
        return false;
    QString normal = value;
    normal.replace(decSep, u'.');
    return rz::Currency::tryParse(normal, out);
}

/// The asset just saved has an entry line without an account: it was built
/// so because the asset does not generate that type of entry, and it can go
/// neither to an export nor to the accounting before the account is given.
bool hasEntryWithoutAccount(const rz::DataSet &entries)
{
    if (!entries.isActive())
        return false;
    const int account = entries.fieldByName(QStringLiteral("Compte")).index();
    for (int row = 0; row < entries.recordCount(); ++row)
        if (entries.valueAt(row, account).toString().trimmed().isEmpty())
            return true;
    return false;
}

/// The unit a file value of a column is read in.
enum class Unit { None, Months, Label, Code, Amount };

/// What each asset column holds, as the import's column list shows it.
struct ColumnCaption
{
    const char *name;
    const char *caption;
    Unit unit;
};

// clang-format off
const ColumnCaption Captions[] = {
    {"Code", "Code", Unit::None},
    {"CodeBarre", "Code barre", Unit::None},
    {"Intitulé", "Intitulé", Unit::None},
    {"Id_Nature", "Nature", Unit::Label},
    {"DateAcquisition", "Date d'acquisition", Unit::None},
    {"DateMiseEnService", "Date de mise en service", Unit::None},
    {"Id_TypeAnnée", "Type d'année", Unit::Label},
    {"Quantité", "Quantité", Unit::None},
    {"ValeurHT", "Montant HT", Unit::Amount},
    {"MontantTVA", "Montant de la TVA", Unit::Amount},
    {"ValeurRésiduelle", "Valeur résiduelle", Unit::Amount},
    {"Id_Plafond", "Plafond", Unit::Label},
    {"DuréeVieComptable", "Durée de vie comptable", Unit::Months},
    {"DuréeVieFiscale", "Durée de vie fiscale", Unit::Months},
    {"Id_RègleCalculComptable", "Règle de calcul comptable", Unit::Label},
    {"Id_RègleCalculFiscale", "Règle de calcul fiscale", Unit::Label},
    {"Dérogatoire", "Amortissement dérogatoire", Unit::None},
    {"CompteRiza", "Compte d'immobilisation", Unit::None},
    {"CompteAmortissement", "Compte d'amortissement", Unit::None},
    {"CompteDotation", "Compte de dotation", Unit::None},
    {"CompteAchat", "Compte d'acquisition", Unit::None},
    {"CompteProvision", "Compte de provision", Unit::None},
    {"CompteCession", "Compte de cession", Unit::None},
    {"GénérerAchat", "Comptabiliser l'acquisition", Unit::None},
    {"GénérerDotation", "Comptabiliser la dotation", Unit::None},
    {"GénérerCession", "Comptabiliser la cession", Unit::None},
    {"GénérerRéévaluation", "Comptabiliser la réévaluation", Unit::None},
    {"GénérerProvision", "Comptabiliser la provision", Unit::None},
    {"SoumisTaxeProf", "Soumise à la taxe professionnelle", Unit::None},
    {"BaseTaxeProf", "Base de la taxe professionnelle", Unit::Amount},
    {"Id_TypeCession", "Type de cession", Unit::Label},
    {"DateCession", "Date de cession", Unit::None},
    {"MontantCession", "Prix de cession", Unit::Amount},
    {"TVAReversée", "TVA reversée", Unit::Amount},
    {"DotationComp", "Dotation complémentaire", Unit::None},
    {"Note", "Note", Unit::None},
    {"DateEclatement", "Date d'éclatement", Unit::None},
    {"Id_TypeRiza", "Type d'immobilisation (1001 à 1004)", Unit::None},
    {"Id_Parent", "Identifiant de l'immobilisation parente", Unit::None},
    {"BaseComptable", "Base comptable", Unit::Amount},
    {"BaseFiscale", "Base fiscale", Unit::Amount},
    {"ValHTInduite", "Montant HT induit", Unit::Amount},
    {"TVAInduite", "TVA induite", Unit::Amount},
    {"CessionInduite", "Prix de cession induit", Unit::Amount},
    {"TVAReversInduite", "TVA reversée induite", Unit::Amount},
    {"CalculRetrospectif", "Calcul rétrospectif", Unit::None},
    {"ExClosStockDotCpt", "Amortissements comptables des exercices clos", Unit::Amount},
    {"ExClosStockDotFisc", "Amortissements fiscaux des exercices clos", Unit::Amount},
    {"ExClosComputedDotCpt", "Amortissements comptables recalculés des exercices clos", Unit::Amount},
    {"ExClosComputedDotFisc", "Amortissements fiscaux recalculés des exercices clos", Unit::Amount},
    {"Id_TypeAnalytique", "Type analytique", Unit::Label},
    {"Id_AnaModele", "Modèle analytique", Unit::Code},
    {"Id_AnaSection", "Section analytique", Unit::Code},
    {"DateAppAnalyt", "Date d'application de l'analytique", Unit::None},
    {"DateModifAnalyt", "Date de modification de l'analytique", Unit::None},
};
// clang-format on

/// The caption of column \a name with its unit; a grouping takes the
/// folder's caption of it.
QString captionOf(const QString &name, int groupingType, const TGlobalDataModule &globalData, bool &inMonths)
{
    inMonths = false;
    QString caption;
    Unit unit = Unit::None;
    if (groupingType > 0) {
        caption = rz::FolderPreferences::CleanRgLabel(globalData.RgForms(groupingType), u' ');
        if (caption.isEmpty())
            caption = QStringLiteral("Regroupement %1").arg(groupingType);
        unit = Unit::Label;
    } else {
        for (const ColumnCaption &c : Captions)
            if (name.compare(QString::fromUtf8(c.name), Qt::CaseInsensitive) == 0) {
                caption = QString::fromUtf8(c.caption);
                unit = c.unit;
            }
        if (caption.isEmpty())
            return name;
    }
    switch (unit) {
    case Unit::None:
        return caption;
    case Unit::Months:
        inMonths = true;
        return caption + QStringLiteral(" (mois)");
    case Unit::Label:
        return caption + QString::fromUtf8(" (libellé)");
    case Unit::Code:
        return caption + QStringLiteral(" (code)");
    case Unit::Amount:
        return caption + QStringLiteral(" (%1)").arg(globalData.DeviseCode());
    }
    return caption;
}

/// Field \a col (1-based) of \a row; empty when the row has no such field.
QString cell(const QStringList &row, int col)
{
    return col >= 1 && col <= row.size() ? row.at(col - 1) : QString();
}

/// \a value as a log line can show it: without its NUL characters.
QString printable(QString value)
{
    return value.remove(QChar(u'\0'));
}

using Match = TImportBiens_DM::Match;
using Reading = TImportBiens_DM::Reading;
using Typed = TImportBiens_DM::Typed;
using Cell = TImportBiens_DM::Cell;

/// \a value after the equivalences of \a m: the replacement of its pair,
/// else of "<Autres valeurs>"; "<Vide>" for a blank one.
QString equivalent(const Match &m, const QString &value)
{
    qsizetype pair = m.OrgValues.indexOf(value);
    if (pair < 0)
        pair = m.OrgValues.indexOf(TImportBiens_DM::AutresValeurs);
    const QString result = pair >= 0 && pair < m.DestValues.size() ? m.DestValues.at(pair) : value;
    return result.trimmed().isEmpty() ? TImportBiens_DM::Vide : result;
}

/// \a value read as the column of \a m reads it.
Typed readTyped(const Match &m, const QString &value, const Reading &reading)
{
    Typed typed;
    const QString trimmed = value.trimmed();
    const bool blank = trimmed.isEmpty();
    const auto refuse = [&](const QString &text) {
        typed.error = valueError(m.FieldName, value, text);
        return typed;
    };
    switch (m.kind) {
    case rz::ColumnKind::Flag:
        typed.value = qint64(reading.trueTexts.contains(trimmed.toUpper()) ? 1 : 0);
        break;
    case rz::ColumnKind::Amount: {
        rz::Currency amount;
        if (blank)
            break;
        if (!parseDecimal(value, reading.decSep, amount))
            return refuse(QStringLiteral("type numérique attendu"));
        typed.value = QVariant::fromValue(amount);
        break;
    }
    case rz::ColumnKind::Date:
    case rz::ColumnKind::DateTime:
        if (blank)
            break;
        try {
            typed.value = QVariant::fromValue(fnStrToDateMask(reading.dateMask, trimmed));
        } catch (...) {
            return refuse(QStringLiteral("type date attendu"));
        }
        break;
    case rz::ColumnKind::Integer: {
        if (blank)
            break;
        bool ok = false;
        const qint64 number = trimmed.toLongLong(&ok);
        if (!ok)
            return refuse(QStringLiteral("nombre entier attendu"));
        typed.value = number;
        if (m.inMonths && number > 0 && number < 12)
            typed.warning = valueError(m.FieldName, value,
                                       QStringLiteral("attention, durée de vie de %1 mois: les durées de vie "
                                                      "s'importent en mois")
                                           .arg(number));
        break;
    }
    case rz::ColumnKind::Text:
    case rz::ColumnKind::Memo:
        if (m.length > 0 && value.size() > m.length)
            return refuse(QStringLiteral("texte de plus de %1 caractères").arg(m.length));
        typed.value = value;
        break;
    case rz::ColumnKind::Other:
        typed.value = value;
        typed.asText = true;
        break;
    }
    return typed;
}

/// File value \a value converted for the column of \a m.
Cell convertValue(const Match &m, QString value, const Reading &reading)
{
    Cell cell;
    cell.value = value;
    // Neither engine stores a NUL; a file holding one is damaged.
    if (const qsizetype nul = value.indexOf(QChar(u'\0')); nul >= 0) {
        cell.kind = Cell::Kind::Damaged;
        cell.error = valueError(m.FieldName, printable(value),
                                QStringLiteral("caractère nul (code 0) en position %1 de la valeur: le fichier "
                                               "est-il bien un texte?")
                                    .arg(nul + 1));
        return cell;
    }
    if (m.FieldName.compare(QStringLiteral("Code"), Qt::CaseInsensitive) == 0)
        value = value.toUpper();
    if (m.CheckEqui)
        value = equivalent(m, value);
    cell.value = value;
    if (value == TImportBiens_DM::Vide)
        return cell; // the field cleared
    cell.label = value;
    if (!m.RefTable.isEmpty()) {
        if (m.MayAddRef()) {
            cell.kind = Cell::Kind::Grouping;
            return cell;
        }
        const int known = m.refIndex(value);
        if (known < 0 || m.RefList.at(known).id < 0) {
            cell.kind = Cell::Kind::Unknown;
            cell.error = fieldError(m.FieldName, QStringLiteral("référence '%1' non trouvée").arg(value));
            return cell;
        }
        cell.value = QString::number(m.RefList.at(known).id);
    }
    cell.typed = readTyped(m, cell.value, reading);
    return cell;
}

/// \a field holds already what \a typed would write.
bool holds(const rz::Field &field, const Typed &typed)
{
    QVariant value;
    return rz::value::tryCoerce(typed.value, field.dataType(), value) &&
           rz::value::same(value, field.value(), field.dataType());
}

/// Sets \a cell into \a field of the asset open in \a dm. A \a locked field
/// (governed by an entry its state locks) is written as the card writes it:
/// the value it holds is no change, another is refused with the refusal of
/// a read-only field. Any other field is written whatever the card shows.
void setField(TVazor_DM &dm, rz::Field &field, const Match &m, const Cell &cell, bool locked, QStringList &errors,
              QStringList &warnings)
{
    try {
        if (locked && cell.typed.error.isEmpty() && holds(field, cell.typed))
            return;
        // A locked field is written read-only, as the card shows it, the
        // date of its entry included: the card leaves that date writable only
        // for its handler, which moves the date of service with it out of the
        // closed year; moved by an import it would rewrite the closed years.
        const bool readOnly = field.isReadOnly();
        field.setReadOnly(locked);
        const auto restore = qScopeGuard([&field, locked, readOnly] {
            if (locked)
                field.setReadOnly(readOnly);
        });
        // The save keeps a grouping by its label, as typed in the card.
        rz::Field *groupingLabel =
            m.MayAddRef() ? dm.cldsMain.findField(QStringLiteral("LibRegr_%1").arg(m.groupingType)) : nullptr;
        if (groupingLabel)
            groupingLabel->setAsString(cell.label);
        const Typed &typed = cell.typed;
        if (!typed.error.isEmpty()) {
            errors << typed.error;
            return;
        }
        if (typed.asText)
            field.setText(typed.value.toString());
        else
            field.setValue(typed.value);
        if (!typed.warning.isEmpty())
            warnings << typed.warning;
    } catch (...) {
        errors << valueError(m.FieldName, cell.value, rz::BatchRun::messageOf(std::current_exception()));
    }
}

} // namespace

int TImportBiens_DM::Match::refIndex(const QString &label) const
{
    for (int i = 0; i < RefList.size(); ++i)
        if (rz::FrenchCollation::compare(RefList.at(i).label, label, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TImportBiens_DM::Match::matchingRef(const QString &value) const
{
    const int equal = refIndex(value);
    if (equal >= 0)
        return equal;
    const QString words = value.trimmed();
    if (words.isEmpty())
        return -1;
    for (int i = 0; i < RefList.size(); ++i) {
        const QString &label = RefList.at(i).label;
        const qsizetype before = label.size() - words.size() - 1;
        if (before < 0 || label.at(before).isLetterOrNumber())
            continue;
        if (rz::FrenchCollation::compare(QStringView(label).mid(before + 1), words, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TImportBiens_DM::TImportBiens_DM(TGlobalDataModule &globalData) : m_globalData(globalData)
{
    buildMatchList();
    FillImportFieldNames();
}

void TImportBiens_DM::buildMatchList()
{
    const bool integrated = m_globalData.KVIntegrated();
    QSet<QString> never =
        nameSet({"Id_Bien", "DateModif", "PlusOuMoinsValueCT", "PlusOuMoinsValueLT", "Id_Etablissement", "Photo"});
    if (!integrated)
        never += nameSet({"Id_TypeAnalytique", "Id_AnaModele", "Id_AnaSection", "DateAppAnalyt", "DateModifAnalyt"});
    QSet<QString> required = nameSet({"Code", "Intitulé", "Id_Nature", "DateAcquisition", "DateMiseEnService",
                                      "Id_TypeAnnée", "ValeurHT", "BaseComptable", "BaseFiscale"});
    QSet<QString> equi = nameSet({"Id_Regroupement_1",
                                  "Id_Regroupement_2",
                                  "Id_Regroupement_3",
                                  "Id_Nature",
                                  "Id_TypeAnnée",
                                  "Id_Plafond",
                                  "Id_RègleCalculComptable",
                                  "Id_RègleCalculFiscale",
                                  "Id_TypeCession",
                                  "Dérogatoire",
                                  "CompteRiza",
                                  "CompteAmortissement",
                                  "CompteDotation",
                                  "CompteAchat",
                                  "CompteProvision",
                                  "GénérerAchat",
                                  "GénérerDotation",
                                  "GénérerCession",
                                  "GénérerRéévaluation",
                                  "GénérerProvision",
                                  "SoumisTaxeProf",
                                  "CompteCession",
                                  "DotationComp"});
    if (integrated) {
        required += nameSet({"DateAppAnalyt"});
        equi += nameSet({"Id_TypeAnalytique", "Id_AnaModele", "Id_AnaSection"});
    }
    const struct
    {
        const char *name;
        int above, below;
    } enums[] = {{"Id_Nature", 100, 200},
                 {"Id_TypeAnnée", 200, 300},
                 {"Id_Plafond", 800, 900},
                 {"Id_TypeCession", 300, 400},
                 {"Id_TypeAnalytique", 1300, 1400}};

    m_match.clear();
    for (const rz::ColumnKindInfo &column : rz::columnKinds(m_globalData.SQLConnection(), QStringLiteral("IM_Biens"))) {
        const QString upper = column.name.toUpper();
        if (never.contains(upper))
            continue;
        Match m;
        m.FieldName = column.name;
        m.kind = column.kind;
        m.length = column.length;
        m.Required = required.contains(upper);
        m.CheckEqui = equi.contains(upper);
        for (int type = 1; type <= 3; ++type)
            if (upper == QStringLiteral("ID_REGROUPEMENT_%1").arg(type)) {
                m.RefTable = QStringLiteral("IM_Regroupements");
                m.groupingType = type;
            }
        for (const auto &e : enums)
            if (upper == QString::fromUtf8(e.name).toUpper()) {
                m.RefTable = QStringLiteral("IM_Enums");
                m.enumAbove = e.above;
                m.enumBelow = e.below;
            }
        if (upper == QString::fromUtf8("ID_RÈGLECALCULCOMPTABLE") ||
            upper == QString::fromUtf8("ID_RÈGLECALCULFISCALE"))
            m.RefTable = QString::fromUtf8("IM_RèglesCalcul");
        if (integrated && upper == QStringLiteral("ID_ANAMODELE"))
            m.RefTable = QStringLiteral("IMVkv_ANAMODELEENT");
        if (integrated && upper == QStringLiteral("ID_ANASECTION"))
            m.RefTable = QStringLiteral("IMVkv_ANASECTIONS");
        m.Caption = captionOf(m.FieldName, m.groupingType, m_globalData, m.inMonths);
        if (!m.RefTable.isEmpty())
            readRefList(m);
        m_match << m;
    }
}

void TImportBiens_DM::readRefList(Match &m)
{
    const RefSource source = refSource(m);
    rz::Query query(m_globalData.SQLConnection(), source.sql);
    for (const rz::Parameter &param : source.params)
        query.bind(param.name, param.value);
    query.exec();
    const int idColumn = columnIndex(query, source.idColumn);
    const int labelColumn = columnIndex(query, source.labelColumn);
    // Labels still to create stay in the list (the grid shows them).
    QList<RefItem> toCreate;
    for (const RefItem &item : m.RefList)
        if (item.id < 0)
            toCreate << item;
    m.RefList.clear();
    while (query.next())
        m.RefList.append({query.text(labelColumn), int(query.integer(idColumn))});
    for (const RefItem &item : toCreate)
        if (m.refIndex(item.label) < 0)
            m.RefList << item;
}

TImportBiens_DM::Match *TImportBiens_DM::findMatch(const QString &fieldName)
{
    const QString name = fieldName.trimmed();
    for (Match &m : m_match)
        if (m.FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

bool TImportBiens_DM::AllRequiredFieldsNotified() const
{
    for (const Match &m : m_match)
        if (m.Required && m.ImportFieldNum == 0)
            return false;
    return true;
}

QList<int> TImportBiens_DM::equivalenceRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_match.size(); ++i)
        if (m_match.at(i).CheckEqui && m_match.at(i).ImportFieldNum > 0)
            rows << i;
    return rows;
}

void TImportBiens_DM::FillImportFieldNames()
{
    m_fieldNames = QStringList{Ignorer};
    if (m_file && m_file->columnCount() > 0) {
        for (int c = 0; c < m_file->columnCount(); ++c)
            m_fieldNames << QStringLiteral("%1:(%2)").arg(c + 1).arg(m_file->captions().at(c));
    } else {
        for (int c = 1; c <= UnreadColumns; ++c)
            m_fieldNames << QStringLiteral("%1:").arg(c);
    }
}

void TImportBiens_DM::CheckjvmMatch(int highest)
{
    for (Match &m : m_match)
        if (m.ImportFieldNum > highest)
            m.ImportFieldNum = 0;
}

void TImportBiens_DM::LoadImportFile(const QString &fileName, QChar separator, bool header, QChar quote)
{
    const QString name = fileName.trimmed();
    const QFileInfo info(name);
    const bool exists = !name.isEmpty() && info.isFile();
    // The whole file is read into memory: its size is checked before.
    if (exists && info.size() > m_maxFileSize)
        throw EImportBiens_DM(
            rz::Format(QStringLiteral("Le fichier à importer '%s' fait %.0n octets, plus que les %.0n "
                                      "octets qu'une importation admet: découpez-le en plusieurs "
                                      "fichiers."),
                       {name, double(info.size()), double(m_maxFileSize)}),
            1);
    QStringList lines;
    const bool readable = exists && rz::readTextFileLines(name, lines);
    // A refused pair raises before the table changes.
    rz::DelimitedTable table = rz::DelimitedTable::read(lines, separator, quote, header);
    if (!lines.isEmpty() && table.columnCount() == 0)
        throw EImportBiens_DM(QStringLiteral("La première ligne du fichier à importer '%1' est vide: c'est elle qui "
                                             "donne les colonnes du fichier.")
                                  .arg(name),
                              1);
    FImportFileName = name;
    // The rows of a file read before never stand for this one.
    if (readable)
        m_file = std::move(table);
    else
        m_file.reset();
    FillImportFieldNames();
    CheckjvmMatch(m_file && m_file->columnCount() > 0 ? m_file->columnCount() : UnreadColumns);
}

void TImportBiens_DM::SetMatchedCol(const QString &fieldName, int col, const QStringList &destValues,
                                    const QStringList &orgValues)
{
    Match *m = findMatch(fieldName);
    if (!m)
        return;
    QStringList org;
    QStringList dest;
    const qsizetype pairs = qMin(orgValues.size(), destValues.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        const QString &value = destValues.at(i);
        if (!m->RefTable.isEmpty() && value != Vide && m->refIndex(value) < 0) {
            if (!m->MayAddRef())
                continue;
            m->RefList.append({value, -1});
        }
        org << orgValues.at(i);
        dest << value;
    }
    m->ImportFieldNum = col;
    m->OrgValues = org;
    m->DestValues = dest;
}

void TImportBiens_DM::SetMatchedCols(std::initializer_list<ColumnMatch> matches)
{
    for (const ColumnMatch &m : matches)
        SetMatchedCol(QString::fromUtf8(m.field), m.col, {}, {});
}

void TImportBiens_DM::ApplyProfile(const rz::ImportProfile &profile)
{
    for (const rz::ImportProfile::Field &f : profile.fields)
        SetMatchedCol(f.name, f.col, f.destValues, f.orgValues);
}

void TImportBiens_DM::StoreMatches(rz::ImportProfile &profile) const
{
    profile.fields.clear();
    for (const Match &m : m_match)
        profile.fields.append({m.FieldName, m.ImportFieldNum, m.OrgValues, m.DestValues});
}

/// What a run works with, read before its rows.
struct TImportBiens_DM::RunState
{
    bool onlyInsert = false;
    Reading reading;
    ImportOwner owner; // outlives the module
    std::unique_ptr<TVazor_DM> dm;
    int codeColumn = 0;
    /// The codes of the folder, compared without case (a code stored in
    /// lower case is found): read once, the run adds the assets it creates.
    /// A lookup per row would scan the assets for every row.
    QHash<QString, int> codes;
};

/// What a row did, kept for its log lines until its block ends.
struct TImportBiens_DM::RowResult
{
    int line = 0;
    QString code;
    QString nextValue; ///< the file value after the code, naming the row in the log
    QStringList errors;
    QStringList warnings; ///< logged under the row, which is saved all the same
    bool imported = false;
    bool withoutAccount = false;
    /// Grouping labels this row met that the list holds as to create.
    struct Created
    {
        int row;
        QString label;
        int id;
    };
    QList<Created> created;
    int newId = 0; ///< the asset this row created

    /// How the log names the row: "%d: %s - %s", its line in the file, its
    /// code and the value after the code, as read.
    QString name() const { return QStringLiteral("%1: %2 - %3").arg(line).arg(printable(code), printable(nextValue)); }
};

QList<TImportBiens_DM::Cell> TImportBiens_DM::ConvertRow(const QList<Match> &matches, const QStringList &row,
                                                         const Reading &reading)
{
    QList<Cell> cells;
    for (int r = 0; r < matches.size(); ++r) {
        const Match &m = matches.at(r);
        if (m.ImportFieldNum <= 0)
            continue;
        cells << convertValue(m, cell(row, m.ImportFieldNum), reading);
        cells.last().match = r;
    }
    return cells;
}

void TImportBiens_DM::Import(rz::BatchRun &run, bool onlyInsert, QChar decSep, const QStringList &trueTexts,
                             const QString &dateMask)
{
    run.clearStop();
    // Each saved row tells the lists to refresh: they hear it once, at the end.
    const rz::DeferredBroadcasts::RunHold refreshOnce;
    m_imported = 0;
    m_errors = 0;
    m_withoutAccount.clear();
    RunState state;
    state.onlyInsert = onlyInsert;
    state.reading.decSep = decSep;
    state.reading.dateMask = dateMask;
    for (const QString &text : trueTexts)
        state.reading.trueTexts.insert(text.trimmed().toUpper());
    {
        const rz::LogSink::Block opening(run.log());
        run.addLog(QStringLiteral("Importation d'immobilisations"), true);
        run.writeOpening(QStringLiteral("Source: ") + FImportFileName, m_globalData.UserName(), QDate::currentDate());
    }
    rz::runAssetBatch(
        run, m_globalData,
        [&](rz::BatchSaves &saves) {
            OpenRun(state);
            const int rows = m_file->rowCount();
            return run.forEach(rows, rows,
                               [&](int index) { saves.process([&] { return ImportRow(state, run, index); }); });
        },
        [&](bool, std::exception_ptr cause) {
            WriteClosing(run);
            if (cause)
                std::rethrow_exception(cause);
        });
}

void TImportBiens_DM::OpenRun(RunState &state)
{
    // The enumerations and rules as they are now (the groupings are found or
    // created row by row).
    for (Match &m : m_match)
        if (!m.RefTable.isEmpty() && !m.MayAddRef())
            readRefList(m);
    rz::AssetModuleFactory factory = m_moduleFactory;
    if (!factory)
        factory = [&state](TGlobalDataModule &global) { return std::make_unique<TVazor_DM>(global, &state.owner); };
    state.dm = rz::openBatchAssetModule(m_globalData, factory);
    // An asset is updated as the card updates it: its entry states lock the
    // fields they govern.
    state.dm->SetInhibCheckEcrState(false);
    for (const Match &m : m_match)
        if (m.FieldName.compare(QStringLiteral("Code"), Qt::CaseInsensitive) == 0)
            state.codeColumn = m.ImportFieldNum;
    if (!m_file)
        throw EImportBiens_DM(FImportFileName.isEmpty()
                                  ? QStringLiteral("Veuillez préciser le nom du fichier à importer")
                                  : QStringLiteral("Le nom du fichier à importer est incorrect"),
                              1);
    if (m_file->rowCount() == 0)
        throw EImportBiens_DM(QStringLiteral("Le fichier à importer ne contient aucune donnée"), 1);
    rz::Query query(m_globalData.SQLConnection(), QStringLiteral("SELECT Id_Bien, Code FROM IM_Biens"));
    query.exec();
    while (query.next())
        state.codes.insert(query.text(1).toUpper(), int(query.integer(0)));
}

rz::BatchSaves::Outcome TImportBiens_DM::ImportRow(RunState &state, rz::BatchRun &run, int index)
{
    const QStringList &row = m_file->row(index);
    RowResult result;
    result.line = m_file->lineNumber(index);
    result.code = cell(row, state.codeColumn);
    result.nextValue = state.codeColumn > 0 ? cell(row, state.codeColumn + 1) : QString();
    const int found = state.codes.value(result.code.toUpper(), 0);
    if (found && state.onlyInsert)
        return [](const QString &) {};
    ApplyRow(state, found, ConvertRow(m_match, row, state.reading), result);
    if (!result.imported && result.newId)
        state.codes.remove(result.code.toUpper());
    return [this, &run, &state, result](const QString &undone) mutable { EndRow(run, state, result, undone); };
}

void TImportBiens_DM::ApplyRow(RunState &state, int found, const QList<Cell> &cells, RowResult &result)
{
    // A row outside a block has its own transaction: a label it created goes
    // when it is refused.
    rz::Transaction transaction(m_globalData);
    rz::StatementGuard guard(m_globalData.SQLConnection());
    const QList<AssetField> fields = OpenAsset(*state.dm, found, result.code);
    SetValues(*state.dm, fields, cells, state.reading, result);
    if (!SaveAsset(state, found, result))
        return;
    // A refused row leaves nothing, its new labels included.
    if (!guard.release()) {
        result.imported = false;
        result.errors << rz::BatchSaves::StatementFailedText;
        return;
    }
    try {
        transaction.commit();
    } catch (...) {
        result.imported = false;
        result.errors << rz::BatchRun::messageOf(std::current_exception());
    }
}

QList<TImportBiens_DM::AssetField> TImportBiens_DM::OpenAsset(TVazor_DM &dm, int found, const QString &code)
{
    if (found) {
        // The years are read with the asset, in the row's transaction: a
        // closing committed since the run began locks what it closed, and
        // one committing before the save is refused by the save's guard.
        dm.RefreshLookupSources(8);
        if (!dm.LoadCldsMain(found, 0))
            throw EImportBiens_DM(QStringLiteral("Immobilisation non trouvée: %1").arg(code), 1);
        dm.cldsMain.edit();
    } else {
        dm.NewRiza();
    }
    // The fields are those of the asset just opened (an opening makes them
    // again), locked as its entry states lock them when it was read; a new
    // asset has no entry yet.
    QList<AssetField> fields;
    for (const Match &m : m_match) {
        rz::Field *field = dm.cldsMain.findField(m.FieldName);
        fields.append({field, found && field && dm.GovernedByLockedEcr(*field)});
    }
    return fields;
}

void TImportBiens_DM::SetValues(TVazor_DM &dm, const QList<AssetField> &fields, const QList<Cell> &cells,
                                const Reading &reading, RowResult &result)
{
    for (Cell cell : cells) {
        const Match &m = m_match.at(cell.match);
        if (cell.kind == Cell::Kind::Damaged) {
            result.errors << cell.error;
            continue;
        }
        bool refused = cell.kind == Cell::Kind::Unknown;
        if (refused)
            result.errors << cell.error;
        if (cell.kind == Cell::Kind::Grouping)
            refused = !ResolveGrouping(cell, reading, result);
        const AssetField &field = fields.at(cell.match);
        if (!field.field) {
            result.errors << fieldError(m.FieldName, QStringLiteral("champ non défini dans la fiche riza"));
            continue;
        }
        if (!refused)
            setField(dm, *field.field, m, cell, field.locked, result.errors, result.warnings);
    }
}

bool TImportBiens_DM::ResolveGrouping(Cell &cell, const Reading &reading, RowResult &result)
{
    const Match &m = m_match.at(cell.match);
    try {
        const int id = m_globalData.GroupingLabelId(m.groupingType, cell.value);
        const int known = m.refIndex(cell.value);
        if (known < 0 || m.RefList.at(known).id < 0)
            result.created.append({cell.match, cell.value, id});
        cell.value = QString::number(id);
    } catch (...) {
        result.errors << fieldError(m.FieldName, rz::BatchRun::messageOf(std::current_exception()));
        return false;
    }
    cell.typed = readTyped(m, cell.value, reading);
    return true;
}

bool TImportBiens_DM::SaveAsset(RunState &state, int found, RowResult &result)
{
    TVazor_DM &dm = *state.dm;
    if (!result.errors.isEmpty()) {
        dm.CancelAllUpdates();
        return false;
    }
    // A disposal type comes in only with its date.
    if (dm.cldsMain.fieldByName(QStringLiteral("DateCession")).isNull())
        dm.cldsMain.fieldByName(QStringLiteral("Id_TypeCession")).clear();
    result.imported = rz::saveBatchAsset(dm, result.errors);
    result.withoutAccount = result.imported && hasEntryWithoutAccount(dm.cldsEcr);
    // A later row of the same code finds it, in this block too.
    if (result.imported && !found) {
        result.newId = int(dm.cldsMain.fieldByName(QStringLiteral("Id_Bien")).asInteger());
        state.codes.insert(result.code.toUpper(), result.newId);
    }
    return result.imported;
}

void TImportBiens_DM::EndRow(rz::BatchRun &run, RunState &state, RowResult &result, const QString &undone)
{
    if (!undone.isEmpty() && result.imported) {
        result.imported = false;
        result.errors << undone;
    }
    if (!result.imported && result.newId)
        state.codes.remove(result.code.toUpper());
    // The grid's list follows what the folder keeps.
    for (const RowResult::Created &c : std::as_const(result.created)) {
        Match &m = m_match[c.row];
        const int known = m.refIndex(c.label);
        if (result.imported && known >= 0)
            m.RefList[known].id = c.id;
        else if (result.imported)
            m.RefList.append({c.label, c.id});
        else if (known >= 0)
            m.RefList[known].id = -1;
    }
    if (result.imported) {
        ++m_imported;
        if (result.withoutAccount)
            m_withoutAccount << result.name();
    } else if (!result.errors.isEmpty()) {
        ++m_errors;
    }
    // A row's lines appear together.
    const rz::LogSink::Block block(run.log());
    if (!result.errors.isEmpty() || !result.warnings.isEmpty())
        run.log().addLog(result.name(), false, result.errors + result.warnings);
}

void TImportBiens_DM::WriteClosing(rz::BatchRun &run)
{
    const rz::LogSink::Block closing(run.log());
    run.addLog(QString(), true);
    if (m_imported > 0)
        run.addLog(QStringLiteral("%1 immobilisation(s) importée(s)").arg(m_imported), true);
    // Named as their rows are, so that the user knows which cards to complete.
    if (!m_withoutAccount.isEmpty())
        run.log().addLog(QStringLiteral("%1 immobilisation(s) importée(s) sans compte : leurs écritures ne seront "
                                        "ni exportées ni comptabilisées avant que leurs comptes soient renseignés")
                             .arg(m_withoutAccount.size()),
                         true, m_withoutAccount);
    if (m_errors > 0)
        run.addLog(QStringLiteral("%1 enregistrement(s) en erreur").arg(m_errors), true);
    if (run.stopRequested())
        run.addLog(StoppedLine, true);
}
