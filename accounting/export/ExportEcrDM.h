#pragma once

#include "framework/DelimitedFile.h"
#include "framework/ZEPHException.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "shell/ColumnKinds.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <optional>
#include <utility>

class TGlobalDataModule;
class TZEPHEval;

namespace rz {
class BatchRun;
struct ExportProfile;
} // namespace rz

ZEPH_DECLARE_EXCEPTION(EExportEcr_DM, EZEPHException);

/// The export of the entries of an independent folder to a delimited text
/// file for another accounting program: the entries selected (journals,
/// dates, cancellations, transfer state), the columns of the entries' view
/// that can be written (jvmEcrFields), the calculated columns
/// (jvmCalcFields, formulas of the expression language over the data set
/// "Ecritures"), the output columns in order, and the run, which writes the
/// file, reads it back into the log and marks exactly the entries written as
/// transferred. A stop or any failure leaves no file and marks nothing.
class TExportEcr_DM
{
public:
    static constexpr const char *ComponentName = "ExportEcr_DM";
    /// The data type of the row that stands for a new calculated column.
    static constexpr int CalcFieldType = 65535;
    static const QString ChampCalcule;  ///< "ChampCalculé"
    static const QString AutresValeurs; ///< "<Autres valeurs>"
    static const QString StoppedLine;   ///< "**TRAITEMENT INTERROMPU PAR L'UTILISATEUR**"
    static const QString NotDoneLine;   ///< "**EXPORTATION NON EFFECTUEE**"
    static const QString NothingLine;   ///< "Il n'y a aucune écriture a  exporter"

    /// Which entries go, by their transfer state.
    enum class TransferState { NotTransferred, Transferred, All };

    /// One column of the entries' view that can be exported (a row of jvmEcrFields).
    struct EcrField
    {
        QString FieldName;
        QString FieldAlias;
        rz::ColumnKind kind = rz::ColumnKind::Text;
        int DataType = 0; ///< CalcFieldType for the "ChampCalculé" row
        bool CheckEqui = false;
        bool Required = false;
        QStringList OrgValues;
        QStringList DestValues;

        bool isCalcEntry() const { return DataType == CalcFieldType; }
        bool hasEquivalences() const { return !OrgValues.isEmpty() && !DestValues.isEmpty(); }
    };

    /// One calculated column (a row of jvmCalcFields).
    struct CalcField
    {
        QString CalcFieldName;
        QString TmpFieldName; ///< the name before the current edit
        QString Formule;
    };

    /// How values are written (page 3 of the wizard).
    struct FileFormat
    {
        QChar fieldSep = u'\t';
        QChar quote; ///< null: none
        bool colsOnFirstRow = false;
        QChar decSep = u'.';
        QString dateSeq = QStringLiteral("JJMMAAAA"); ///< the mask, separators included
        QString logTrue = QStringLiteral("O");
        QString logFalse = QStringLiteral("N");
    };

    /// The entries chosen (page 2 of the wizard).
    struct Selection
    {
        QList<int> journals;
        rz::DateTime dateDeb; ///< null: not given
        rz::DateTime dateFin;
        bool canceled = true;
        TransferState transfered = TransferState::NotTransferred;

        bool operator==(const Selection &) const = default;
    };

    /// The entries selected: the view's columns with their kinds, and the
    /// rows in the order of the journals' labels (French order), then of
    /// the dates.
    struct EcrTable
    {
        QStringList names;
        QList<rz::ColumnKind> kinds;
        QList<QVariantList> rows;
        /// -1 when no column has that name (without case).
        int column(const QString &name) const;
    };

    /// \a globalData: the connected folder (not owned, outlives the module).
    /// Builds the column list from the entries' view.
    explicit TExportEcr_DM(TGlobalDataModule &globalData);
    ~TExportEcr_DM();

