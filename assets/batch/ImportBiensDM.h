#pragma once

#include "assets/batch/BatchAssetModule.h"
#include "framework/DelimitedFile.h"
#include "framework/ZEPHException.h"
#include "shell/ColumnKinds.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <initializer_list>
#include <optional>

class TGlobalDataModule;

namespace rz {
class BatchRun;
class Field;
struct ImportProfile;
} // namespace rz

ZEPH_DECLARE_EXCEPTION(EImportBiens_DM, EZEPHException);

/// The import of assets from a delimited text file: the asset columns that
/// can be fed (jvmMatch), the file read (JvmImportFile), the equivalences
/// that translate file values into stored values, and the run that turns
/// each row of the file into a new or updated asset through the asset
/// module, as if typed in the card. A refused row writes nothing.
class TImportBiens_DM
{
public:
    static constexpr const char *ComponentName = "ImportBiens_DM";
    static const QString Ignorer;        ///< "<Ignorer>"
    static const QString Vide;           ///< "<Vide>"
    static const QString AutresValeurs;  ///< "<Autres valeurs>"
    static const QString NouvelleValeur; ///< "<Nouvelle valeur>"
    static const QString StoppedLine;    ///< "**TRAITEMENT INTERROMPU PAR L'UTILISATEUR**"
    /// The column choices before a file is read.
    static constexpr int UnreadColumns = 128;
    /// The largest file an import reads: the file and the table made of it
    /// are held in memory whole, at about a dozen times the file's size.
    static constexpr qint64 MaxImportFileSize = qint64(128) * 1024 * 1024;

    /// A reference label with its identifier, -1 for a label to create.
    struct RefItem
    {
        QString label;
        int id = -1;
    };

    /// One asset column that can be imported (a row of jvmMatch).
    struct Match
    {
        QString FieldName;
        /// What the column holds, with the unit a file value is read in
        /// ("Durée de vie comptable (mois)"); the name for a column unknown here.
        QString Caption;
        bool inMonths = false;  ///< a life, counted in months
        int ImportFieldNum = 0; ///< 1-based file column, 0 = "<Ignorer>"
        rz::ColumnKind kind = rz::ColumnKind::Text;
        int length = 0; ///< a text's length, 0 when not stated
        bool CheckEqui = false;
        bool Required = false;
        QString RefTable;                 ///< empty: no references
        int groupingType = 0;             ///< 1 to 3 for the groupings (MayAddRef)
        int enumAbove = 0, enumBelow = 0; ///< the enumeration's range (IM_Enums)
        QList<RefItem> RefList;
        QStringList OrgValues;
        QStringList DestValues;

        bool MayAddRef() const { return groupingType > 0; }
        int refIndex(const QString &label) const;
        /// The reference a file value stands for: the label equal to it, else
        /// the first label that ends with it as whole words ("Corporelle":
        /// "Immobilisation corporelle", never "Immobilisation incorporelle");
        /// -1 when none. Case is ignored.
        int matchingRef(const QString &value) const;
    };

    /// \a globalData: the connected folder (not owned, outlives the module).
    /// Builds the match list from the asset table's columns and reads the
    /// reference lists.
    explicit TImportBiens_DM(TGlobalDataModule &globalData);

    QList<Match> &jvmMatch() { return m_match; }
    Match *findMatch(const QString &fieldName);
    /// Every required row has a file column.
    bool AllRequiredFieldsNotified() const;
    /// The rows with equivalences and a file column (page 5's list).
    QList<int> equivalenceRows() const;

    /// Reads \a fileName (trimmed) into the file table: no file, an
    /// unreadable one, or no line empties the table (a run then refuses).
    /// The column choices are rebuilt and the matches beyond the last column
    /// go back to "<Ignorer>". Changes nothing and raises, for a refused
    /// separator or quote EDispatchTokens (3, 4), for a file larger than
    /// maxImportFileSize() (checked before reading) or whose first line
    /// gives no column EImportBiens_DM.
    void LoadImportFile(const QString &fileName, QChar separator, bool header, QChar quote);
    qint64 maxImportFileSize() const { return m_maxFileSize; }
    /// Tests lower it rather than write a file of that size.
    void SetMaxImportFileSize(qint64 bytes) { m_maxFileSize = bytes; }
    /// The file read, when one was (a header-only file has no row).
    const std::optional<rz::DelimitedTable> &JvmImportFile() const { return m_file; }
    const QString &ImportFileName() const { return FImportFileName; }
    /// The column choices: "<Ignorer>", then "%d:(%s)" per column of the
    /// file read, or "%d:" for 1 to 128 before.
    const QStringList &jvmImportFieldNames() const { return m_fieldNames; }
    /// A match row's file column beyond \a highest goes back to "<Ignorer>".
    void CheckjvmMatch(int highest);

    /// Sets the row \a fieldName from a profile: its file column and its
    /// equivalences. A stored value that is no known label is kept as a
    /// label to create for a column that may add references, else dropped.
    void SetMatchedCol(const QString &fieldName, int col, const QStringList &destValues, const QStringList &orgValues);
    /// An asset column and the file column feeding it.
    struct ColumnMatch
    {
        const char *field;
        int col;
    };
    /// SetMatchedCol for each of \a matches, without equivalences.
    void SetMatchedCols(std::initializer_list<ColumnMatch> matches);
    /// Applies the matches of \a profile (rows it does not name keep theirs).
    void ApplyProfile(const rz::ImportProfile &profile);
    /// Writes every match row into \a profile (ignored ones included).
    void StoreMatches(rz::ImportProfile &profile) const;

