#pragma once

#include "framework/ZEPHInifiles.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace rz {

/// The profiles of the import of assets ("Riza.imp") and of the export of
/// entries ("Riza.exp"): one section of an ini file per profile, named by
/// its code, in the program's folder (given by the wizard).
class ProfileStore
{
public:
    static constexpr const char *ImportFileName = "Riza.imp";
    static constexpr const char *ExportFileName = "Riza.exp";

    /// \a folder: the program's directory; \a fileName: one of the two above.
    ProfileStore(const QString &folder, const QString &fileName);

    /// The profile codes, as the store returns them.
    QStringList codes();
    /// The stored code equal to \a typed without case (trimmed); empty
    /// when none: the store keeps its section names upper-cased, a code
    /// typed in lower case names the same profile.
    QString find(const QString &typed);
    /// The section a profile typed \a typed is saved under: the stored one
    /// of that code in any case, else \a typed (trimmed).
    QString sectionFor(const QString &typed);
    /// Erases the profile typed \a typed, if one is stored.
    void erase(const QString &typed);

    TZEPHIniFile &ini() { return *m_ini; }

private:
    std::unique_ptr<TZEPHIniFile> m_ini;
};

/// A key of a profile's output or match column \a i (and pair \a j when
/// not 0): "Field_%1", "Field_%1_OrgValue_%2"...
QString profileKey(const char *format, int i, int j = 0);
/// The equivalences of column \a i of section \a code: "Field_%d_EquiCount"
/// pairs "Field_%d_OrgValue_%d" / "Field_%d_DestValue_%d", a replacement
/// absent taking \a defaultDest.
void readProfilePairs(TZEPHIniFile &ini, const QString &code, int i, QStringList &orgValues, QStringList &destValues,
                      const QString &defaultDest);
/// Writes them (as many pairs as the shorter list holds; nothing for none).
void writeProfilePairs(TZEPHIniFile &ini, const QString &code, int i, const QStringList &orgValues,
                       const QStringList &destValues);

/// A character kept as its decimal code (0 for none).
int characterCode(QChar c);
QChar characterOfCode(int code);

/// The six date orders of the date-sequence list, the parts joined by
/// \a separator (none when null): "JJ/MM/AAAA", "JJ/MM/AA", "AAAA/MM/JJ",
/// "AA/MM/JJ", "MM/JJ/AAAA", "MM/JJ/AA". The chosen text is the mask given
/// to fnStrToDateMask.
QStringList dateSequences(QChar separator);

} // namespace rz
