/*
 * Holds the report repository as two cached datasets: all the folders, and, as detail of the
 * current folder, its objects (reports and style sheets) from the layout table. Each dataset is
 * written through a provider that finds rows by key. Hooks on the datasets give new rows their
 * identifier, parent or folder and defaults, confirm deletes, check an object's name before it is
 * posted, and write every post or delete to the database at once, restoring a delete that fails.
 * Outside admin mode, a row whose key is at most LastStandardID is made read-only. Flags suspend
 * the hooks while code fills rows itself or batches its writes: a branch delete and an import each
 * write in one transaction, and an ImportRun reads the table's names once for a run of imports.
 */
#include "reports/repository/ZEPHReportsManagerDM.h"

#include "framework/data/ZEPHDbxData.h"
#include "framework/db/ZEPHDbxUtils.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "reports/repository/RepositoryColumns.h"
#include "reports/repository/ZEPHReportsExchange.h"
#include "shell/ModuleSave.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QScopeGuard>

using rz::DataSet;
using rz::Field;

const QString TZEPHReportsManager_DM::DuplicateReportMessage =
    QStringLiteral("Un état portant ce nom existe déja! Veuillez choisir un autre nom.");
const QString TZEPHReportsManager_DM::DuplicateStylesMessage =
    QStringLiteral("Une feuille de styles portant ce nom existe déja! Veuillez choisir un autre nom.");
const QString TZEPHReportsManager_DM::DeleteBranchConfirmation =
    QStringLiteral("Confirmez-vous la suppression de la branche '%s', ainsi que son contenu?");
const QString TZEPHReportsManager_DM::DeleteBranchRefused =
    QStringLiteral("Le dossier '%s' contient des sous dossiers ou des états standards, il ne peut être supprimé!");
const QString TZEPHReportsManager_DM::DeleteObjectConfirmation =
    QStringLiteral("Confirmez-vous la suppression de l'état '%s'?");
const QString TZEPHReportsManager_DM::CopyPrefix = QStringLiteral("Copie de ");
const QString TZEPHReportsManager_DM::ReplacedMeanwhileMessage =
    QStringLiteral("L'objet '%s' a été remplacé ou supprimé par un autre utilisateur : vos modifications ne peuvent "
                   "pas être enregistrées. Annulez-les, puis rafraîchissez la liste (F5).");

namespace {

using rz::reportcol::Description;
using rz::reportcol::DescriptionLength;
using rz::reportcol::IdLayout;
using rz::reportcol::IdParent;
using rz::reportcol::IdTree;
using rz::reportcol::LayoutField;
using rz::reportcol::Standard;
using rz::reportcol::StylesApplicable;
using rz::reportcol::TypeObjet;
using rz::reportcol::VisibleInMenu;

// A null field counts as 0, so a missing flag reads as false.
bool asFlag(const Field &field)
{
    return !field.isNull() && field.asInteger() != 0;
}

// Code that fills a row itself clears the read-only flags first; SetFieldsReadOnly sets them again
// afterwards.
void setAllWritable(DataSet &ds)
{
    for (int i = 0; i < ds.fieldCount(); ++i)
        ds.field(i).setReadOnly(false);
}

} // namespace