    /// How the values of a file are read: the wizard's choices.
    struct Reading
    {
        QChar decSep;            ///< the only decimal point accepted
        QSet<QString> trueTexts; ///< the texts read as true, trimmed and upper-cased
        QString dateMask;        ///< fnStrToDateMask's mask
    };

    /// A file value as its column's type reads it.
    struct Typed
    {
        QVariant value;      ///< what the field takes; null clears it
        bool asText = false; ///< the field reads the text as typed in an editor (a column of another kind)
        QString error;       ///< the value is not of the column's type: the field takes nothing
        QString warning;     ///< shown under the row, which is saved all the same
    };

    /// A file value converted for the asset column of its match row.
    struct Cell
    {
        enum class Kind {
            Value,    ///< the field takes typed
            Grouping, ///< a grouping's label, whose identifier the folder gives (found or created)
            Unknown,  ///< a reference not in its list: error names it, the field takes nothing
            Damaged,  ///< a NUL character: error says where, the field is not even looked at
        };
        int match = -1; ///< the match row it feeds
        Kind kind = Kind::Value;
        /// As messages show it: after the equivalences, a reference replaced by its identifier.
        QString value;
        /// After the equivalences (none for "<Vide>"): the label a grouping keeps.
        QString label;
        QString error;
        Typed typed;
    };

    /// File row \a row converted through \a matches: one cell per match fed
    /// by the file, in their order. The code is upper-cased; a column with
    /// equivalences takes the replacement of the value's pair, else of
    /// "<Autres valeurs>", a blank result meaning "<Vide>" (the field
    /// cleared); a reference is found in its list by its label (a grouping's
    /// is left to the folder); the value is then read as its column's type
    /// (a blank amount, date or integer clears the field). Reads neither the
    /// folder nor an asset.
    static QList<Cell> ConvertRow(const QList<Match> &matches, const QStringList &row, const Reading &reading);

    /// The run: each row of the file table becomes a new asset or updates
    /// the asset of its code (unless \a onlyInsert), written into \a run.
    /// \a decSep: the only decimal point accepted; \a trueTexts: the texts
    /// read as true (any case); \a dateMask: fnStrToDateMask's mask. A stop
    /// ends the run with its line and raises nothing; a refused file raises
    /// EImportBiens_DM before any row; any other failure raises after the
    /// closing lines. Rows saved before stay saved. A value holding a NUL
    /// refuses its row; a life under twelve months is saved with a warning
    /// under its row (lives are counted in months). An update is written as
    /// the card writes it: a new value for a field an entry state locks (the
    /// acquisition of an asset bought in a closed year, its date included)
    /// refuses its row, and the save's guards keep the closed years whole.
    void Import(rz::BatchRun &run, bool onlyInsert, QChar decSep, const QStringList &trueTexts,
                const QString &dateMask);

    int importedCount() const { return m_imported; }
    int errorCount() const { return m_errors; }
    /// The rows imported whose asset's entries have a line without an
    /// account, named as the log names a row ("%d: %s - %s").
    const QStringList &withoutAccountRows() const { return m_withoutAccount; }

    /// The asset module of the runs (tests stand in for a save).
    void SetAssetModuleFactory(rz::AssetModuleFactory factory) { m_moduleFactory = std::move(factory); }

private:
    struct RunState;
    struct RowResult;

    void buildMatchList();
    void readRefList(Match &match);
    void FillImportFieldNames();

    /// What a run reads before its rows: the reference lists, the asset
    /// module, the file (refused when it gives no row) and the folder's codes.
    void OpenRun(RunState &state);
    /// One row: converted, applied, and its outcome once its block ends.
    rz::BatchSaves::Outcome ImportRow(RunState &state, rz::BatchRun &run, int index);
    /// Opens the asset of \a found (0: a new one), sets the converted
    /// values and saves it, alone or in the run's block.
    void ApplyRow(RunState &state, int found, const QList<Cell> &cells, RowResult &result);
    /// A field of the asset open for a row, and whether its entry states lock it.
    struct AssetField
    {
        rz::Field *field = nullptr; ///< of the asset module's main dataset; null: no such field
        bool locked = false;
    };
    /// Opens the asset \a found, or a new one; its fields, one per match row.
    QList<AssetField> OpenAsset(TVazor_DM &dm, int found, const QString &code);
    /// Sets each cell into its field; errors and warnings go into \a result.
    void SetValues(TVazor_DM &dm, const QList<AssetField> &fields, const QList<Cell> &cells, const Reading &reading,
                   RowResult &result);
    /// The identifier of a grouping's label, found or created; false when
    /// the folder refused it (the error in \a result).
    bool ResolveGrouping(Cell &cell, const Reading &reading, RowResult &result);
    /// Saves the asset when the row met no error, else cancels it; true when saved.
    bool SaveAsset(RunState &state, int found, RowResult &result);
    /// A row's outcome once its block ended: the codes and the grouping
    /// lists follow what the folder kept, the counts, the row's log lines.
    void EndRow(rz::BatchRun &run, RunState &state, RowResult &result, const QString &undone);
    /// The closing lines: the counts, the assets without accounts named, the stop.
    void WriteClosing(rz::BatchRun &run);

    TGlobalDataModule &m_globalData;
    rz::AssetModuleFactory m_moduleFactory;
    QList<Match> m_match;
    QStringList m_fieldNames;
    std::optional<rz::DelimitedTable> m_file;
    QString FImportFileName;
    qint64 m_maxFileSize = MaxImportFileSize;
    int m_imported = 0;
    int m_errors = 0;
    QStringList m_withoutAccount;
};
