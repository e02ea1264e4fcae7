/*
 * Holds an in-memory list of repository objects (reports and style sheets) that is moved between
 * the repository and a JSON package file. For export, LoadCurrentFromSource and LoadFromSource
 * read the owner's tree and layout datasets into the list. Entries are keyed by case-folded path
 * and name, so adding the same object again replaces it. ToPackage serialises the list with base64
 * layouts, and SaveToFile writes it atomically. For import, FromPackage validates the whole
 * package before replacing the list. SaveCurrentToSource and SaveToSource then resolve each
 * entry's folder, creating missing folders, pass the entry to the owner's ReplaceObject, and
 * afterwards return the tree to the folder selected before.
 */
#include "reports/repository/ZEPHReportsExchange.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/report/ReportXml.h"
#include "reports/repository/RepositoryColumns.h"
#include "reports/repository/ZEPHReportsManagerDM.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include <functional>

using rz::DataSet;
using DM = TZEPHReportsManager_DM;

const QString TZEPHReportsExchange::PackageFilter = QStringLiteral("Paquets (*.rpe)");
const QString TZEPHReportsExchange::PackageExtension = QStringLiteral("rpe");
// These names are both the list's column names and the JSON keys of each package object, so
// renaming one changes the file format.
const QString TZEPHReportsExchange::Path = QStringLiteral("path");
const QString TZEPHReportsExchange::Layout = QStringLiteral("layout");
const QString TZEPHReportsExchange::ShortDescript = QStringLiteral("shortDescript");
const QString TZEPHReportsExchange::LongDescript = QStringLiteral("longDescript");
const QString TZEPHReportsExchange::VisibleInMenu = QStringLiteral("visibleInMenu");
const QString TZEPHReportsExchange::Standard = QStringLiteral("standard");
const QString TZEPHReportsExchange::Formulaire = QStringLiteral("formulaire");
const QString TZEPHReportsExchange::Filter = QStringLiteral("filter");
const QString TZEPHReportsExchange::VersBD = QStringLiteral("versBD");
const QString TZEPHReportsExchange::TypeObjet = QStringLiteral("typeObjet");
const QString TZEPHReportsExchange::StylesApplicable = QStringLiteral("stylesApplicable");
const QString TZEPHReportsExchange::LTypeObjet = QStringLiteral("lTypeObjet");
const QString TZEPHReportsExchange::OwnSql = QStringLiteral("ownSql");

namespace {

using rz::reportcol::Description;
using rz::reportcol::DescriptionLength;
using rz::reportcol::IdLayout;
using rz::reportcol::IdParent;
using rz::reportcol::IdTree;
namespace col = rz::reportcol;

/// What a package names itself, beside its version.
const QString PackageFormat = QStringLiteral("Riza.PaquetEtats");
// The %s markers are filled in order from the argument list passed with EZEPHReportsManager.
const QString NotAPackage =
    QStringLiteral("Le fichier '%s' n'est pas un paquet d'états de ce programme. Les paquets de l'ancien programme "
                   "ne peuvent pas être lus : exportez de nouveau les états avec ce programme.");
const QString UnknownVersion =
    QStringLiteral("Le paquet '%s' est de la version %s, que ce programme ne sait pas lire (version attendue : %s).");
const QString Damaged = QStringLiteral("Le paquet '%s' est endommagé : l'objet n° %s ne peut être lu.");
const QString Unreadable = QStringLiteral("Le paquet '%s' est endommagé : il ne peut être lu.");
const QString LayoutTooLarge =
    QStringLiteral("Le paquet '%s' ne peut être importé : le dessin de l'objet n° %s « %s » dépasse %s Mo.");
const QString LayoutRefused =
    QStringLiteral("Le paquet '%s' ne peut être importé : l'objet n° %s « %s » est refusé. %s");
const QString ValueTooLong = QStringLiteral("Le paquet '%s' ne peut être importé : l'objet n° %s « %s » a une valeur "
                                            "trop longue pour le champ « %s » (%s caractères au plus).");

/// The largest layout a package brings: far above any report's, and a bound
/// on what one object may weigh on the folder.
constexpr qsizetype MaxLayoutMegabytes = 8;
// That is 8 × 1024 × 1024 = 8,388,608 bytes, checked in checkLayout before any parsing.
constexpr qsizetype MaxLayoutBytes = MaxLayoutMegabytes * 1024 * 1024;

/// One object of a package.
struct Entry
{
    // The fields mirror the list's columns. ownSql is filled only by checkLayout, so entries read
    // back from the list by entryAt carry it empty.
    QString path;
    QByteArray layout;
    QString name;
    QString longDescription;
    bool visible = true;
    qint64 standard = 0;
    qint64 form = 0;
    QString filter;
    QString version;
    qint64 type = 0;
    bool applicable = true;
    /// The SQL the object carries ("Requêtes", "Filtre", both, or empty):
    /// what the import list shows.
    QString ownSql;
};

// A null value gives missing. A bool is taken as is, and any other value counts as true when
// non-zero: 0 gives false, 2 gives true.
bool flagOf(const QVariant &v, bool missing)
{
    if (!v.isValid())
        return missing;
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
}

// A backslash separates path parts, so one inside a folder name becomes a space: "A\B" becomes "A
// B" and stays a single part.
QString folderName(const QString &name)
{
    QString part = name;
    return part.replace(u'\\', u' ');
}

} // namespace

