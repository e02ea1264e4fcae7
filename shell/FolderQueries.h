#pragma once

#include "assets/engine/AppConsts.h" // TExeState: a header of constants only
#include "platform/core/DateTime.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace rz {

class Connection;

/// The state of a financial year and of a journal period at a date, as the
/// folder's journal check answers it.
struct JournalCheck
{
    bool JnFound = false;
    TExeState ExEtat = esNotOpen;
    DateTime ExDebut;
    DateTime ExFin;
    DateTime ExPremNonClos;
    TExeState JnPerEtat = esNotOpen;
    DateTime JnPerDebut;
    DateTime JnPerFin;
    DateTime JnPerPremNonClos;
};

/// The company's name ("type name"), postcode and town.
struct CompanyIdentity
{
    QString Nom;
    QString CodePostal;
    QString Ville;
};

/// The small queries that many modules share, on the folder's connection:
/// counts, financial years, journals and their periods, accounts of the
/// accounting, enumerated labels and the company's identity. Each runs and
/// frees its own statement; values are bound. Database errors reach the
/// caller unchanged.
///
/// Does NOT take ownership of the connection.
class FolderQueries
{
public:
    FolderQueries(Connection &connection, bool integrated) : m_connection(connection), m_integrated(integrated) {}

    /// Rows of \a sTableName whose \a sIdFieldName is \a iID. The names are the
    /// program's own: anything but a plain identifier raises a programming error.
    int RecordsCount(const QString &sTableName, const QString &sIdFieldName, int iID) const;
    /// Rows of \a sTableName that meet \a sWhere, a condition written by the
    /// program whose values are bound from \a values ("?" markers), never
    /// spliced into it.
    int RecordsCount(const QString &sTableName, const QString &sWhere, const QVariantList &values = {}) const;
    /// Simple and composite assets (components are not counted).
    int VazorCount() const;
    int CreditsBailsCount() const;
    int ClosedExercicesCount() const;

    /// The first financial year not closed, in start order: its id and bounds;
    /// 0 and today in both bounds when every year is closed or none exists.
    int FirstNotClosedExerciceBounds(DateTime &dBegin, DateTime &dEnd) const;
    /// The financial year holding \a dSearch (of two overlapping years the one
    /// that starts last); 0 and \a dSearch in both bounds when none does.
    int ExerciceBounds(DateTime dSearch, DateTime &dBegin, DateTime &dEnd) const;
    /// The folder's year holding \a DateRef, as IM_spExerciceFound answers
    /// it (FolderCalendar); a null date answers 0, esNotOpen and null dates
    /// without asking.
    int IsExerciceFound(DateTime DateRef, TExeState &ExEtat, DateTime &DebutEx, DateTime &FinEx,
                        DateTime &NextExNotClos) const;
    /// The journal of an entry type and the year and journal period at
    /// \a DateEffet (the accounting's in an integrated folder).
    JournalCheck CheckTypeJourn(int idType, DateTime DateEffet) const;
    /// True in an independent folder; else whether the accounting has the account.
    bool IsKVCptFound(const QString &Cpt) const;
    /// False in an independent folder; else whether the accounting validated
    /// a line posted from the entries of type \a idType of the asset
    /// \a idBien for the reference \a idRefExt (their Id_RefExt; 0 for the
    /// entries of the asset itself, acquisition and disposal).
    bool IsEcrEcrValidated(int idType, int idBien, int idRefExt) const;

    /// The label of an enumerated value; empty when there is none.
    QString EnumLib(int iID) const;
    /// The labels of the range iRacID*100 .. iRacID*100+99, in id order.
    void EnumLibs(int iRacID, QStringList &sList) const;

    /// Read again at every call; empty when there is no company record.
    CompanyIdentity ReadSociete() const;

    /// The row of grouping \a idType (1 to 3) whose label is \a label
    /// (trimmed here): its identifier, or 0 for an empty label. A label the
    /// folder does not hold is inserted, inside the caller's transaction,
    /// with a key from IM_spIncID; \a created then tells it. Another session
    /// inserting the same label at the same time is waited for (PostgreSQL:
    /// its row, not yet committed, holds the unique index on (Id_Type,
    /// Libellé)) and its row reused, rather than the save refused; on SQLite
    /// the folder's write lock already runs the two saves one after the other.
    int GroupingLabelId(int idType, const QString &label, bool &created) const;

private:
    int count(const QString &sql, const QVariantList &values) const;

    Connection &m_connection;
    bool m_integrated;
};

/// The program's state of a year or a period from the folder procedures'
/// code (0 open, 1 closed, 2 not open).
TExeState exeStateOfCode(int code);

} // namespace rz