TZEPHReportsManager_DM::TZEPHReportsManager_DM(const rz::RepositorySettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("ZEPHReportsManager_DM"));
    // Nothing is built without a connection: every dataset, query and procedure below runs on it.
    if (!m_settings.Connection)
        throw EZEPHReportsManager::CreateErrorProg(QStringLiteral("Aucune connexion pour le référentiel des états"),
                                                   {});
    rz::Connection &connection = *m_settings.Connection;
    const rz::Dialect &dialect = connection.dialect();
    FDbxErrors = std::make_unique<TZEPHDBXErrors>(m_settings.ErrorFullDisplay);
    // One procedure object serves every identifier the module draws, plain or standard.
    m_incId = std::make_unique<rz::StoredProc>(connection, m_settings.IncIDProcName);

    // The table names come from the component: checked against the catalogue
    // and quoted before they reach a statement.
    const QString tree = dialect.quoteTable(connection, m_settings.TreeTableName);
    const QString layouts = dialect.quoteTable(connection, m_settings.LayoutTableName);
    // Kept for the statements this module writes itself; the providers get the table names as set.
    m_quotedLayoutTable = layouts;

    m_treeSource = std::make_unique<rz::QueryRowSource>(connection, QStringLiteral("SELECT * FROM %1").arg(tree));
    m_treeSource->setKeyFields(IdTree);
    m_tree = std::make_unique<DataSet>();
    m_tree->setObjectName(QStringLiteral("cldsReportTree"));
    m_tree->setRowSource(m_treeSource.get());
    m_tree->setIndexFieldNames(Description);

    // The :Id_ReportTree parameter is filled from the current folder through the master link
    // below, so only that folder's objects are loaded.
    m_layoutSource = std::make_unique<rz::QueryRowSource>(
        connection, QStringLiteral("SELECT * FROM %1 WHERE Id_ReportTree = :Id_ReportTree").arg(layouts));
    m_layoutSource->setKeyFields(IdLayout);
    m_layouts = std::make_unique<DataSet>();
    m_layouts->setObjectName(QStringLiteral("cldsReportLayout"));
    m_layouts->setRowSource(m_layoutSource.get());
    m_layouts->setMaster(m_tree.get(), IdTree, IdTree);
    // The (folder, name) index is the one ReplaceObject looks objects up by.
    m_layouts->setIndexFieldNames(QStringLiteral("Id_ReportTree;Description"));
    // A folder is deleted through DeleteTree, which deletes its objects itself.
    m_layouts->setCascadeDeletes(false);

    m_treeProvider = std::make_unique<rz::Provider>(connection, *m_tree, m_settings.TreeTableName);
    // Rows are updated and deleted by their key alone; a row that fails is described through
    // updateError with the row's name.
    m_treeProvider->setUpdateMode(rz::UpdateMode::WhereKeyOnly);
    m_treeProvider->onUpdateError = [this](rz::UpdateError &error) {
        updateError(QStringLiteral("le dossier '%s'"), error);
    };
    m_layoutProvider = std::make_unique<rz::Provider>(connection, *m_layouts, m_settings.LayoutTableName);
    m_layoutProvider->setUpdateMode(rz::UpdateMode::WhereKeyOnly);
    m_layoutProvider->onUpdateError = [this](rz::UpdateError &error) {
        updateError(QStringLiteral("l'objet '%s'"), error);
    };

    // Folders.
    m_tree->beforeInsert = [this](DataSet &) {
        // Checked by every insert hook: code that sets a row's values itself (fixed folders,
        // appendFolder, copies, imports) skips them.
        if (m_insertHooksSuspended)
            return;
        // The parent is taken before the append, because afterwards the new row is current and
        // currentFolderID would no longer name the chosen folder. With no folder current this
        // gives RootFolderID, and the insert is aborted.
        FiMasterKey = currentFolderID();
        if (FiMasterKey == RootFolderID) // nothing is created beside the fixed folders
            throw rz::Abort();
    };
    m_tree->afterInsert = [this](DataSet &ds) {
        if (!m_insertHooksSuspended)
            treeAfterInsert(ds);
    };
    m_tree->beforeDelete = [](DataSet &ds) {
        // A folder whose id is at most StylesFolderID is never deleted.
        if (ds.fieldByName(IdTree).asInteger() <= StylesFolderID)
            throw rz::Abort();
    };
    // Each change is written at once; see afterChange.
    m_tree->afterPost = [this](DataSet &ds) { afterChange(ds, false); };
    m_tree->afterDelete = [this](DataSet &ds) { afterChange(ds, true); };
    // A new folder brings other objects into the detail, so both datasets go through the read-only
    // rule again.
    m_tree->afterScroll = [this](DataSet &ds) {
        SetFieldsReadOnly(ds);
        if (m_layouts->isActive())
            SetFieldsReadOnly(*m_layouts);
    };
    m_tree->afterCancel = [this](DataSet &ds) { SetFieldsReadOnly(ds); };

    // Objects.
    m_layouts->afterInsert = [this](DataSet &ds) {
        if (!m_insertHooksSuspended)
            layoutAfterInsert(ds);
    };
    m_layouts->beforePost = [this](DataSet &ds) {
        // ReplaceObject sets this flag once it has checked the name against its own list: the
        // table still holds the object being replaced, which this query would count.
        if (!m_nameChecked)
            CheckReportObjectExist(ds);
    };
    m_layouts->beforeDelete = [this](DataSet &ds) {
        // Branch deletes and imports delete without a question for each object.
        if (FbNoVerbose)
            return;
        const QString text = rz::Format(DeleteObjectConfirmation, {ds.fieldByName(Description).asString()});
        if (rz::showMessage(rz::MessageIcon::Question, text, rz::MessageButton::Yes | rz::MessageButton::No) !=
            rz::MessageButton::Yes)
            throw rz::Abort();
    };
    m_layouts->afterPost = [this](DataSet &ds) { afterChange(ds, false); };
    m_layouts->afterDelete = [this](DataSet &ds) { afterChange(ds, true); };
    // Also run after a cancel, so a row restored from edit gets its read-only state back; the
    // window hears of the move.
    const auto layoutMoved = [this](DataSet &ds) {
        SetFieldsReadOnly(ds);
        if (OnLayoutScrolled)
            OnLayoutScrolled();
    };
    m_layouts->afterScroll = layoutMoved;
    m_layouts->afterCancel = layoutMoved;

    // Opened last, once every hook above is in place.
    openFolders();
}

TZEPHReportsManager_DM::~TZEPHReportsManager_DM()
{
    // The exchanges go before their lists, the detail before its master.
    FreportsExport.reset();
    FreportsImport.reset();
    if (m_export)
        m_export->beforeClose = nullptr;
    m_export.reset();
    m_import.reset();
    // The providers write through the datasets, so they go before them, and the detail before its
    // master.
    m_layoutProvider.reset();
    m_treeProvider.reset();
    m_layouts.reset();
    m_tree.reset();
}

void TZEPHReportsManager_DM::openFolders()
{
    m_tree->open();
    // An empty folder table gets its three fixed folders before the objects are opened.
    if (m_tree->isEmpty())
        appendFixedFolders();
    m_layouts->open();
    // The field settings need open datasets; the read-only rule then runs on the first folder and
    // its objects.
    setDisplay();
    m_tree->first();
    SetFieldsReadOnly(*m_tree);
    SetFieldsReadOnly(*m_layouts);
}

void TZEPHReportsManager_DM::appendFixedFolders()
{
    struct Fixed
    {
        int id;
        int parent; // -1: none
        const char *name;
    };
    static constexpr Fixed fixed[] = {{RootFolderID, -1, "Root"},
                                      {ReportsFolderID, RootFolderID, "Etats"},
                                      {StylesFolderID, RootFolderID, "Feuilles de styles"}};
    // Hooks off, so treeAfterInsert does not replace the fixed ids and the root check of
    // beforeInsert does not abort. Writes off, so the three posts are written together by the
    // single ApplyUpdates below rather than one by one.
    m_insertHooksSuspended = true;
    m_applySuspended = true;
    const auto restore = qScopeGuard([this] {
        m_insertHooksSuspended = false;
        m_applySuspended = false;
    });
    for (const Fixed &f : fixed) {
        m_tree->append();
        m_tree->fieldByName(IdTree).setAsInteger(f.id);
        if (f.parent >= 0)
            m_tree->fieldByName(IdParent).setAsInteger(f.parent);
        m_tree->fieldByName(Description).setAsString(QString::fromUtf8(f.name));
        m_tree->fieldByName(VisibleInMenu).setAsInteger(1);
        m_tree->fieldByName(Standard).setAsInteger(f.id);
        m_tree->post();
    }
    // ApplyUpdates does not read this flag itself; on failure the exception leaves through the
    // guard, which resets both flags.
    m_applySuspended = false;
    if (!ApplyUpdates(*m_tree))
        throw EZEPHReportsManager(QStringLiteral("Les dossiers des états n'ont pas pu être créés."));
}