// The list's fields are rebuilt from scratch: the dataset is closed, cleared and reopened, so any
// earlier content is lost.
TZEPHReportsExchange::TZEPHReportsExchange(TZEPHReportsManager_DM &owner, DataSet &list) : FOwner(owner), FDataSet(list)
{
    DataSet &d = FDataSet;
    if (d.isActive())
        d.close();
    d.clearFields();
    // These sizes also bound what an import accepts, because checkLengths compares the package's
    // texts with them.
    d.addField(Path, rz::FieldType::String, 1024).setDisplayLabel(QStringLiteral("Chemin"));
    d.addField(Layout, rz::FieldType::Blob).setVisible(false);
    d.addField(ShortDescript, rz::FieldType::String, DescriptionLength).setDisplayLabel(QStringLiteral("Description"));
    d.addField(LongDescript, rz::FieldType::Memo).setVisible(false);
    d.addField(VisibleInMenu, rz::FieldType::Boolean).setVisible(false);
    d.addField(Standard, rz::FieldType::Integer).setVisible(false);
    d.addField(Formulaire, rz::FieldType::Integer).setVisible(false);
    d.addField(Filter, rz::FieldType::Memo).setVisible(false);
    d.addField(VersBD, rz::FieldType::String, 12).setDisplayLabel(QStringLiteral("Version"));
    d.addField(TypeObjet, rz::FieldType::Integer).setVisible(false);
    d.addField(StylesApplicable, rz::FieldType::Boolean).setVisible(false);
    d.addField(OwnSql, rz::FieldType::String, 20).setDisplayLabel(QStringLiteral("SQL"));
    d.addField(LTypeObjet, rz::FieldType::String, 6, rz::FieldKind::Calculated).setDisplayLabel(QStringLiteral("Type"));
    // The type label is computed from TypeObjet: TypeReport gives "Etat", TypeStylesSheet gives
    // "Styles", and any other value gives "Sans".
    d.onCalcFields = [](DataSet &ds) {
        const qint64 type = ds.fieldByName(TypeObjet).asInteger();
        ds.fieldByName(LTypeObjet)
            .setAsString(type == DM::TypeReport        ? QStringLiteral("Etat")
                         : type == DM::TypeStylesSheet ? QStringLiteral("Styles")
                                                       : QStringLiteral("Sans"));
    };
    d.open();
}

// ---------------------------------------------------------------- the list

bool TZEPHReportsExchange::HasChanges() const
{
    // The list counts as changed while a record is being edited or inserted, or while the change
    // log holds entries. mergeChangeLog after a load or save resets this.
    return FDataSet.state() != rz::DataSetState::Browse || FDataSet.changeCount() > 0;
}

