#pragma once

#include <QtCore/QChar>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TZEPHIniFile;

namespace rz {

/// One profile of the import of assets, as "Riza.imp" keeps it (one section
/// per profile code): the file and how it is written, and for each asset
/// column the file column feeding it and its equivalences. Characters are
/// kept as their decimal codes, 0 for none; flags as "1"/"0".
struct ImportProfile
{
    static const QString DefaultDateSeq; ///< "JJMMAAAA"
    static const QString DefaultLogTrue; ///< "O,OUI,VRAI,Y,YES,TRUE,1"

    /// One asset column of the profile.
    struct Field
    {
        QString name;
        int col = 0; ///< 1-based file column, 0 = none
        QStringList orgValues;
        QStringList destValues;
    };

    QString name;
    QString fileName;
    QChar fieldSep = u'\t';
    QChar frameSep;
    QChar decSep = u'.';
    bool skipFirstLine = false;
    bool onlyInsert = true;
    QChar dateSep;
    QString dateSeq = DefaultDateSeq;
    QString logTrue = DefaultLogTrue;
    QList<Field> fields;

    /// The section \a code of \a ini; every key absent takes its default
    /// (the profile of the empty code is the defaults).
    static ImportProfile read(TZEPHIniFile &ini, const QString &code);
    /// Replaces the section \a code of \a ini with this profile.
    void write(TZEPHIniFile &ini, const QString &code) const;
};

} // namespace rz
