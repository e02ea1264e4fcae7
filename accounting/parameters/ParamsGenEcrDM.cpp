/*
 * Holds the six cached-update datasets of the entry-generation settings, each built by addEdited
 * with its query, provider and key default. Alongside them are a read-only list of journals and
 * the coefficient grid over the last dataset. The position in m_edited matters: index 0 holds the
 * journals, 1 to 4 hold natures 101 to 104, and the last holds the coefficients. The accessors and
 * the save order both depend on it. OpenDataSets, RefreshData and CancelUpdates each end by
 * rereading the grid's axes. ApplyUpdates posts edits, checks journals and accounts, then runs
 * every provider in one ModuleSave.
 */
#include "accounting/parameters/ParamsGenEcrDM.h"

#include "accounting/records/AccountCheck.h"
#include "framework/data/ZEPHDbxData.h"
#include "framework/db/ZEPHDbxUtils.h"
#include "framework/forms/KVAppOptions.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"
#include "shell/ModuleSave.h"

#include <algorithm>

using rz::DataSet;

const QStringList TParamsGenEcr_DM::CheckedJournalFields{
    QStringLiteral("Id_JournAcquisition"), QStringLiteral("Id_JournCession"), QStringLiteral("Id_JournReval"),
    QStringLiteral("Id_JournDotation"), QStringLiteral("Id_JournProvision")};

const QStringList TParamsGenEcr_DM::AccountFields{
    QStringLiteral("TVADeductible"),  QStringLiteral("TVACollectée"),
    QStringLiteral("AmortDérog"),     QStringLiteral("DotDérog"),
    QStringLiteral("ReprDotDérog"),   QStringLiteral("DotExcept"),
    QStringLiteral("RepDotExcept"),   QStringLiteral("EcartRevalorisation"),
    QStringLiteral("DotProvision"),   QStringLiteral("ReprDotProvision"),
    QStringLiteral("VCEAC"),          QStringLiteral("ProdCessElAct"),
    QStringLiteral("EcartEclatement")};

const QString TParamsGenEcr_DM::MissingJournalsWarning = QStringLiteral("Certains journaux ne sont pas renseignés!");
const QString TParamsGenEcr_DM::MissingAccountsPrefix = QStringLiteral("Certains comptes ne sont pas renseignés! ");
const QString TParamsGenEcr_DM::UpdateConfirmation =
    QStringLiteral("Confirmez-vous la modification de l'enregistrement courant?");
const QString TParamsGenEcr_DM::FillLaterText =
    QStringLiteral("Vous devrez revenir les renseigner ultérieurement afin de pouvoir générer les écritures!");

/// One edited table: its query, its cached rows and the provider that
/// writes them, and how its update errors name it.
struct TParamsGenEcr_DM::Edited
{
    // This is both the table the provider writes and the name GetNextID gets a new key for.
    QString table;
    QString key;
    QString naming;
    int nature = 0; // the nature a new row of IM_ParamsComptes takes
    // The provider refers to the dataset and the dataset to this source. Members are destroyed in
    // reverse order, so the provider goes first and the source last, and neither outlives what it
    // uses.
    std::unique_ptr<rz::QueryRowSource> source;
    std::unique_ptr<DataSet> dataSet;
    std::unique_ptr<rz::Provider> provider;
};