void TZEPHReportsExchange::EmptyDataSet()
{
    // Cancelling first drops any edit in progress. Merging the log afterwards keeps the emptying
    // itself from counting in HasChanges.
    FDataSet.cancel();
    FDataSet.emptyDataSet();
    FDataSet.mergeChangeLog();
}

void TZEPHReportsExchange::Delete()
{
    // Any pending edit is posted first. An empty list is left alone.
    FDataSet.checkBrowseMode();
    if (!FDataSet.isEmpty())
        FDataSet.deleteRecord();
}

namespace {

Entry entryAt(const DataSet &d, int row)
{
    // Values are read by row index, so the list's cursor does not move.
    const auto v = [&d, row](const QString &field) { return d.valueAt(row, d.fieldByName(field).index()); };
    Entry e;
    e.path = v(TZEPHReportsExchange::Path).toString();
    e.layout = v(TZEPHReportsExchange::Layout).toByteArray();
    e.name = v(TZEPHReportsExchange::ShortDescript).toString();
    e.longDescription = v(TZEPHReportsExchange::LongDescript).toString();
    // A missing menu flag counts as visible here, whereas objectAt treats a missing repository
    // flag as hidden.
    e.visible = flagOf(v(TZEPHReportsExchange::VisibleInMenu), true);
    e.standard = v(TZEPHReportsExchange::Standard).toLongLong();
    e.form = v(TZEPHReportsExchange::Formulaire).toLongLong();
    e.filter = v(TZEPHReportsExchange::Filter).toString();
    e.version = v(TZEPHReportsExchange::VersBD).toString();
    e.type = v(TZEPHReportsExchange::TypeObjet).toLongLong();
    e.applicable = flagOf(v(TZEPHReportsExchange::StylesApplicable), true);
    return e;
}

void appendTo(DataSet &d, const Entry &e)
{
    d.append();
    d.fieldByName(TZEPHReportsExchange::Path).setAsString(e.path);
    // An empty layout is stored as null rather than as an empty blob.
    d.fieldByName(TZEPHReportsExchange::Layout).setValue(e.layout.isEmpty() ? QVariant() : QVariant(e.layout));
    d.fieldByName(TZEPHReportsExchange::ShortDescript).setAsString(e.name);
    d.fieldByName(TZEPHReportsExchange::LongDescript).setAsString(e.longDescription);
    d.fieldByName(TZEPHReportsExchange::VisibleInMenu).setAsBoolean(e.visible);
    d.fieldByName(TZEPHReportsExchange::Standard).setAsInteger(e.standard);
    d.fieldByName(TZEPHReportsExchange::Formulaire).setAsInteger(e.form);
    d.fieldByName(TZEPHReportsExchange::Filter).setAsString(e.filter);
    d.fieldByName(TZEPHReportsExchange::VersBD).setAsString(e.version);
    d.fieldByName(TZEPHReportsExchange::TypeObjet).setAsInteger(e.type);
    d.fieldByName(TZEPHReportsExchange::StylesApplicable).setAsBoolean(e.applicable);
    d.fieldByName(TZEPHReportsExchange::OwnSql).setAsString(e.ownSql);
    d.post();
}

/// The object of the layout dataset's row \a row.
Entry objectAt(const DataSet &l, int row, const QString &path)
{
    // Values are read from the repository's columns by row, without moving the layout cursor.
    const auto v = [&l, row](const QString &field) { return l.valueAt(row, l.fieldByName(field).index()); };
    Entry e;
    e.path = path;
    e.layout = v(col::LayoutField).toByteArray();
    e.name = v(col::Description).toString();
    e.longDescription = v(col::LongDescription).toString();
    // A null menu flag in the repository counts as hidden.
    e.visible = flagOf(v(col::VisibleInMenu), false);
    e.standard = v(col::Standard).toLongLong();
    e.form = v(col::Formulaire).toLongLong();
    e.filter = v(col::FiltreSQL).toString();
    e.version = v(col::VersBD).toString();
    e.type = v(col::TypeObjet).toLongLong();
    e.applicable = flagOf(v(col::StylesApplicable), true);
    return e;
}

/// What tells two entries of a list apart: their path and name, whatever their case.
QString entryKey(const QString &path, const QString &name)
{
    // Case folding makes "Ventes" and "VENTES" one key. The NUL separator keeps ("a", "bc") and
    // ("ab", "c") apart.
    return path.toCaseFolded() + QChar(0) + name.toCaseFolded();
}

/// The keys of the list's entries.
QSet<QString> entryKeys(const DataSet &d)
{
    const int pathField = d.fieldByName(TZEPHReportsExchange::Path).index();
    const int nameField = d.fieldByName(TZEPHReportsExchange::ShortDescript).index();
    QSet<QString> keys;
    for (int row = 0; row < d.recordCount(); ++row)
        keys.insert(entryKey(d.valueAt(row, pathField).toString(), d.valueAt(row, nameField).toString()));
    return keys;
}

/// Adds \a e to the list, in place of an entry of the same path and name;
/// \a keys, the keys of the list's entries, are kept up to date. The list is
/// walked only when it holds that key already.
void addEntry(DataSet &d, const Entry &e, QSet<QString> &keys)
{
    // A pending edit is posted before rows are counted or appended.
    d.checkBrowseMode();
    const QString key = entryKey(e.path, e.name);
    // With a new key the entry is appended directly, without walking the list.
    if (!keys.contains(key)) {
        appendTo(d, e);
        keys.insert(key);
        return;
    }
    const int pathField = d.fieldByName(TZEPHReportsExchange::Path).index();
    const int nameField = d.fieldByName(TZEPHReportsExchange::ShortDescript).index();
    // The walk runs backwards so that deleting a row does not shift the rows still to be visited.
    // Every earlier row with the same path and name is removed.
    for (int row = d.recordCount() - 1; row >= 0; --row) {
        if (d.valueAt(row, pathField).toString().compare(e.path, Qt::CaseInsensitive) == 0 &&
            d.valueAt(row, nameField).toString().compare(e.name, Qt::CaseInsensitive) == 0) {
            // setRecNo is 1-based, hence row + 1.
            d.setRecNo(row + 1);
            d.deleteRecord();
        }
    }
    appendTo(d, e);
}

} // namespace