void TZEPHReportsManager_DM::setDisplay()
{
    const bool admin = m_settings.AdminMode;
    DataSet &l = *m_layouts;
    l.fieldByName(Description).setRequired(true);
    // Every field writable until the read-only rule runs on a row.
    setAllWritable(l);
    setAllWritable(*m_tree);
    // Keys, layout bytes, long description, type and style flag are kept off the grids.
    for (const QString &name :
         {IdLayout, IdTree, LayoutField, QStringLiteral("DescriptionLongue"), TypeObjet, StylesApplicable})
        l.fieldByName(name).setVisible(false);
    l.fieldByName(VisibleInMenu).setDisplayLabel(QStringLiteral("Menu"));
    l.fieldByName(Standard).setDisplayLabel(QStringLiteral("Std N°"));
    l.fieldByName(Standard).setVisible(admin);
    // FreeFieldTag marks the fields SetFieldsReadOnly leaves writable on a standard row; Standard
    // also carries the tag, but the rule still applies to it by name.
    for (const QString &name : {IdTree, VisibleInMenu, Standard, TypeObjet})
        l.fieldByName(name).setTag(FreeFieldTag);

    DataSet &t = *m_tree;
    t.fieldByName(Description).setRequired(true);
    for (const QString &name : {IdParent, IdTree, VisibleInMenu})
        t.fieldByName(name).setVisible(false);
    t.fieldByName(Standard).setVisible(admin);
    for (const QString &name : {IdParent, VisibleInMenu, Standard})
        t.fieldByName(name).setTag(FreeFieldTag);
}

void TZEPHReportsManager_DM::SetAdminMode(bool on)
{
    // With no change nothing is re-run; with the folders closed only the value is stored.
    if (m_settings.AdminMode == on)
        return;
    m_settings.AdminMode = on;
    if (!m_tree->isActive())
        return;
    m_tree->fieldByName(Standard).setVisible(on);
    m_layouts->fieldByName(Standard).setVisible(on);
    SetFieldsReadOnly(*m_tree);
    SetFieldsReadOnly(*m_layouts);
}

// ---------------------------------------------------------------- the read-only rule

void TZEPHReportsManager_DM::SetFieldsReadOnly(DataSet &ds, bool bForced)
{
    // A row being appended with its values set here (the fixed folders, a
    // copy) is left writable until it is posted.
    if (!ds.isActive() || m_insertHooksSuspended)
        return;
    // Only field 0, the key, decides: outside admin mode, a row whose key is at most
    // LastStandardID is read-only. An empty dataset or a null key (a row being appended) leaves
    // every field writable.
    const bool readOnly =
        !m_settings.AdminMode && !ds.isEmpty() && !ds.field(0).isNull() && ds.field(0).asInteger() <= LastStandardID;
    bool changed = false;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        Field &field = ds.field(i);
        // Tagged fields keep their state, except Standard.
        if (field.tag() == FreeFieldTag && field.fieldName().compare(Standard, Qt::CaseInsensitive) != 0)
            continue;
        if (field.isReadOnly() != readOnly) {
            field.setReadOnly(readOnly);
            changed = true;
        }
    }
    // OnReadOnlyChanged fires only when a flag flipped, or when bForced asks for it after code
    // changed rows itself.
    if ((changed || bForced) && OnReadOnlyChanged)
        OnReadOnlyChanged();
}

// ---------------------------------------------------------------- new rows

int TZEPHReportsManager_DM::newID(const QString &table, DataSet &dataSet)
{
    // FbStdRequired is consumed by the next identifier drawn. It makes the draw use the counter
    // named after the table with "_STD" appended and copies the id into Standard, so a standard
    // object's Standard equals its key.
    const bool standard = FbStdRequired;
    FbStdRequired = false;
    const int id = GetNextID(m_incId.get(), standard ? table + QStringLiteral("_STD") : table);
    // Field 0 is the key of both datasets.
    dataSet.field(0).setAsInteger(id);
    if (standard)
        dataSet.fieldByName(Standard).setAsInteger(id);
    return id;
}

int TZEPHReportsManager_DM::currentFolderID() const
{
    // No open dataset or no current folder reads as RootFolderID, where nothing can be inserted.
    if (!m_tree->isActive() || m_tree->isEmpty())
        return RootFolderID;
    return int(m_tree->fieldByName(IdTree).asInteger());
}

void TZEPHReportsManager_DM::treeAfterInsert(DataSet &ds)
{
    setAllWritable(ds);
    newID(m_settings.TreeTableName, ds);
    // FiMasterKey was taken in beforeInsert, before the append moved to the new row.
    ds.fieldByName(IdParent).setAsInteger(FiMasterKey);
    ds.fieldByName(VisibleInMenu).setAsInteger(1);
    // A row holding only its defaults reads as unmodified.
    ds.setModified(false);
    SetFieldsReadOnly(ds);
}

void TZEPHReportsManager_DM::layoutAfterInsert(DataSet &ds)
{
    setAllWritable(ds);
    // Read before the row changes: the object's folder, which also picks its type (a style sheet
    // in StylesFolderID, a report anywhere else).
    const int folder = currentFolderID();
    newID(m_settings.LayoutTableName, ds);
    ds.fieldByName(IdTree).setAsInteger(folder);
    ds.fieldByName(VisibleInMenu).setAsInteger(1);
    ds.fieldByName(QStringLiteral("VersBD")).setAsString(m_settings.VersBD);
    ds.fieldByName(TypeObjet).setAsInteger(folder == StylesFolderID ? TypeStylesSheet : TypeReport);
    ds.fieldByName(StylesApplicable).setAsInteger(1);
    ds.setModified(false);
    SetFieldsReadOnly(ds);
}