TParamsGenEcr_DM::TParamsGenEcr_DM(TGlobalDataModule &globals, QObject *parent) : QObject(parent), m_globals(globals)
{
    setObjectName(QStringLiteral("ParamsGenEcr_DM"));
    rz::Connection &connection = globals.SQLConnection();
    m_incId = std::make_unique<rz::StoredProc>(connection, QStringLiteral("IM_spIncID"));
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    // Errors are shown in full only when the options exist and ask for it; with no options they
    // are not.
    FDbxErrors = std::make_unique<TZEPHDBXErrors>(options && options->ErrorFullDisplay());

    // The natures' captions are read once.
    rz::Query natures(connection, QStringLiteral("SELECT * FROM IM_Enums WHERE  (Id_Enum > 100) AND (Id_Enum < 200)"));
    // Only Id_Enum values from 101 to 199 are read, which covers natures 101 to 104.
    natures.exec();
    while (natures.next())
        m_natureLabels.insert(natures.value(QStringLiteral("Id_Enum")).toInt(),
                              natures.value(QStringLiteral("Libellé")).toString());
    natures.finish();

    // The order of these calls sets the indexes in m_edited that cldsJournaux, cldsComptes,
    // cldsCoeffs and the save rely on.
    addEdited(QStringLiteral("IM_ParamsJournaux"), QStringLiteral("SELECT * FROM IM_ParamsJournaux"),
              QStringLiteral("Id_ParamJournaux"), QStringLiteral("les journaux des écritures"));
    for (int n = 0; n < NatureCount; ++n) {
        const int nature = FirstNature + n;
        Edited &accounts =
            addEdited(QStringLiteral("IM_ParamsComptes"),
                      QStringLiteral("SELECT * FROM IM_ParamsComptes WHERE Id_Nature = :Id_Nature"),
                      QStringLiteral("Id_ParamComptes"),
                      rz::Format(QStringLiteral("les comptes de la nature %s"), {getNatureLibs(nature)}));
        accounts.nature = nature;
        // The parameter limits the query to this nature's row, and the nature stored above fills
        // Id_Nature in rows inserted later.
        accounts.dataSet->setParam(QStringLiteral("Id_Nature"), nature);
    }
    addEdited(QStringLiteral("IM_Coefficients"), QStringLiteral("SELECT * FROM IM_Coefficients"),
              QStringLiteral("Id_Coefficient"), QStringLiteral("les coefficients dégressifs"));

    // An integrated install reads the journals from a view; otherwise it reads three columns of
    // its own table.
    m_journalListSource = std::make_unique<rz::QueryRowSource>(
        connection, globals.KVIntegrated() ? QStringLiteral("SELECT * FROM IMV_Journaux")
                                           : QStringLiteral("SELECT Id_Journal, Code, Intitulé FROM IM_Journaux"));
    m_journalList = std::make_unique<DataSet>();
    m_journalList->setObjectName(QStringLiteral("cldsListJournaux"));
    m_journalList->setRowSource(m_journalListSource.get());
    m_journalList->setReadOnly(true);
    // The list is sorted by title, then by code.
    m_journalList->setIndexFieldNames(QStringLiteral("Intitulé;Code"));

    // The grid is built last because it wraps m_edited.back(), which exists only after the
    // coefficients' addEdited.
    m_grid = std::make_unique<rz::CoefficientGrid>(cldsCoeffs());
}

TParamsGenEcr_DM::~TParamsGenEcr_DM() = default;

TParamsGenEcr_DM::Edited &TParamsGenEcr_DM::addEdited(const QString &table, const QString &sql, const QString &key,
                                                      const QString &naming)
{
    auto edited = std::make_unique<Edited>();
    // The lambdas below capture e by reference. This stays valid after the unique_ptr is moved
    // into m_edited, because the Edited object itself stays where it is on the heap.
    Edited &e = *edited;
    e.table = table;
    e.key = key;
    e.naming = naming;
    rz::Connection &connection = m_globals.SQLConnection();
    e.source = std::make_unique<rz::QueryRowSource>(connection, sql);
    e.source->setKeyFields(key);
    e.dataSet = std::make_unique<DataSet>();
    e.dataSet->setRowSource(e.source.get());
    e.dataSet->afterInsert = [this, &e](DataSet &ds) { setNewRecordDefaults(e, ds); };
    e.provider = std::make_unique<rz::Provider>(connection, *e.dataSet, table);
    e.provider->setUpdateMode(rz::UpdateMode::WhereKeyOnly);
    e.provider->onUpdateError = [this, &e](rz::UpdateError &error) { dsProviUpdateError(e, error); };

    // What the window's buttons follow: a state, a row or a field that changed.
    DataSet *ds = e.dataSet.get();
    // Every change signal goes to one PendingChanged, and the window then asks IsInEditMode and
    // CanRefreshData again.
    const auto pending = [this] { emit PendingChanged(); };
    connect(ds, &DataSet::stateChanged, this, pending);
    connect(ds, &DataSet::dataReset, this, pending);
    connect(ds, &DataSet::rowChanged, this, pending);
    connect(ds, &DataSet::rowInserted, this, pending);
    connect(ds, &DataSet::rowRemoved, this, pending);
    connect(ds, &DataSet::fieldChanged, this, pending);
    m_edited.push_back(std::move(edited));
    return e;
}

