/*
 * Reads and writes one import profile as the section of an INI file named by the given code.
 * Characters are stored as integer codes, with the decimal separator written as 44 for a comma and
 * 46 otherwise. Each matched column is stored under keys numbered from 1 to FieldsCount, together
 * with its value pairs.
 */
#include "assets/batch/ImportProfile.h"

#include "framework/ProfileStore.h"
#include "framework/ZEPHInifiles.h"

namespace rz {

const QString ImportProfile::DefaultDateSeq = QStringLiteral("JJMMAAAA");
const QString ImportProfile::DefaultLogTrue = QStringLiteral("O,OUI,VRAI,Y,YES,TRUE,1");

namespace {

const QString Vide = QStringLiteral("<Vide>");

} // namespace

ImportProfile ImportProfile::read(TZEPHIniFile &ini, const QString &code)
{
    ImportProfile p;
    p.name = ini.ReadString(code, QStringLiteral("ProfilName"), QString());
    p.fileName = ini.ReadString(code, QStringLiteral("ImportFileName"), QString());
    // Missing keys give the defaults: field separator code 9, quote and date separator code 0,
    // decimal point, first line read, insert-only on, and the default date sequence and
    // true-words.
    p.fieldSep = characterOfCode(ini.ReadInteger(code, QStringLiteral("FieldSep"), 9));
    p.frameSep = characterOfCode(ini.ReadInteger(code, QStringLiteral("FrameSep"), 0));
    p.decSep = ini.ReadInteger(code, QStringLiteral("DecSep"), 46) == 44 ? u',' : u'.';
    p.skipFirstLine = ini.ReadBool(code, QStringLiteral("SkipFirstLine"), false);
    p.onlyInsert = ini.ReadBool(code, QStringLiteral("OnlyInsert"), true);
    p.dateSep = characterOfCode(ini.ReadInteger(code, QStringLiteral("DateSep"), 0));
    p.dateSeq = ini.ReadString(code, QStringLiteral("DateSeq"), DefaultDateSeq);
    p.logTrue = ini.ReadString(code, QStringLiteral("LogTrue"), DefaultLogTrue);
    // A missing or zero FieldsCount gives an empty field list. Field_1 and Col_1 belong to the
    // first field.
    const int count = ini.ReadInteger(code, QStringLiteral("FieldsCount"), 0);
    for (int i = 1; i <= count; ++i) {
        Field f;
        f.name = ini.ReadString(code, profileKey("Field_%1", i), QString());
        f.col = ini.ReadInteger(code, profileKey("Col_%1", i), 0);
        readProfilePairs(ini, code, i, f.orgValues, f.destValues, Vide);
        p.fields << f;
    }
    return p;
}

void ImportProfile::write(TZEPHIniFile &ini, const QString &code) const
{
    // Erasing the section first means that fields dropped since the last save leave no stale
    // numbered keys behind.
    ini.EraseSection(code);
    ini.WriteString(code, QStringLiteral("ProfilName"), name);
    ini.WriteString(code, QStringLiteral("ImportFileName"), fileName);
    ini.WriteInteger(code, QStringLiteral("FieldSep"), characterCode(fieldSep));
    ini.WriteInteger(code, QStringLiteral("FrameSep"), characterCode(frameSep));
    ini.WriteInteger(code, QStringLiteral("DecSep"), decSep == u',' ? 44 : 46);
    ini.WriteBool(code, QStringLiteral("SkipFirstLine"), skipFirstLine);
    ini.WriteBool(code, QStringLiteral("OnlyInsert"), onlyInsert);
    ini.WriteInteger(code, QStringLiteral("DateSep"), characterCode(dateSep));
    ini.WriteString(code, QStringLiteral("DateSeq"), dateSeq);
    ini.WriteString(code, QStringLiteral("LogTrue"), logTrue);
    ini.WriteInteger(code, QStringLiteral("FieldsCount"), int(fields.size()));
    for (int i = 1; i <= fields.size(); ++i) {
        const Field &f = fields.at(i - 1);
        ini.WriteString(code, profileKey("Field_%1", i), f.name);
        ini.WriteInteger(code, profileKey("Col_%1", i), f.col);
        writeProfilePairs(ini, code, i, f.orgValues, f.destValues);
    }
    ini.Flush();
}

} // namespace rz