// ---------------------------------------------------------------- saving

void TZEPHReportsManager_DM::afterChange(DataSet &ds, bool deleted)
{
    // Batches (fixed folders, branch delete, import) write themselves later.
    if (m_applySuspended)
        return;
    if (ApplyUpdates(ds))
        return;
    // A failed delete puts the row back in the cache; a failed post leaves its change pending.
    if (deleted) // the row comes back
        ds.cancelUpdates();
}

bool TZEPHReportsManager_DM::ApplyUpdates(DataSet &ds)
{
    // An edit in progress is posted first so it is part of the write.
    ds.checkBrowseMode();
    // Any dataset other than the folders is written through the objects' provider.
    rz::Provider &provider = &ds == m_tree.get() ? *m_treeProvider : *m_layoutProvider;
    rz::ModuleSave save(*m_settings.Connection, *FDbxErrors,
                        QStringLiteral("Impossible d'enregistrer les modifications."));
    // The write succeeds only when no row failed; ModuleSave shows the errors collected through
    // updateError.
    save.write = [&provider](rz::ApplyTransaction &transaction) { return transaction.apply(provider, -1) == 0; };
    save.showsErrors = [] { return true; };
    const bool saved = save.run();
    // The errors have been shown by then, so the list is emptied for the next write; a success
    // marks the menus for rebuilding.
    FDbxErrors->Clear();
    if (saved)
        FbNeedRefreshMenu = true;
    return saved;
}

void TZEPHReportsManager_DM::updateError(const QString &mask, rz::UpdateError &error)
{
    FDbxErrors->BuildStandardUpdateError(error.change, error.error, error.kind, mask, Description);
}

void TZEPHReportsManager_DM::CheckReportObjectExist(DataSet &ReportDataSet, const QString &sDescript)
{
    // The object's own id is excluded, so posting an object under its own unchanged name passes.
    const qint64 ownID = ReportDataSet.fieldByName(IdLayout).asInteger();
    const qint64 type = ReportDataSet.fieldByName(TypeObjet).asInteger();
    // When sDescript is given it is checked instead of the row's name, before that name is set.
    if (!nameTaken(sDescript.isEmpty() ? ReportDataSet.fieldByName(Description).asString() : sDescript, type,
                   ReportDataSet.fieldByName(Standard).asInteger(), ownID))
        return;
    // The object being changed is gone from the table: another user's import
    // replaced it under its name (or it was deleted and its name taken). That
    // is what the user must hear, not that the name is taken.
    if (ReportDataSet.state() == rz::DataSetState::Edit &&
        rz::Query::scalar(*m_settings.Connection,
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id_ReportLayout = ?").arg(m_quotedLayoutTable),
                          {ownID})
                .toLongLong() == 0)
        throw EZEPHReportsManager(ReplacedMeanwhileMessage,
                                  {ReportDataSet.fieldByName(Description).oldValue().toString()});
    // Otherwise the name belongs to another existing object of that type and standard number.
    throw EZEPHReportsManager(type == TypeStylesSheet ? DuplicateStylesMessage : DuplicateReportMessage);
}

bool TZEPHReportsManager_DM::nameTaken(const QString &name, qint64 type, qint64 standard, qint64 ownID)
{
    rz::Connection &connection = *m_settings.Connection;
    const rz::Dialect &dialect = connection.dialect();
    // A name is unique, ignoring case, across every folder for one type and standard number, and a
    // null Standard counts as 0. So a non-standard report "Bilan" clashes with a report "BILAN" in
    // any other folder, but not with a style sheet or a standard report of that name.
    rz::Query query(connection, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND TypeObjet = :TypeObjet "
                                               "AND COALESCE(Standard, 0) = :Standard AND Id_ReportLayout <> :Id")
                                    .arg(m_quotedLayoutTable,
                                         dialect.equalsIgnoreCase(Description, QStringLiteral(":Description"))));
    query.bind(QStringLiteral("Description"), name);
    query.bind(QStringLiteral("TypeObjet"), type);
    query.bind(QStringLiteral("Standard"), standard);
    query.bind(QStringLiteral("Id"), ownID);
    query.exec();
    // No row reads as a count of 0.
    const qint64 count = query.next() ? query.integer(0) : 0;
    query.finish();
    return count > 0;
}

// ---------------------------------------------------------------- copy

void TZEPHReportsManager_DM::CreateNewReportAs(const QString &sDescript)
{
    // The window goes to concept mode before the copy is made.
    if (OnEditingView)
        OnEditingView();
    DataSet &l = *m_layouts;
    l.checkBrowseMode();
    // There is nothing to copy, or the current object is a local style sheet, which is never
    // copied.
    if (l.isEmpty() || IsLocalStylesSheet())
        return;

    // The id is drawn here because the insert hooks, which would call newID, are suspended for the
    // copy; FbStdRequired is consumed the same way.
    const bool standard = FbStdRequired;
    FbStdRequired = false;
    const int id = GetNextID(m_incId.get(), standard ? m_settings.LayoutTableName + QStringLiteral("_STD")
                                                     : m_settings.LayoutTableName);
    // Example: a row "Bilan" gives "Copie de Bilan", cut to DescriptionLength characters.
    const QString name =
        sDescript.isEmpty() ? (CopyPrefix + l.fieldByName(Description).asString()).left(DescriptionLength) : sDescript;
    const QStringList copied{IdTree,
                             LayoutField,
                             QStringLiteral("DescriptionLongue"),
                             VisibleInMenu,
                             QStringLiteral("Formulaire"),
                             QStringLiteral("FiltreSQL"),
                             QStringLiteral("VersBD"),
                             TypeObjet,
                             StylesApplicable};
    // The values are read before the append, which makes the new empty row current.
    QList<QVariant> values;
    for (const QString &field : copied)
        values << l.fieldByName(field).value();

    m_insertHooksSuspended = true;
    const auto restore = qScopeGuard([this, &l] {
        m_insertHooksSuspended = false;
        // After the post or a failure: hooks back on, and the read-only rule re-run on the current
        // row and announced.
        SetFieldsReadOnly(l, true);
    });
    setAllWritable(l);
    l.append();
    l.fieldByName(IdLayout).setAsInteger(id);
    for (qsizetype i = 0; i < copied.size(); ++i)
        l.fieldByName(copied[i]).setValue(values[i]);
    l.fieldByName(Description).setAsString(name);
    // Standard is never copied from the source; only a pending FbStdRequired sets it.
    if (standard)
        l.fieldByName(Standard).setAsInteger(id);
    // The post runs the name check in beforePost and the immediate write in afterPost.
    l.post();
}