void TParamsGenEcr_DM::setNewRecordDefaults(Edited &table, DataSet &dataSet)
{
    // A new row gets its key at once from IM_spIncID, counted under the table's name.
    dataSet.fieldByName(table.key).setAsInteger(GetNextID(m_incId.get(), table.table));
    // Only account rows have a nature: the journals and coefficients keep nature 0 and get no
    // Id_Nature.
    if (table.nature != 0)
        dataSet.fieldByName(QStringLiteral("Id_Nature")).setAsInteger(table.nature);
    // Untouched until the user types: left as it is, the row is dropped.
    dataSet.setModified(false);
}

DataSet &TParamsGenEcr_DM::cldsJournaux() const
{
    // Index 0 holds the journals.
    return *m_edited.front()->dataSet;
}

DataSet &TParamsGenEcr_DM::cldsComptes(int idNature) const
{
    // Nature 101 maps to index 1 and 104 to index 4; 100 or 105 throws instead of reading the
    // wrong table.
    if (idNature < FirstNature || idNature >= FirstNature + NatureCount)
        throw EParamsGenEcr_DM::CreateErrorProg(QStringLiteral("Nature %d inconnue"), {idNature});
    return *m_edited[size_t(1 + idNature - FirstNature)]->dataSet;
}

DataSet &TParamsGenEcr_DM::cldsCoeffs() const
{
    // The last index holds the coefficients.
    return *m_edited.back()->dataSet;
}

QList<DataSet *> TParamsGenEcr_DM::EditedDataSets() const
{
    QList<DataSet *> list;
    for (const auto &e : m_edited)
        list << e->dataSet.get();
    return list;
}

QString TParamsGenEcr_DM::getNatureLibs(int idNature) const
{
    // An unknown nature gives an empty string.
    return m_natureLabels.value(idNature);
}

// ---------------------------------------------------------------- opening, state

void TParamsGenEcr_DM::OpenDataSets()
{
    for (const auto &e : m_edited)
        e->dataSet->open();
    m_journalList->open();
    // The axes come from the rows, so they can only be read after the coefficients are open.
    m_grid->ReadAxes();
}

bool TParamsGenEcr_DM::IsInEditMode() const
{
    for (const auto &e : m_edited) {
        const DataSet &ds = *e->dataSet;
        // A dataset counts as pending while it is being edited or inserted, or while it holds
        // cached changes not yet applied.
        if (ds.state() == rz::DataSetState::Edit || ds.state() == rz::DataSetState::Insert || ds.changeCount() > 0)
            return true;
    }
    return false;
}

bool TParamsGenEcr_DM::CanRefreshData() const
{
    for (const auto &e : m_edited) {
        const DataSet &ds = *e->dataSet;
        // Only a dataset at rest (Browse) with no cached change allows a refresh; one such dataset
        // is enough to forbid it.
        if (ds.state() != rz::DataSetState::Browse || ds.changeCount() > 0)
            return false;
    }
    return true;
}

void TParamsGenEcr_DM::RefreshData()
{
    for (const auto &e : m_edited)
        e->dataSet->refresh();
    m_journalList->refresh();
    // A refresh can change the coefficient rows, and the grid keeps its axes apart from them, so
    // they are read again.
    m_grid->ReadAxes();
}

