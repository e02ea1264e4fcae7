/*
 * Reads and writes one export profile as one ini section keyed by the profile code. read builds
 * the profile from the section's keys, and each absent key takes a default. write erases the
 * section, writes every key again and then flushes. Output columns are stored under numbered keys
 * starting at 1, after a FieldsCount key, so read uses that count to know how many columns to look
 * for.
 */
#include "accounting/export/ExportProfile.h"

#include "framework/ProfileStore.h"
#include "framework/ZEPHInifiles.h"

namespace rz {

const QString ExportProfile::DefaultDateSeq = QStringLiteral("JJMMAAAA");

ExportProfile ExportProfile::read(TZEPHIniFile &ini, const QString &code)
{
    ExportProfile p;
    p.name = ini.ReadString(code, QStringLiteral("ProfilName"), QString());
    p.fileName = ini.ReadString(code, QStringLiteral("ImportFileName"), QString());
    p.canceledEcr = ini.ReadBool(code, QStringLiteral("CanceledEcr"), true);
    // The journal identifiers are stored as one comma-joined string. A piece that does not parse
    // as an integer is skipped, so " 3,x,7" gives [3, 7].
    for (const QString &id : ini.ReadString(code, QStringLiteral("SelectJournStr"), QString()).split(u',')) {
        bool ok = false;
        const int value = id.trimmed().toInt(&ok);
        if (ok)
            p.journals << value;
    }
    p.fieldSep = characterOfCode(ini.ReadInteger(code, QStringLiteral("FieldSep"), 9));
    p.frameSep = characterOfCode(ini.ReadInteger(code, QStringLiteral("FrameSep"), 0));
    p.colsOnFirstRow = ini.ReadBool(code, QStringLiteral("ColsOnFirstRow"), false);
    // Only a stored 44 gives a comma. Any other value, including the default 46, gives a dot,
    // which mirrors write storing 44 for ',' and 46 otherwise.
    p.decSep = ini.ReadInteger(code, QStringLiteral("DecSep"), 46) == 44 ? u',' : u'.';
    p.dateSep = characterOfCode(ini.ReadInteger(code, QStringLiteral("DateSep"), 0));
    p.dateSeq = ini.ReadString(code, QStringLiteral("DateSeq"), DefaultDateSeq);
    p.logTrue = ini.ReadString(code, QStringLiteral("LogTrue"), QStringLiteral("O"));
    p.logFalse = ini.ReadString(code, QStringLiteral("LogFalse"), QStringLiteral("N"));
    const int count = ini.ReadInteger(code, QStringLiteral("FieldsCount"), 0);
    // Columns are read from 1 to FieldsCount. A count larger than the columns actually stored
    // yields columns with empty names.
    for (int i = 1; i <= count; ++i) {
        Field f;
        f.name = ini.ReadString(code, profileKey("Field_%1", i), QString());
        // Any type other than "C" makes a view column, and an absent key reads as "S". View
        // columns read equivalence pairs instead of a formula.
        f.calculated = ini.ReadString(code, profileKey("Field_%1_Type", i), QStringLiteral("S")) == QStringLiteral("C");
        if (f.calculated) {
            // Formula lines are keyed Field_i_Expr_j, with j running from 1 to that column's
            // ExprCount.
            const int lines = ini.ReadInteger(code, profileKey("Field_%1_ExprCount", i), 0);
            for (int j = 1; j <= lines; ++j)
                f.expr << ini.ReadString(code, profileKey("Field_%1_Expr_%2", i, j), QString());
        } else {
            readProfilePairs(ini, code, i, f.orgValues, f.destValues, QString());
        }
        p.fields << f;
    }
    return p;
}

void ExportProfile::write(TZEPHIniFile &ini, const QString &code) const
{
    // Erasing first removes keys beyond the new counts. For example, a profile cut from 5 columns
    // to 3 leaves no stale Field_4 or Field_5 keys behind.
    ini.EraseSection(code);
    ini.WriteString(code, QStringLiteral("ProfilName"), name);
    ini.WriteString(code, QStringLiteral("ImportFileName"), fileName);
    ini.WriteBool(code, QStringLiteral("CanceledEcr"), canceledEcr);
    QStringList ids;
    for (int id : journals)
        ids << QString::number(id);
    ini.WriteString(code, QStringLiteral("SelectJournStr"), ids.join(u','));
    ini.WriteInteger(code, QStringLiteral("FieldSep"), characterCode(fieldSep));
    ini.WriteInteger(code, QStringLiteral("FrameSep"), characterCode(frameSep));
    ini.WriteBool(code, QStringLiteral("ColsOnFirstRow"), colsOnFirstRow);
    ini.WriteInteger(code, QStringLiteral("DecSep"), decSep == u',' ? 44 : 46);
    ini.WriteInteger(code, QStringLiteral("DateSep"), characterCode(dateSep));
    ini.WriteString(code, QStringLiteral("DateSeq"), dateSeq);
    ini.WriteString(code, QStringLiteral("LogTrue"), logTrue);
    ini.WriteString(code, QStringLiteral("LogFalse"), logFalse);
    ini.WriteInteger(code, QStringLiteral("FieldsCount"), int(fields.size()));
    // Keys are numbered from 1 to match read, and fields.at(i - 1) maps each key back to the
    // list's 0-based index.
    for (int i = 1; i <= fields.size(); ++i) {
        const Field &f = fields.at(i - 1);
        ini.WriteString(code, profileKey("Field_%1", i), f.name);
        ini.WriteString(code, profileKey("Field_%1_Type", i), f.calculated ? QStringLiteral("C") : QStringLiteral("S"));
        if (f.calculated) {
            ini.WriteInteger(code, profileKey("Field_%1_ExprCount", i), int(f.expr.size()));
            for (int j = 1; j <= f.expr.size(); ++j)
                ini.WriteString(code, profileKey("Field_%1_Expr_%2", i, j), f.expr.at(j - 1));
            // A calculated column writes no pairs, so any equivalences it holds are not saved.
            continue;
        }
        writeProfilePairs(ini, code, i, f.orgValues, f.destValues);
    }
    // Flush runs once, after every key of the section has been written.
    ini.Flush();
}

} // namespace rz