// ---------------------------------------------------------------- deleting a branch

QList<int> TZEPHReportsManager_DM::branchOf(int folderID) const
{
    // Built from every cached folder row, wherever the cursor stands: parent id to child ids. A
    // folder with no parent is nobody's child.
    QHash<int, QList<int>> children;
    const DataSet &t = *m_tree;
    const int idField = t.fieldByName(IdTree).index();
    const int parentField = t.fieldByName(IdParent).index();
    for (int row = 0; row < t.recordCount(); ++row) {
        const QVariant parent = t.valueAt(row, parentField);
        if (parent.isValid())
            children[parent.toInt()].append(t.valueAt(row, idField).toInt());
    }
    QList<int> order;
    // Children before their parent: for folder 5 with child 7, and 7 with child 9, the order is 9,
    // 7, 5, so every folder is deleted before its parent. A folder given as its own parent is
    // skipped.
    const std::function<void(int)> walk = [&](int id) {
        for (int child : children.value(id))
            if (child != id)
                walk(child);
        order.append(id);
    };
    walk(folderID);
    return order;
}

void TZEPHReportsManager_DM::CheckBranch(int folderID, const QString &chosenName)
{
    // Any standard folder or object in the branch refuses the whole delete, naming the folder the
    // user chose.
    const auto refuse = [&] { throw EZEPHReportsManager(DeleteBranchRefused, {chosenName}); };
    for (int id : branchOf(folderID)) {
        // Locating a folder loads its objects into the detail, which the inner loop walks; the
        // cursors move here, and the caller restores them.
        if (!m_tree->locate(IdTree, id))
            continue;
        if (m_tree->fieldByName(Standard).asInteger() > 0)
            refuse();
        for (m_layouts->first(); !m_layouts->eof(); m_layouts->next())
            if (m_layouts->fieldByName(Standard).asInteger() > 0)
                refuse();
    }
}

void TZEPHReportsManager_DM::restoreCursors(int folderID, int layoutID)
{
    // A row that has gone meanwhile leaves the cursor on the first row.
    if (!m_tree->locate(IdTree, folderID))
        m_tree->first();
    if (!m_layouts->locate(IdLayout, layoutID))
        m_layouts->first();
}

bool TZEPHReportsManager_DM::CheckDeleteTree()
{
    m_tree->checkBrowseMode();
    m_layouts->checkBrowseMode();
    const int folder = currentFolderID();
    const QString name = m_tree->fieldByName(Description).asString();
    if (rz::showMessage(rz::MessageIcon::Question, rz::Format(DeleteBranchConfirmation, {name}),
                        rz::MessageButton::Yes | rz::MessageButton::No) != rz::MessageButton::Yes)
        return false;
    // Admin mode deletes standard folders and objects too, without the walk.
    if (m_settings.AdminMode)
        return true;
    const int layout = m_layouts->isEmpty() ? 0 : int(m_layouts->fieldByName(IdLayout).asInteger());
    // Controls are disabled while CheckBranch walks the datasets; the guard puts the cursors back
    // and re-enables them even when the check throws.
    m_layouts->disableControls();
    m_tree->disableControls();
    const auto restore = qScopeGuard([&] {
        restoreCursors(folder, layout);
        m_tree->enableControls();
        m_layouts->enableControls();
    });
    CheckBranch(folder, name);
    return true;
}

bool TZEPHReportsManager_DM::DeleteTree()
{
    if (!m_tree->isActive() || m_tree->isEmpty())
        return false;
    if (!CheckDeleteTree())
        return false;
    const int folder = currentFolderID();
    // The fixed folders stay even after the user has confirmed.
    if (folder <= StylesFolderID)
        return false;
    const int layout = m_layouts->isEmpty() ? 0 : int(m_layouts->fieldByName(IdLayout).asInteger());

    bool deleted = false;
    {
        m_layouts->disableControls();
        m_tree->disableControls();
        // No write per row and no question per object; the guard resets both flags, restores the
        // cursors and re-enables the controls whatever happens.
        m_applySuspended = true;
        FbNoVerbose = true;
        const auto restore = qScopeGuard([&] {
            m_applySuspended = false;
            FbNoVerbose = false;
            restoreCursors(folder, layout);
            m_tree->enableControls();
            m_layouts->enableControls();
        });
        // The objects of each folder, then the folders from the deepest up,
        // all written in one transaction: a branch is deleted whole or not at all.
        const QList<int> branch = branchOf(folder);
        for (int id : branch) {
            if (!m_tree->locate(IdTree, id))
                continue;
            // Deleting the current object brings the next one up, until the folder's detail is
            // empty.
            while (!m_layouts->isEmpty())
                m_layouts->deleteRecord();
        }
        // Folders go in branch order, the deepest first.
        for (int id : branch)
            if (m_tree->locate(IdTree, id))
                m_tree->deleteRecord();

        // Emptied so its count after the apply tells whether the providers reported anything.
        FDbxErrors->Clear();
        {
            rz::ApplyTransaction transaction(*m_settings.Connection);
            // Objects are written before folders, and the folders only when no object failed.
            if (transaction.apply(*m_layoutProvider) == 0 && transaction.apply(*m_treeProvider) == 0) {
                transaction.commit();
                deleted = true;
            }
        } // not committed: every delete undone in the folder, and pending here
        // The deleted rows come back in both caches.
        if (!deleted) {
            m_tree->cancelUpdates();
            m_layouts->cancelUpdates();
        }
    }
    if (deleted) {
        FbNeedRefreshMenu = true;
    } else {
        // A failure the providers did not describe still gets a message.
        if (FDbxErrors->Count() == 0)
            FDbxErrors->AddError(0, QStringLiteral("Impossible de supprimer la branche."), {});
        FDbxErrors->DisplayErrors();
        FDbxErrors->Clear();
    }
    // Called after success or failure, so the window shows the tree as it now stands.
    if (OnTreeRebuilt)
        OnTreeRebuilt();
    return deleted;
}