// ---------------------------------------------------------------- export

QString TZEPHReportsExchange::FolderPath(int folderID) const
{
    // The path is built by climbing parent links from folderID and prepending each name, using an
    // id-to-row map built once over the tree.
    const DataSet &t = FOwner.cldsReportTree();
    const int idField = t.fieldByName(IdTree).index();
    const int parentField = t.fieldByName(IdParent).index();
    const int nameField = t.fieldByName(Description).index();
    QHash<int, int> rowOf;
    for (int row = 0; row < t.recordCount(); ++row)
        rowOf.insert(t.valueAt(row, idField).toInt(), row);
    QStringList parts;
    int id = folderID;
    // The walk stops at the top folders (and on a broken chain).
    for (int guard = 0; id > DM::StylesFolderID && guard <= t.recordCount(); ++guard) {
        const auto found = rowOf.constFind(id);
        if (found == rowOf.cend())
            break;
        parts.prepend(folderName(t.valueAt(*found, nameField).toString()));
        const QVariant parent = t.valueAt(*found, parentField);
        id = parent.isValid() ? parent.toInt() : -1;
    }
    // For example, "Ventes" under "Clients" under a top folder gives "\Clients\Ventes"; a top
    // folder itself gives "\".
    return QStringLiteral("\\") + parts.join(u'\\');
}

void TZEPHReportsExchange::LoadCurrentFromSource(bool bBuildPath)
{
    DataSet &l = FOwner.cldsReportLayout();
    l.checkBrowseMode();
    if (l.isEmpty())
        return;
    // Without bBuildPath the path set by a running LoadFromSource walk is used.
    const QString path = bBuildPath ? FolderPath(FOwner.currentFolderID()) : FTreePath;
    QSet<QString> keys = entryKeys(FDataSet);
    // recNo is 1-based while objectAt takes a 0-based row.
    addEntry(FDataSet, objectAt(l, l.recNo() - 1, path), keys);
}

