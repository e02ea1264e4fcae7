#include "platform/core/FormatSettings.h"

namespace rz {

namespace {

FormatSettings makeFrench()
{
    FormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u' ';
    fs.dateSeparator = u'/';
    fs.timeSeparator = u':';
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = QStringLiteral("dddd d mmmm yyyy");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.currencyString = QStringLiteral("€");
    fs.currencyFormat = 3;
    fs.negCurrFormat = 8;
    fs.currencyDecimals = 2;
    fs.shortMonthNames = {QStringLiteral("janv."), QStringLiteral("févr."), QStringLiteral("mars"),
                          QStringLiteral("avr."),  QStringLiteral("mai"),   QStringLiteral("juin"),
                          QStringLiteral("juil."), QStringLiteral("août"),  QStringLiteral("sept."),
                          QStringLiteral("oct."),  QStringLiteral("nov."),  QStringLiteral("déc.")};
    fs.longMonthNames = {QStringLiteral("janvier"), QStringLiteral("février"),  QStringLiteral("mars"),
                         QStringLiteral("avril"),   QStringLiteral("mai"),      QStringLiteral("juin"),
                         QStringLiteral("juillet"), QStringLiteral("août"),     QStringLiteral("septembre"),
                         QStringLiteral("octobre"), QStringLiteral("novembre"), QStringLiteral("décembre")};
    fs.shortDayNames = {QStringLiteral("dim."), QStringLiteral("lun."), QStringLiteral("mar."), QStringLiteral("mer."),
                        QStringLiteral("jeu."), QStringLiteral("ven."), QStringLiteral("sam.")};
    fs.longDayNames = {QStringLiteral("dimanche"), QStringLiteral("lundi"),    QStringLiteral("mardi"),
                       QStringLiteral("mercredi"), QStringLiteral("jeudi"),    QStringLiteral("vendredi"),
                       QStringLiteral("samedi")};
    return fs;
}

FormatSettings makeEnglish()
{
    FormatSettings fs = makeFrench();
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    fs.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    fs.currencyString = QStringLiteral("$");
    fs.currencyFormat = 0;
    fs.negCurrFormat = 1;
    return fs;
}

const FormatSettings *g_current = nullptr;

} // namespace

const FormatSettings &FormatSettings::french()
{
    static const FormatSettings fs = makeFrench();
    return fs;
}

const FormatSettings &FormatSettings::english()
{
    static const FormatSettings fs = makeEnglish();
    return fs;
}

const FormatSettings &currentFormatSettings() { return g_current ? *g_current : FormatSettings::french(); }

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings &settings)
    : m_previous(g_current), m_settings(settings)
{
    g_current = &m_settings;
}

ScopedFormatSettings::~ScopedFormatSettings() { g_current = m_previous; }

} // namespace rz