// ---------------------------------------------------------------- the current object

bool TZEPHReportsManager_DM::IsLocalStylesSheet() const
{
    const DataSet &l = *m_layouts;
    if (!l.isActive() || l.isEmpty())
        return false;
    // A style sheet whose StylesApplicable is 0 or null; CreateNewReportAs never copies one.
    return !asFlag(l.fieldByName(StylesApplicable)) && l.fieldByName(TypeObjet).asInteger() == TypeStylesSheet;
}

void TZEPHReportsManager_DM::RefreshDataSet()
{
    m_tree->refresh();
    // Folders first, then the current folder's objects.
    m_layouts->refresh();
}

QByteArray TZEPHReportsManager_DM::CurrentLayout() const
{
    if (!m_layouts->isActive() || m_layouts->isEmpty())
        return {};
    return m_layouts->fieldByName(LayoutField).value().toByteArray();
}

QString TZEPHReportsManager_DM::CurrentDescription() const
{
    if (!m_layouts->isActive() || m_layouts->isEmpty())
        return {};
    return m_layouts->fieldByName(Description).asString();
}

void TZEPHReportsManager_DM::SaveLayoutToFile(const QString &FileName)
{
    QFile file(FileName);
    // The layout bytes are written as they are; with no current object the file ends up empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(CurrentLayout()) < 0 || !file.flush())
        throw EZEPHReportsManager(QStringLiteral("Impossible d'écrire le fichier '%s'."), {FileName});
}

void TZEPHReportsManager_DM::LoadLayoutFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZEPHReportsManager(QStringLiteral("Impossible de lire le fichier '%s'."), {FileName});
    const QByteArray content = file.readAll();
    // The row is put in edit only from browse, so an insert or edit in progress keeps its state.
    // Nothing is posted and the row stays in edit for the caller; an empty file gives a null
    // layout.
    if (m_layouts->state() == rz::DataSetState::Browse)
        m_layouts->edit();
    m_layouts->fieldByName(LayoutField).setValue(content.isEmpty() ? QVariant() : QVariant(content));
}

// ---------------------------------------------------------------- exchange packages

DataSet &TZEPHReportsManager_DM::cldsExport()
{
    // Built on first use, as cldsImport is.
    ReportsExport();
    return *m_export;
}

DataSet &TZEPHReportsManager_DM::cldsImport()
{
    ReportsImport();
    return *m_import;
}

TZEPHReportsExchange &TZEPHReportsManager_DM::ReportsExport()
{
    if (!FreportsExport) {
        m_export = std::make_unique<DataSet>();
        m_export->setObjectName(QStringLiteral("cldsExport"));
        FreportsExport = std::make_unique<TZEPHReportsExchange>(*this, *m_export);
        // The exchange creates the list's fields, so they can be set up only after it exists;
        // OwnSql stays off the export grid.
        m_export->fieldByName(TZEPHReportsExchange::OwnSql).setVisible(false);
        // An entry being changed is not dropped with the list.
        m_export->beforeClose = [](DataSet &ds) {
            if (ds.state() != rz::DataSetState::Browse && ds.isModified())
                throw rz::Abort();
        };
    }
    return *FreportsExport;
}

TZEPHReportsExchange &TZEPHReportsManager_DM::ReportsImport()
{
    if (!FreportsImport) {
        m_import = std::make_unique<DataSet>();
        m_import->setObjectName(QStringLiteral("cldsImport"));
        FreportsImport = std::make_unique<TZEPHReportsExchange>(*this, *m_import);
        // The database version stays off the import grid.
        m_import->fieldByName(QStringLiteral("versBD")).setVisible(false);
    }
    return *FreportsImport;
}

int TZEPHReportsManager_DM::appendFolder(int parentID, const QString &name)
{
    DataSet &t = *m_tree;
    t.checkBrowseMode();
    // A plain identifier: folders created here are never standard.
    const int id = GetNextID(m_incId.get(), m_settings.TreeTableName);
    {
        // Hooks off, so the id and parent set here stand and the root check of beforeInsert does
        // not run.
        m_insertHooksSuspended = true;
        const auto restore = qScopeGuard([this] { m_insertHooksSuspended = false; });
        setAllWritable(t);
        t.append();
        t.fieldByName(IdTree).setAsInteger(id);
        t.fieldByName(IdParent).setAsInteger(parentID);
        t.fieldByName(Description).setAsString(name);
        t.fieldByName(VisibleInMenu).setAsInteger(1);
        t.post(); // written at once
    }
    // Forced, so the window hears of the new row even when no flag changed.
    SetFieldsReadOnly(t, true);
    // A failed write leaves the change pending: it is dropped and the caller aborted.
    if (t.changeCount() > 0) { // not written: the errors were shown
        t.cancelUpdates();
        throw rz::Abort();
    }
    return id;
}

// ---------------------------------------------------------------- a run of imports