bool TZEPHReportsExchange::inPerimeter(TZEPHReportsExportPerimeter Perimeter) const
{
    // This reads the list's current record: repStd keeps standard > 0, repNotStd keeps 0, and
    // repAll keeps everything.
    const qint64 standard = FDataSet.fieldByName(Standard).asInteger();
    switch (Perimeter) {
    case TZEPHReportsExportPerimeter::repStd:
        return standard > 0;
    case TZEPHReportsExportPerimeter::repNotStd:
        return standard == 0;
    case TZEPHReportsExportPerimeter::repAll:
        break;
    }
    return true;
}

void TZEPHReportsExchange::LoadFromSource(TZEPHReportsExportPerimeter Perimeter)
{
    DataSet &t = FOwner.cldsReportTree();
    DataSet &l = FOwner.cldsReportLayout();
    t.checkBrowseMode();
    l.checkBrowseMode();
    FDataSet.checkBrowseMode();
    const int folder = FOwner.currentFolderID();
    // The current layout is remembered by ID (0 when there is none) so the guard can return to it.
    const int layout = l.isEmpty() ? 0 : int(l.fieldByName(IdLayout).asInteger());

    // The sub-folders of each folder, in name order.
    QHash<int, QList<std::pair<int, QString>>> children;
    const int idField = t.fieldByName(IdTree).index();
    const int parentField = t.fieldByName(IdParent).index();
    const int nameField = t.fieldByName(Description).index();
    for (int row = 0; row < t.recordCount(); ++row) {
        const QVariant parent = t.valueAt(row, parentField);
        const int id = t.valueAt(row, idField).toInt();
        // Rows with a null parent, or whose parent is themselves, are skipped, so a self-parented
        // top row never recurses into itself.
        if (parent.isValid() && parent.toInt() != id)
            children[parent.toInt()].append({id, t.valueAt(row, nameField).toString()});
    }
    const int standardField = l.fieldByName(col::Standard).index();
    const auto fits = [&](int row) {
        const qint64 standard = l.valueAt(row, standardField).toLongLong();
        return Perimeter == TZEPHReportsExportPerimeter::repAll ||
               (Perimeter == TZEPHReportsExportPerimeter::repStd ? standard > 0 : standard == 0);
    };

    // locate moves the tree and layout cursors during the walk, so controls are disabled. The
    // guard restores both positions, falling back to the first record, and re-enables controls in
    // reverse order, even when an exception leaves the walk.
    t.disableControls();
    l.disableControls();
    FDataSet.disableControls();
    const auto restore = qScopeGuard([&] {
        FTreePath.clear();
        if (!t.locate(IdTree, folder))
            t.first();
        if (!l.locate(IdLayout, layout))
            l.first();
        FDataSet.enableControls();
        l.enableControls();
        t.enableControls();
    });
    QSet<QString> keys = entryKeys(FDataSet);
    const std::function<void(int, const QString &)> walk = [&](int id, const QString &path) {
        FTreePath = path;
        // The layout rows read after the folder is located are taken as that folder's objects.
        // Each one inside the perimeter is added under the folder's path.
        if (t.locate(IdTree, id))
            for (int row = 0; row < l.recordCount(); ++row)
                if (fits(row))
                    addEntry(FDataSet, objectAt(l, row, path), keys);
        for (const auto &[child, name] : children.value(id))
            walk(child, child <= DM::StylesFolderID    ? QStringLiteral("\\")
                        : path == QStringLiteral("\\") ? path + folderName(name)
                                                       : path + u'\\' + folderName(name));
    };
    walk(folder, FolderPath(folder));
}

// ---------------------------------------------------------------- import

int TZEPHReportsExchange::ResolvePath(const QString &path)
{
    // A path without a leading backslash is resolved from the currently selected folder.
    return resolvePath(path, FOwner.currentFolderID());
}

