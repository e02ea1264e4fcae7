#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace rz {
class DataSet;
}
class TZEPHReportsManager_DM;

/// Which objects of a folder's branch an export or an import takes.
enum class TZEPHReportsExportPerimeter {
    repAll,    ///< every object
    repStd,    ///< the standard objects (a standard number above 0)
    repNotStd, ///< the user's objects
};

/// A package of reports and style sheets moving between folders: a list of
/// objects, each with its layout, names, menu and selection settings and
/// the path of the report folder it came from. Built from the repository
/// (export), written to and read from a ".rpe" file, and written into the
/// repository (import), creating the folders its paths name.
///
/// The file is a versioned JSON document, the layouts in base64; a file of
/// another version, or one that is not such a document (a package of the
/// earlier program), is refused with a French message, and so is a package
/// whose layouts the layout reader refuses or that are too large, or whose
/// object holds a value too long for its field; a package refused leaves the
/// list as it was. The import list shows which objects carry SQL of their own
/// (queries in the layout, a selection filter).
class TZEPHReportsExchange
{
public:
    /// Binds \a list (its fields created, opened empty) to the repository
    /// \a owner (its folder and layout datasets).
    TZEPHReportsExchange(TZEPHReportsManager_DM &owner, rz::DataSet &list);

    rz::DataSet &List() const { return FDataSet; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &fileName) { FFileName = fileName; }

    /// Writes the list to FileName (the list is then saved); reads FileName
    /// into the list, replacing it.
    void SaveToFile();
    void LoadFromFile();
    /// The package's bytes, and the list built from them.
    QByteArray ToPackage() const;
    void FromPackage(const QByteArray &bytes, const QString &fileName = {});

    /// Adds the current object of the repository; with \a bBuildPath its path
    /// is its folder's, else the path of the folder being exported. An entry
    /// of the same path and name (whatever its case) is replaced.
    void LoadCurrentFromSource(bool bBuildPath = true);
    /// Adds the objects of the \a Perimeter in the current folder and all the
    /// folders below it.
    void LoadFromSource(TZEPHReportsExportPerimeter Perimeter);
    /// Imports the current entry: a style sheet into "Feuilles de styles";
    /// a report into the current folder (\a bCurFolder; nothing into the
    /// root or the style sheets' folder) or into the folder its path names,
    /// created when missing. An object of the same name in the target folder
    /// is replaced, in one transaction, once the name is known to be free
    /// elsewhere. False when nothing was imported; raises on a name taken.
    bool SaveCurrentToSource(bool bCurFolder);
    /// Imports every entry of the \a Perimeter in list order; stops at the
    /// first that fails, the earlier ones staying imported.
    void SaveToSource(TZEPHReportsExportPerimeter Perimeter, bool bCurFolder);
    /// Empties the list.
    void EmptyDataSet();
    /// Removes the current entry.
    void Delete();
    /// An entry in edit or a change not yet written to a file.
    bool HasChanges() const;

    /// The folder reached by \a path ("\" first: from "Etats", else from the
    /// current folder), each missing folder created, shown in menus, not
    /// standard.
    int ResolvePath(const QString &path);
    /// The path of the folder \a folderID: the names below the top folder,
    /// each after a "\" (a "\" in a name becoming a blank); "\" for a top
    /// folder.
    QString FolderPath(int folderID) const;

    /// The version of the package format written, the only one read.
    static constexpr int PackageVersion = 1;
    static const QString PackageFilter;
    static const QString PackageExtension;

    // The list's fields.
    static const QString Path;
    static const QString Layout;
    static const QString ShortDescript;
    static const QString LongDescript;
    static const QString VisibleInMenu;
    static const QString Standard;
    static const QString Formulaire;
    static const QString Filter;
    static const QString VersBD;
    static const QString TypeObjet;
    static const QString StylesApplicable;
    static const QString LTypeObjet;
    /// Not in the file: the SQL an object carries, read from its layout and
    /// filter as the package is read.
    static const QString OwnSql;

private:
    void appendEntry(const QString &path);
    /// Whether the current entry belongs to \a Perimeter.
    bool inPerimeter(TZEPHReportsExportPerimeter Perimeter) const;
    /// Imports the current entry (\a selected: the folder selected when the
    /// import began), leaving the target folder current.
    bool importEntry(bool bCurFolder, int selected);
    void returnTo(int folderID);
    /// ResolvePath, a relative path starting from \a from.
    int resolvePath(const QString &path, int from);

    TZEPHReportsManager_DM &FOwner;
    rz::DataSet &FDataSet;
    QString FFileName;
    QString FTreePath;
};