    TGlobalDataModule &globalData() const { return m_globalData; }
    QList<EcrField> &jvmEcrFields() { return m_ecrFields; }
    const QList<EcrField> &jvmEcrFields() const { return m_ecrFields; }
    QList<CalcField> &jvmCalcFields() { return m_calcFields; }
    const QList<CalcField> &jvmCalcFields() const { return m_calcFields; }
    /// The output columns in order: aliases of view columns and names of
    /// calculated columns (the list "jvlOutput").
    QStringList &ExportCols() { return m_exportCols; }
    const QStringList &ExportCols() const { return m_exportCols; }

    EcrField *findByName(const QString &fieldName);
    EcrField *findByAlias(const QString &alias);
    CalcField *findCalcField(const QString &name);

    /// The journals of the folder, French order of their labels: id, label.
    QList<std::pair<int, QString>> FillJourList();

    /// The selection; a different one marks the entries as to read again.
    void SetSelection(const Selection &selection);
    const Selection &selection() const { return m_selection; }
    /// The entries were read (or tried) since the selection last changed.
    bool selectionRead() const { return m_selectionRead; }
    /// Reads the entries of the selection. Raises EExportEcr_DM "Aucun
    /// journal n'est séléctionné!", "La date de début est indéterminée!" or
    /// "La date de fin est indéterminée!", in that order.
    void LoadEcrTable();
    const EcrTable &SQLEcrToExp() const { return m_ecrTable; }
    bool ecrTableOpen() const { return m_ecrTableOpen; }

    /// A view column of the profile: its equivalences, its alias put in the
    /// output list. False (nothing done) when the view has no such column.
    bool SetMatchedCol(const QString &fieldName, const QStringList &orgValues, const QStringList &destValues);
    /// A calculated column of the profile, its formula made of \a lines.
    void SetMatchedCalcCol(const QString &name, const QStringList &lines);
    /// Replaces the output columns and the calculated columns by those of
    /// \a profile, and gives each view column it names the profile's
    /// equivalences (view columns it names that the view no longer has are
    /// skipped); the other view columns keep theirs.
    void ApplyProfile(const rz::ExportProfile &profile);
    /// Writes the output columns into \a profile.
    void StoreColumns(rz::ExportProfile &profile) const;

    /// Every required column is among the output columns.
    bool AllRequiredFieldsNotified() const;
    bool CalcFieldsFound() const { return !m_calcFields.isEmpty(); }
    /// A new calculated column "ChampCalculé_%d" with an empty formula,
    /// appended to the output list; its name.
    QString AddCalcField();
    /// Deletes the calculated column \a name, if there is one.
    void DropCalcField(const QString &name);
    /// Renames a calculated column and its output entry; raises
    /// EExportEcr_DM "Le nom de champ n'est pas renseigné!" or "Le nom de
    /// champ '%s' est déja utilisé!".
    void RenameCalcField(const QString &oldName, const QString &newName);
    /// "Retirer": removes output entry \a index and the calculated column
    /// of that name.
    void RemoveOutputCol(int index);

    /// The value of \a field as text, as equivalences compare it.
    static QString ValueText(rz::ColumnKind kind, const QVariant &value);
    /// The text written for \a value of \a field, before quoting: its
    /// replacement when an equivalence (or "<Autres valeurs>") has one, else
    /// by kind: a flag as the true or false text, an amount with two
    /// decimals (halves away from zero) and the chosen separator, a date by
    /// the date sequence (nothing for no date), any other value as its text.
    static QString FormatValue(const EcrField &field, const QVariant &value, const FileFormat &format);
    /// Whether a value of this column is written quoted (texts and memos,
    /// when a quote is chosen).
    static bool isQuoted(const EcrField &field, const FileFormat &format);
    /// For each distinct value of view column \a fieldName among the
    /// entries read, the pair (value as text, text written), except the
    /// values in \a present.
    QList<std::pair<QString, QString>> LoadEquiValues(const QString &fieldName, const QStringList &present,
                                                      const FileFormat &format) const;

    /// Refuses a quote equal to the separator or blank with the tokenizer's
    /// message (EDispatchTokens 3, 4).
    static void CheckFileFormat(const FileFormat &format);
    /// Raises EExportEcr_DM for a blank or invalid output file name.
    static void CheckOutPutFileName(const QString &fileName);