int TZEPHReportsExchange::resolvePath(const QString &path, int from)
{
    DataSet &t = FOwner.cldsReportTree();
    t.checkBrowseMode();
    // A leading backslash makes the path absolute from ReportsFolderID. For example,
    // "\Clients\Ventes" goes from ReportsFolderID to Clients to Ventes, and "\" alone returns
    // ReportsFolderID.
    int step = path.startsWith(u'\\') ? DM::ReportsFolderID : from;
    const int idField = t.fieldByName(IdTree).index();
    const int parentField = t.fieldByName(IdParent).index();
    const int nameField = t.fieldByName(Description).index();
    // Blank parts, such as those around doubled or trailing separators, are skipped.
    for (const QString &whole : path.split(u'\\')) {
        if (whole.trimmed().isEmpty())
            continue;
        // A name longer than the column is looked for, and created, cut.
        const QString part = whole.left(DescriptionLength);
        int found = -1;
        for (int row = 0; row < t.recordCount() && found < 0; ++row) {
            const QVariant parent = t.valueAt(row, parentField);
            if (parent.isValid() && parent.toInt() == step &&
                t.valueAt(row, nameField).toString().compare(part, Qt::CaseInsensitive) == 0)
                found = t.valueAt(row, idField).toInt();
        }
        // A part missing under the current step is created with appendFolder, so resolving can add
        // folders to the tree.
        if (found < 0)
            found = FOwner.appendFolder(step, part);
        step = found;
    }
    return step;
}

bool TZEPHReportsExchange::importEntry(bool bCurFolder, int selected)
{
    DataSet &t = FOwner.cldsReportTree();
    DataSet &l = FOwner.cldsReportLayout();
    FDataSet.checkBrowseMode();
    if (FDataSet.isEmpty())
        return false;
    t.checkBrowseMode();
    l.checkBrowseMode();
    const Entry e = entryAt(FDataSet, FDataSet.recNo() - 1);

    // Style sheets always go to StylesFolderID, whatever the path or the selection.
    int target = DM::StylesFolderID;
    if (e.type != DM::TypeStylesSheet) {
        if (bCurFolder) {
            // Reports go neither into the root nor among the style sheets.
            target = selected;
            if (target == DM::RootFolderID || target == DM::StylesFolderID)
                return false;
        } else {
            // A relative package path is resolved from the selected folder.
            target = resolvePath(e.path, selected);
        }
    }
    // False when the target cannot be located. Otherwise ReplaceObject is called with the tree
    // positioned on the target folder, and its result is returned.
    if (!t.locate(IdTree, target))
        return false;

    DM::ImportedObject object;
    object.layout = e.layout;
    object.description = e.name;
    object.longDescription = e.longDescription;
    object.visibleInMenu = e.visible;
    object.standard = e.standard;
    object.form = e.form;
    object.filter = e.filter;
    object.version = e.version;
    object.type = e.type;
    object.stylesApplicable = e.applicable;
    return FOwner.ReplaceObject(object);
}

void TZEPHReportsExchange::returnTo(int folderID)
{
    DataSet &t = FOwner.cldsReportTree();
    // The tree is moved only when it is open and not already on the folder.
    if (t.isActive() && FOwner.currentFolderID() != folderID)
        t.locate(IdTree, folderID);
}

bool TZEPHReportsExchange::SaveCurrentToSource(bool bCurFolder)
{
    const int remembered = FOwner.currentFolderID();
    // The guard returns the tree to the remembered folder even when the import throws.
    const auto restore = qScopeGuard([&] { returnTo(remembered); });
    return importEntry(bCurFolder, remembered);
}

void TZEPHReportsExchange::SaveToSource(TZEPHReportsExportPerimeter Perimeter, bool bCurFolder)
{
    FDataSet.checkBrowseMode();
    // The repository's names read once for the whole package.
    const TZEPHReportsManager_DM::ImportRun run(FOwner);
    // Back to the folder selected once at the end: entries of one folder
    // follow each other, and the folder's objects are read once for them.
    const int remembered = FOwner.currentFolderID();
    const auto restore = qScopeGuard([&] { returnTo(remembered); });
    // Each row is made current because inPerimeter and importEntry read the current record. A
    // false result from importEntry just skips that entry.
    for (int row = 0; row < FDataSet.recordCount(); ++row) {
        FDataSet.setRecNo(row + 1);
        if (inPerimeter(Perimeter))
            importEntry(bCurFolder, remembered);
    }
}