/// The names of the layout table's objects, read once for a run of imports.
struct TZEPHReportsManager_DM::ObjectNames
{
    // One row of the layout table as read when the run began, kept in step by ReplaceObject;
    // standard is 0 where the column is null.
    struct Object
    {
        qint64 id = -1;
        int folder = 0;
        QString name;
        qint64 type = 0;
        qint64 standard = 0;
    };
    QHash<qint64, Object> byId;
    QMultiHash<QString, qint64> byName; // names compared as the folder's UPPER does

    static QString key(const QString &name) { return name.toUpper(); }
    void add(const Object &o)
    {
        byId.insert(o.id, o);
        byName.insert(key(o.name), o.id);
    }
    void remove(qint64 id)
    {
        const auto found = byId.constFind(id);
        if (found == byId.cend())
            return;
        // Removed through the name the id is filed under, so only that entry of the multi-hash
        // goes.
        byName.remove(key(found->name), id);
        byId.erase(found);
    }
    /// The object of \a folder named \a name, null when none.
    const Object *inFolder(int folder, const QString &name) const
    {
        // Every id sharing the upper-cased name is scanned; the first one in the folder wins.
        for (auto it = byName.constFind(key(name)); it != byName.cend() && it.key() == key(name); ++it) {
            const auto o = byId.constFind(*it);
            if (o != byId.cend() && o->folder == folder)
                return &*o;
        }
        return nullptr;
    }
    /// Another object than \a except of that type and standard number bears \a name.
    bool taken(const QString &name, qint64 type, qint64 standard, qint64 except) const
    {
        // The same rule as nameTaken, applied to the cached rows: every folder counts, and only
        // the type and standard number must match.
        for (auto it = byName.constFind(key(name)); it != byName.cend() && it.key() == key(name); ++it) {
            const auto o = byId.constFind(*it);
            if (o != byId.cend() && o->id != except && o->type == type && o->standard == standard)
                return true;
        }
        return false;
    }
};

TZEPHReportsManager_DM::ImportRun::ImportRun(TZEPHReportsManager_DM &dm) : m_dm(dm)
{
    // A run already open (an import inside a run of imports) reuses its names; only the outermost
    // run reads them and frees them.
    if (dm.m_importNames)
        return;
    auto names = std::make_unique<ObjectNames>();
    rz::Query query(
        *dm.m_settings.Connection,
        QStringLiteral("SELECT Id_ReportLayout, Id_ReportTree, Description, TypeObjet, COALESCE(Standard, 0) "
                       "FROM %1")
            .arg(dm.m_quotedLayoutTable));
    query.exec();
    while (query.next())
        names->add({query.integer(0), int(query.integer(1)), query.text(2), query.integer(3), query.integer(4)});
    query.finish();
    dm.m_importNames = std::move(names);
    m_outermost = true;
}

TZEPHReportsManager_DM::ImportRun::~ImportRun()
{
    // Inner runs leave the names to the outermost one.
    if (m_outermost)
        m_dm.m_importNames.reset();
}

std::pair<qint64, QString> TZEPHReportsManager_DM::objectNamed(int folderID, const QString &name)
{
    rz::Connection &connection = *m_settings.Connection;
    const rz::Dialect &dialect = connection.dialect();
    // The dialect's lock clause keeps the row found locked until the transaction ends; the name is
    // matched ignoring case.
    rz::Query query(connection,
                    QStringLiteral("SELECT Id_ReportLayout, Description FROM %1 WHERE Id_ReportTree = :Folder AND %2%3")
                        .arg(m_quotedLayoutTable, dialect.equalsIgnoreCase(Description, QStringLiteral(":Description")),
                             dialect.forUpdateClause()));
    query.bind(QStringLiteral("Folder"), folderID);
    query.bind(QStringLiteral("Description"), name);
    query.exec();
    // With no object the id is -1; only the first match is returned.
    std::pair<qint64, QString> found{-1, QString()};
    if (query.next())
        found = {query.integer(0), query.text(1)};
    query.finish();
    return found;
}

qint64 TZEPHReportsManager_DM::replacedObject(int folderID, const QString &name)
{
    // Needs an open ImportRun.
    ObjectNames &names = *m_importNames;
    const ObjectNames::Object *read = names.inFolder(folderID, name);
    // The cached names know no object of that name in the folder, so nothing is replaced.
    if (!read)
        return -1;
    // The table must still name it so (locked until the transaction ends): an
    // object another user renamed since the names were read is kept.
    rz::Connection &connection = *m_settings.Connection;
    const QVariant stored = rz::Query::scalar(connection,
                                              QStringLiteral("SELECT Description FROM %1 WHERE Id_ReportLayout = ?%2")
                                                  .arg(m_quotedLayoutTable, connection.dialect().forUpdateClause()),
                                              {read->id});
    // Still named so in the table: that object is the one replaced.
    if (!stored.isNull() && ObjectNames::key(stored.toString()) == ObjectNames::key(name))
        return read->id;
    // Renamed or gone meanwhile: the names are behind the table, which says
    // which object bears the name now (another user's, imported meanwhile).
    ObjectNames::Object renamed = *read;
    // Example: the cache holds object 40 as "Bilan" in folder 3, and another user has renamed it
    // "Bilan 2". Object 40 is filed again under "Bilan 2", and the table says which object of
    // folder 3 bears "Bilan" now, or -1.
    names.remove(read->id);
    if (!stored.isNull()) {
        renamed.name = stored.toString();
        names.add(renamed);
    }
    return objectNamed(folderID, name).first;
}