bool TParamsGenEcr_DM::CancelUpdates()
{
    // With no options object, the cancel goes ahead without asking.
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        if (!options->CancelUpdateRecordConfirmed())
            return false;
    for (const auto &e : m_edited) {
        // cancel drops the edit in progress and cancelUpdates drops the cached changes, so both
        // kinds are discarded.
        e->dataSet->cancel();
        e->dataSet->cancelUpdates();
    }
    // Dates and durations added since the last save disappear with their rows.
    m_grid->ReadAxes();
    return true;
}

void TParamsGenEcr_DM::RefreshLookupSources(int idTable)
{
    // 0 stands for every table.
    if ((idTable == 0 || idTable == JournauxLookupCode) && m_journalList->isActive())
        m_journalList->refresh();
}

// ---------------------------------------------------------------- saving

void TParamsGenEcr_DM::checkJournals() const
{
    const DataSet &journals = cldsJournaux();
    for (const QString &name : CheckedJournalFields) {
        // A journal id of 0 counts as missing. One warning is enough, and the save still goes on.
        if (journals.fieldByName(name).asInteger() == 0) {
            rz::showMessage(rz::MessageIcon::Warning, MissingJournalsWarning + u'\n' + FillLaterText);
            return;
        }
    }
}

void TParamsGenEcr_DM::checkAccounts() const
{
    // Each account number is looked up through the global module.
    rz::AccountCheck check([this](const QString &account) { return m_globals.IsKVCptFound(account); });
    for (int n = 0; n < NatureCount; ++n) {
        const DataSet &accounts = cldsComptes(FirstNature + n);
        // All four natures' thirteen columns are checked, 52 values in all.
        for (const QString &name : AccountFields)
            check.check(accounts.fieldByName(name).asString());
    }
    const QString prefix = check.someEmpty() ? MissingAccountsPrefix : QString();
    const QString notFound = check.notFoundMessage();
    // Unknown accounts stop the save before anything is written; the message starts with the
    // missing-accounts prefix when some are also empty.
    if (!notFound.isEmpty())
        throw EParamsGenEcr_DM(prefix + notFound);
    // With only empty accounts, a warning is shown and the save continues.
    if (check.someEmpty())
        rz::showMessage(rz::MessageIcon::Warning, prefix + u'\n' + FillLaterText);
}

bool TParamsGenEcr_DM::ApplyUpdates()
{
    // Edits in progress are posted first so that IsInEditMode sees them as cached changes.
    for (const auto &e : m_edited)
        e->dataSet->checkBrowseMode();
    if (!IsInEditMode())
        return true;
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        if (!options->UpdateRecordConfirmed(UpdateConfirmation))
            return true;
    checkJournals();
    checkAccounts();

    rz::ModuleSave save(m_globals, *FDbxErrors, QStringLiteral("Impossible d'enregistrer les modifications."));
    save.write = [this](rz::ApplyTransaction &transaction) {
        // A provider whose apply gives a count above 0 fails the write. none_of stops there, so
        // the providers after it are not applied.
        return std::none_of(m_edited.begin(), m_edited.end(),
                            [&transaction](const auto &e) { return transaction.apply(*e->provider, -1) > 0; });
    };
    save.showsErrors = [] { return true; };
    const bool saved = save.run();
    // The collected errors are cleared after the run, so the next save starts with an empty list.
    FDbxErrors->Clear();
    if (saved) {
        // The lookup codes are broadcast only after a successful save: the journals first, then
        // the accounts.
        m_globals.RefreshLookupSources(JournalsLookupCode);
        m_globals.RefreshLookupSources(AccountsLookupCode);
    }
    // This is emitted even after a failure, because posting edits and the save may have changed
    // the pending state.
    emit PendingChanged();
    return saved;
}

void TParamsGenEcr_DM::dsProviUpdateError(const Edited &table, const rz::UpdateError &error)
{
    // The message is built with the table's naming, so each error box says which settings failed.
    FDbxErrors->BuildStandardUpdateError(error.change, error.error, error.kind, table.naming, QStringList());
}