    /// The evaluator of the wizard's formulas: the data set "Ecritures" is
    /// the first entry read (no value before a selection).
    TZEPHEval &ZEPHEval();

    /// The run, written into \a run: the entries formatted, the file
    /// written (only when no entry failed and no stop was asked), read back
    /// into jvmExportFile and shown as a table, then the entries written
    /// marked as transferred. A stop ends it without raising; any other
    /// failure raises after the closing lines. When the export is not done
    /// the file of that name is deleted and no entry is marked.
    void Export(const QString &fileName, rz::BatchRun &run, const FileFormat &format);

    const std::optional<rz::DelimitedTable> &jvmExportFile() const { return m_exportFile; }
    int exportedCount() const { return m_exported; }
    int errorCount() const { return m_errors; }
    bool exportDone() const { return m_done; }
    rz::Currency debitTotal() const { return m_debit; }
    rz::Currency creditTotal() const { return m_credit; }

private:
    class RowSource;
    struct ExportPlan;
    struct EntryLine;
    struct IdRuns;

    void buildEcrFields();
    /// The output columns of a run: each a view column (by alias), a
    /// calculated column with its evaluator over \a plan's entry, or
    /// nothing; and the file's header line.
    void PlanColumns(ExportPlan &plan, const FileFormat &format);
    /// Formats each entry read, in \a run: the lines of the entries that
    /// gave one without error go to \a lines (after the header line when
    /// asked) and their rows to \a written, the others are counted and
    /// logged with their errors. False when stopped.
    bool FormatRows(ExportPlan &plan, const FileFormat &format, rz::BatchRun &run, QStringList &lines,
                    QList<int> &written);
    /// The line of entry \a row through \a plan (its entry set on that row).
    EntryLine FormatEntry(const ExportPlan &plan, int row, const FileFormat &format) const;
    /// Writes \a lines to \a path and reads the file back into
    /// jvmExportFile, a pass of \a run over its rows; false when stopped.
    bool WriteAndReadBack(const QString &path, const QStringList &lines, const FileFormat &format, rz::BatchRun &run);
    /// The file read back as a table in the log, each column on the width of
    /// its longest value; false when stopped.
    bool EchoTable(rz::BatchRun &run);
    /// Marks the entries of \a rows as transferred, at the server's time, in
    /// one transaction, when the folder still holds each of them as it was
    /// read; otherwise lists in \a run those that changed, marks nothing
    /// and raises EExportEcr_DM.
    void MarkExported(const QList<int> &rows, rz::BatchRun &run);
    /// The entries of \a rows that the folder no longer holds as they were
    /// read, as a person finds them ("... : supprimée", "... : modifiée"),
    /// read under the transaction's row locks.
    QStringList ChangedEntries(const QList<int> &rows, const IdRuns &ids) const;
    /// The entry of row \a row as a person finds it: identifier, date,
    /// account and label.
    QString EntryText(int row) const;
    /// The code of the asset of the entry of row \a row; empty when none.
    QString assetCode(int row) const;
    /// The error of an entry without an account, naming its asset.
    QString MissingAccount(int row) const;
    /// Raises EExportEcr_DM naming the assets of the entries read whose
    /// voucher number is still provisional (zero or below).
    void RefuseProvisionalVouchers() const;

    TGlobalDataModule &m_globalData;
    QList<EcrField> m_ecrFields;
    QList<CalcField> m_calcFields;
    QStringList m_exportCols;
    Selection m_selection;
    bool m_selectionRead = false;
    EcrTable m_ecrTable;
    bool m_ecrTableOpen = false;
    std::unique_ptr<RowSource> m_editSource;
    std::unique_ptr<TZEPHEval> m_editEval;
    std::optional<rz::DelimitedTable> m_exportFile;
    int m_exported = 0;
    int m_errors = 0;
    bool m_done = false;
    rz::Currency m_debit, m_credit;
};