// ---------------------------------------------------------------- the file

QByteArray TZEPHReportsExchange::ToPackage() const
{
    QJsonArray objects;
    for (int row = 0; row < FDataSet.recordCount(); ++row) {
        const Entry e = entryAt(FDataSet, row);
        QJsonObject o;
        o.insert(Path, e.path);
        o.insert(ShortDescript, e.name);
        o.insert(LongDescript, e.longDescription);
        o.insert(VisibleInMenu, e.visible);
        o.insert(Standard, e.standard);
        o.insert(Formulaire, e.form);
        o.insert(Filter, e.filter);
        o.insert(VersBD, e.version);
        o.insert(TypeObjet, e.type);
        o.insert(StylesApplicable, e.applicable);
        // An empty layout is written as JSON null, and the others as base64 in Latin-1. OwnSql is
        // not written; it is recomputed on load.
        o.insert(Layout, e.layout.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(e.layout.toBase64())));
        objects.append(o);
    }
    QJsonObject package;
    package.insert(QStringLiteral("format"), PackageFormat);
    package.insert(QStringLiteral("version"), PackageVersion);
    package.insert(QStringLiteral("objects"), objects);
    // The objects are wrapped with the format name and version that FromPackage checks.
    return QJsonDocument(package).toJson(QJsonDocument::Indented);
}

namespace {

/// Refuses the package's object number \a number when one of its texts does
/// not fit its field of \a list (the fields of the repository's table are no
/// wider): the list is then left as it was, and the message names the field.
void checkLengths(const DataSet &list, const Entry &e, const QString &fileName, qsizetype number)
{
    // Only these three texts are checked against their column sizes.
    const std::pair<const QString &, const QString &> texts[] = {
        {TZEPHReportsExchange::Path, e.path},
        {TZEPHReportsExchange::ShortDescript, e.name},
        {TZEPHReportsExchange::VersBD, e.version},
    };
    for (const auto &[name, text] : texts) {
        const rz::Field &field = list.fieldByName(name);
        // Fields of size 0, which have no length bound, are skipped. For example, a
        // 1,025-character path against the 1,024-character Path column is refused, and the message
        // names the "Chemin" label and 1024.
        if (field.size() > 0 && text.size() > field.size())
            throw EZEPHReportsManager(ValueTooLong, {fileName, QString::number(number), e.name, field.displayLabel(),
                                                     QString::number(field.size())});
    }
}

/// Reads the layout of the package's object number \a number with the
/// layout reader (a style sheet's or a report's): what a package brings is
/// written into the folder only once known to be a layout of this program,
/// of a bounded size. Notes the SQL the object carries.
void checkLayout(Entry &e, const QString &fileName, qsizetype number)
{
    // The size is checked before the layout is parsed, so an oversized layout is never read.
    if (e.layout.size() > MaxLayoutBytes)
        throw EZEPHReportsManager(LayoutTooLarge,
                                  {fileName, QString::number(number), e.name, QString::number(MaxLayoutMegabytes)});
    bool queries = false;
    if (!e.layout.isEmpty()) {
        try {
            // The parsed result is used only to see whether a report has queries. A read error
            // from the reader is reported as LayoutRefused with the reader's own message.
            if (e.type == DM::TypeStylesSheet)
                rz::report::readStyleSheet(e.layout);
            else
                queries = !rz::report::readReport(e.layout).queries.isEmpty();
        } catch (const rz::Exception &refused) {
            throw EZEPHReportsManager(LayoutRefused, {fileName, QString::number(number), e.name, refused.message()});
        }
    }
    const bool filter = !e.filter.trimmed().isEmpty();
    // A filter that is blank after trimming counts as none. Queries plus a filter give "Requêtes,
    // filtre", and neither gives an empty string.
    e.ownSql = queries && filter ? QStringLiteral("Requêtes, filtre")
               : queries         ? QStringLiteral("Requêtes")
               : filter          ? QStringLiteral("Filtre")
                                 : QString();
}

} // namespace

