#pragma once

#include <QtCore/QChar>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TZEPHIniFile;

namespace rz {

/// One profile of the export of entries, as "Riza.exp" keeps it (one section
/// per profile code): the file written, the journals and entries chosen, how
/// values are written, and the output columns in order, each a column of the
/// entries' view ("S", with its equivalences) or a calculated column ("C",
/// with its formula). The dates and the transfer state are not kept.
struct ExportProfile
{
    static const QString DefaultDateSeq; ///< "JJMMAAAA"

    /// One output column.
    struct Field
    {
        QString name; ///< the view column's name, or the calculated column's
        bool calculated = false;
        QStringList orgValues;  ///< "S": values...
        QStringList destValues; ///< ...and their replacements
        QStringList expr;       ///< "C": the formula's lines
    };

    QString name;
    QString fileName;
    bool canceledEcr = true;
    QList<int> journals;
    QChar fieldSep = u'\t';
    QChar frameSep;
    bool colsOnFirstRow = false;
    QChar decSep = u'.';
    QChar dateSep;
    QString dateSeq = DefaultDateSeq;
    QString logTrue = QStringLiteral("O");
    QString logFalse = QStringLiteral("N");
    QList<Field> fields;

    /// The section \a code of \a ini; every key absent takes its default
    /// (the profile of the empty code is the defaults).
    static ExportProfile read(TZEPHIniFile &ini, const QString &code);
    /// Replaces the section \a code of \a ini with this profile.
    void write(TZEPHIniFile &ini, const QString &code) const;
};

} // namespace rz
