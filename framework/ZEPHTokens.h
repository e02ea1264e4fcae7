#pragma once

#include "framework/ZEPHException.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringList>

ZEPH_DECLARE_EXCEPTION(EDispatchTokens, EZEPHException);

/// Cuts a string into fields on a separator character, optionally honouring a
/// frame (quote) character around fields, and gives the fields back by index
/// as text, integer, float or boolean; finds and drops fields by value.
///
/// Plain rule (no frame): every separator ends a field, nothing is trimmed.
/// Framed rule: blanks before a field and between a closing frame and the
/// separator are dropped; a doubled frame character inside a frame stays
/// doubled in the field; an unclosed frame runs to the end.
///
/// The fields are computed lazily on the first read after a change.
class TDispatchTokens
{
public:
    /// Raises EDispatchTokens (3) when the frame equals the separator, (4) for a blank frame.
    explicit TDispatchTokens(const QString &sSourceString = QString(), QChar cSepChar = u',',
                             QChar cFrameChar = QChar());

    const QString &SourceString() const { return FsSourceString; }
    void SetSourceString(const QString &value);
    QChar SepChar() const { return FcSepChar; }
    /// Stores the value, then checks the pair (see the constructor).
    void SetSepChar(QChar value);
    /// QChar() means no framing.
    QChar FrameChar() const { return FcFrameChar; }
    void SetFrameChar(QChar value);

    int Count() const;

    /// Field \a iIndex (0-based); outside 0..Count()-1 raises "Index %d hors limite" (1).
    QString getpcToken(int iIndex) const { return getStringToken(iIndex); }
    QString getStringToken(int iIndex) const;
    /// Field \a iIndex (0-based) was opened by the frame character, so that a
    /// doubled frame inside it stands for one; a bare field holds its frame
    /// characters as they are. Outside 0..Count()-1 raises as getStringToken.
    bool isFramedToken(int iIndex) const;
    /// Conversions raise EDispatchTokens (2) on a field that does not convert.
    int getIntegerToken(int iIndex) const;
    /// With the decimal separator of the settings in force.
    double getDoubleToken(int iIndex) const;
    /// True for a non-zero integer.
    bool getBoolToken(int iIndex) const;

    /// Index of the first field from \a iPos on that matches, -1 when none.
    /// Integers match the field's text ("05" does not match 5); floats match the
    /// field's text against the value's shortest text; true matches any non-zero
    /// integer, false only "0".
    int Find(const QString &Value, int iPos, bool bCaseSensitive = true) const;
    int Find(const char *Value, int iPos, bool bCaseSensitive = true) const
    {
        return Find(QString::fromUtf8(Value), iPos, bCaseSensitive);
    }
    int Find(int Value, int iPos) const;
    int Find(bool Value, int iPos) const;
    int Find(double Value, int iPos) const;

    /// Removes the first matching field from \a iPos on and rewrites the source
    /// from the fields after iPos (fields before it are not kept, frames are
    /// not written back). False, source unchanged, when nothing matches.
    bool Drop(const QString &Value, int iPos, bool bCaseSensitive = true);
    bool Drop(const char *Value, int iPos, bool bCaseSensitive = true)
    {
        return Drop(QString::fromUtf8(Value), iPos, bCaseSensitive);
    }
    bool Drop(int Value, int iPos);
    bool Drop(bool Value, int iPos);
    bool Drop(double Value, int iPos);

private:
    const QStringList &tokens() const;
    void compute() const;
    void computeFramed() const;
    void checkChars() const;
    const QString &tokenAt(int iIndex) const;
    template <typename Match> int findIf(int iPos, Match match) const;
    bool dropAt(int iPos, int index);

    QString FsSourceString;
    QChar FcSepChar;
    QChar FcFrameChar;
    mutable QStringList m_tokens;
    mutable QList<bool> m_framed; ///< per field: opened by the frame character
    mutable bool FbNeedCompute = true;
};
