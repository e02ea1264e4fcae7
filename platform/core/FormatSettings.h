#pragma once

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

/// The number and date conventions every text of the program follows. The
/// program runs with the French settings; tests may switch them for a scope.
struct FormatSettings
{
    QChar decimalSeparator;
    QChar thousandSeparator;
    QChar dateSeparator;
    QChar timeSeparator;
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString timeAMString;
    QString timePMString;
    QString currencyString;
    int currencyFormat = 0; ///< 0 "€1", 1 "1€", 2 "€ 1", 3 "1 €"
    int negCurrFormat = 0;  ///< 0..15 as the system's negative currency formats
    int currencyDecimals = 2;
    QStringList shortMonthNames; ///< 12 names
    QStringList longMonthNames;  ///< 12 names
    QStringList shortDayNames;   ///< 7 names, Sunday first
    QStringList longDayNames;    ///< 7 names, Sunday first

    static const FormatSettings &french();
    /// Plain English conventions with a decimal point, for tests of the locale.
    static const FormatSettings &english();
};

/// The settings in force (French unless a ScopedFormatSettings says otherwise).
const FormatSettings &currentFormatSettings();

/// Replaces the settings in force for its lifetime (tests, exports in a fixed format).
class ScopedFormatSettings
{
public:
    explicit ScopedFormatSettings(const FormatSettings &settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings &) = delete;
    ScopedFormatSettings &operator=(const ScopedFormatSettings &) = delete;

private:
    const FormatSettings *m_previous;
    FormatSettings m_settings;
};

} // namespace rz