void TZEPHReportsExchange::FromPackage(const QByteArray &bytes, const QString &fileName)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject package = document.object();
    // A document that cannot be read whole is a damaged package (too deep,
    // cut short) when it opens as ours does; anything else is not one.
    if (error.error != QJsonParseError::NoError && bytes.trimmed().startsWith('{'))
        throw EZEPHReportsManager(Unreadable, {fileName});
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        package.value(QStringLiteral("format")).toString() != PackageFormat)
        throw EZEPHReportsManager(NotAPackage, {fileName});
    const QJsonValue version = package.value(QStringLiteral("version"));
    // The version must be a JSON number equal to PackageVersion. A non-integer such as 1.5 makes
    // toInt return -1 and is refused, and the message shows the number as found.
    if (!version.isDouble() || version.toInt(-1) != PackageVersion)
        throw EZEPHReportsManager(
            UnknownVersion,
            {fileName, version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("inconnue"),
             QString::number(PackageVersion)});
    QList<Entry> entries;
    const QJsonArray objects = package.value(QStringLiteral("objects")).toArray();
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QJsonObject o = objects.at(i).toObject();
        Entry e;
        // A missing path defaults to "\", so on import the object resolves to ReportsFolderID.
        e.path = o.value(Path).toString(QStringLiteral("\\"));
        e.name = o.value(ShortDescript).toString();
        e.longDescription = o.value(LongDescript).toString();
        // Missing flags default to true, as in entryAt.
        e.visible = o.value(VisibleInMenu).toBool(true);
        e.standard = o.value(Standard).toInteger();
        e.form = o.value(Formulaire).toInteger();
        e.filter = o.value(Filter).toString();
        e.version = o.value(VersBD).toString();
        e.type = o.value(TypeObjet).toInteger();
        e.applicable = o.value(StylesApplicable).toBool(true);
        const QJsonValue layout = o.value(Layout);
        // Base64 is decoded strictly, so a bad character marks the object as damaged. A null or
        // absent layout means none, and any other JSON type is refused.
        if (layout.isString()) {
            auto decoded =
                QByteArray::fromBase64Encoding(layout.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw EZEPHReportsManager(Damaged, {fileName, QString::number(i + 1)});
            e.layout = *decoded;
        } else if (!layout.isNull() && !layout.isUndefined()) {
            throw EZEPHReportsManager(Damaged, {fileName, QString::number(i + 1)});
        }
        // The name must be a JSON string that is not blank; object numbers in messages start at 1.
        if (!o.value(ShortDescript).isString() || e.name.trimmed().isEmpty())
            throw EZEPHReportsManager(Damaged, {fileName, QString::number(i + 1)});
        checkLengths(FDataSet, e, fileName, i + 1);
        checkLayout(e, fileName, i + 1);
        entries << e;
    }
    // The list changes only once the whole package read.
    FDataSet.disableControls();
    const auto enable = qScopeGuard([this] { FDataSet.enableControls(); });
    // Only after every object has passed its checks is the list emptied and refilled, so a refused
    // package leaves it unchanged. Merging the log keeps the freshly loaded list from counting as
    // changes.
    EmptyDataSet();
    for (const Entry &e : std::as_const(entries))
        appendTo(FDataSet, e);
    FDataSet.mergeChangeLog();
    FDataSet.first();
}

void TZEPHReportsExchange::SaveToFile()
{
    FDataSet.checkBrowseMode();
    // The change log is merged only after the write, so an exception here leaves HasChanges true.
    if (rz::writeFileAtomically(FFileName, ToPackage()))
        throw EZEPHReportsManager(QStringLiteral("Impossible d'écrire le fichier '%s'."), {FFileName});
    FDataSet.mergeChangeLog();
}

void TZEPHReportsExchange::LoadFromFile()
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZEPHReportsManager(QStringLiteral("Impossible de lire le fichier '%s'."), {FFileName});
    // The whole file is read and handed to FromPackage, which does all the checking.
    FromPackage(file.readAll(), FFileName);
}