bool TZEPHReportsManager_DM::ReplaceObject(const ImportedObject &object)
{
    // Opens a run when none is open, so a single import reads the names too.
    const ImportRun run(*this);
    ObjectNames &names = *m_importNames;
    DataSet &l = *m_layouts;
    l.checkBrowseMode();
    const int folder = currentFolderID();
    bool written = false;
    bool cacheBehind = false; // another user changed the folder's objects since they were read here
    qint64 replaced = -1;
    int id = 0;
    {
        // The new identifier, the delete and the new row in one transaction:
        // all or nothing.
        rz::ApplyTransaction transaction(*m_settings.Connection);
        // Looked up inside the transaction, so the rows read with the lock clause stay locked
        // until it commits or rolls back.
        replaced = replacedObject(folder, object.description);
        // Checked before anything changes: a name taken elsewhere loses nothing.
        if (names.taken(object.description, object.type, object.standard, replaced))
            throw EZEPHReportsManager(object.type == TypeStylesSheet ? DuplicateStylesMessage : DuplicateReportMessage);
        // The beforePost check is skipped: its query would still count the object being replaced,
        // whose delete is not yet written.
        m_nameChecked = true;
        const auto checked = qScopeGuard([this] { m_nameChecked = false; });
        // The new object takes a standard identifier when the package's object has a standard
        // number.
        id = GetNextID(m_incId.get(), object.standard != 0 ? m_settings.LayoutTableName + QStringLiteral("_STD")
                                                           : m_settings.LayoutTableName);
        {
            // Hooks off: no id, folder or defaults from layoutAfterInsert, no write per post and
            // no delete question. The delete and the new row are written by the single apply
            // below.
            m_insertHooksSuspended = true;
            m_applySuspended = true;
            FbNoVerbose = true;
            l.disableControls();
            const auto restore = qScopeGuard([this, &l] {
                m_insertHooksSuspended = false;
                m_applySuspended = false;
                FbNoVerbose = false;
                l.enableControls();
            });
            try {
                // The objects read here are looked up by their index (folder,
                // name), never walked: a package of thousands of objects into
                // one folder takes each in the same time.
                const QString byName = IdTree + u';' + Description;
                const auto readAs = [&](const QString &name) {
                    const QVariant read = l.lookup(byName, {folder, name}, IdLayout);
                    return read.isNull() ? qint64(-1) : read.toLongLong();
                };
                if (replaced >= 0) {
                    const QString storedName = names.byId.value(replaced).name;
                    // Deleted through the cache only when the row loaded under its stored name is
                    // that very object. Otherwise the table is changed directly, inside the same
                    // transaction, and the cache no longer matches it.
                    if (!storedName.isEmpty() && readAs(storedName) == replaced) {
                        l.locate(byName, {folder, storedName});
                        l.deleteRecord(); // by its key: the row is locked under that name
                    } else {
                        // An object not read here (another user's).
                        rz::Query::run(
                            *m_settings.Connection,
                            QStringLiteral("DELETE FROM %1 WHERE Id_ReportLayout = ?").arg(m_quotedLayoutTable),
                            {replaced});
                        cacheBehind = true;
                    }
                }
                // An object read here under that name that the table names
                // otherwise now (renamed meanwhile) stays, under its new name.
                const qint64 readUnderName = readAs(object.description);
                // A loaded row still bears the new name but is not the one replaced: it was
                // renamed in the table meanwhile, and the refresh below shows its new name.
                cacheBehind = cacheBehind || (readUnderName >= 0 && readUnderName != replaced);
                setAllWritable(l);
                l.append();
                l.fieldByName(IdLayout).setAsInteger(id);
                l.fieldByName(IdTree).setAsInteger(folder);
                l.fieldByName(LayoutField).setValue(object.layout.isEmpty() ? QVariant() : QVariant(object.layout));
                l.fieldByName(Description).setAsString(object.description);
                l.fieldByName(QStringLiteral("DescriptionLongue")).setAsString(object.longDescription);
                l.fieldByName(VisibleInMenu).setAsInteger(object.visibleInMenu ? 1 : 0);
                // Standard stays null for an object with no standard number.
                if (object.standard != 0)
                    l.fieldByName(Standard).setAsInteger(object.standard);
                l.fieldByName(QStringLiteral("Formulaire")).setAsInteger(object.form);
                l.fieldByName(QStringLiteral("FiltreSQL")).setAsString(object.filter);
                l.fieldByName(QStringLiteral("VersBD")).setAsString(object.version);
                l.fieldByName(TypeObjet).setAsInteger(object.type);
                l.fieldByName(StylesApplicable).setAsInteger(object.stylesApplicable ? 1 : 0);
                l.post();
            } catch (...) {
                // The new row and the pending delete are dropped; the transaction is left
                // uncommitted, so the direct DELETE is undone too.
                l.cancel();
                l.cancelUpdates();
                throw;
            }
        }
        // Emptied so its count after the apply tells whether the provider reported anything.
        FDbxErrors->Clear();
        // One apply writes both the delete and the new row, and the commit happens only when none
        // failed.
        if (transaction.apply(*m_layoutProvider) == 0) {
            transaction.commit();
            written = true;
        }
    }
    // On failure the cached delete and insert are dropped, and the old object is back in view.
    if (!written)
        l.cancelUpdates();
    if (written) {
        FbNeedRefreshMenu = true;
        // The cache follows the table: the replaced id goes out (nothing when it is -1) and the
        // new one comes in.
        names.remove(replaced);
        names.add({id, folder, object.description, object.type, object.standard});
        // The objects as the table now holds them, when others changed them.
        if (cacheBehind)
            l.refresh();
        // The new object is made current, found by its id when the refresh or the append left
        // another row current.
        if (l.isEmpty() || l.fieldByName(IdLayout).asInteger() != id)
            l.locate(IdLayout, id);
    } else {
        // A failure without a provider message still names the object.
        if (FDbxErrors->Count() == 0)
            FDbxErrors->AddError(
                0, rz::Format(QStringLiteral("Impossible d'importer l'objet '%s'."), {object.description}), {});
        FDbxErrors->DisplayErrors();
        FDbxErrors->Clear();
    }
    // Forced so the window hears of the change; it runs before the abort so that a failed import
    // leaves the read-only flags right as well.
    SetFieldsReadOnly(l, true);
    // The errors have been shown, so the failure leaves as a silent abort.
    if (!written)
        throw rz::Abort();
    // Only true is ever returned; a failure leaves by an exception.
    return true;
}
