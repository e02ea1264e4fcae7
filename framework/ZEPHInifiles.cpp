#include "framework/ZEPHInifiles.h"

#include "framework/ZEPHUtils.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Windows1252.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

namespace {

QString upperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    return result;
}

/// A line break inside a name or value would cut the line in two and could
/// open a section of its own: it is written as a blank.
QString oneLine(const QString &text)
{
    QString result = text;
    return result.replace(u'\r', u' ').replace(u'\n', u' ');
}

/// Runs \a attempt until it succeeds; once \a thresholdMs have passed since the
/// first attempt, each failure asks the user Abort/Retry. False when given up.
template <typename Attempt> bool retryUntilDone(Attempt attempt, const QString &question, int thresholdMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (attempt())
            return true;
        const qint64 elapsed = timer.elapsed();
        if (elapsed >= thresholdMs) {
            const rz::MessageButton answer =
                rz::showMessage(rz::MessageIcon::Warning, question, rz::MessageButton::Abort | rz::MessageButton::Retry,
                                rz::MessageButton::Abort);
            if (answer != rz::MessageButton::Retry)
                return false;
        } else {
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(100, thresholdMs - elapsed)));
        }
    }
}

} // namespace

TZEPHIniFile::TZEPHIniFile(const QString &sFileName) : FsFileName(sFileName) {}

TZEPHIniFile::~TZEPHIniFile()
{
    QString error;
    try {
        autoFlush();
    } catch (const rz::Exception &e) {
        error = e.message();
    } catch (...) {
    }
    if (error.isEmpty())
        return;
    // Nothing may leave a destructor: the error still deserves its box.
    try {
        rz::showMessage(rz::MessageIcon::Error, error);
    } catch (...) {
    }
}

void TZEPHIniFile::SetFileName(const QString &value)
{
    if (value == FsFileName)
        return;
    autoFlush();
    FsFileName = value;
    FlstSct.clear();
    FbNeverRead = true;
    FbChanged = false;
}

void TZEPHIniFile::ensureRead()
{
    if (FbNeverRead)
        Refresh();
}

void TZEPHIniFile::autoFlush()
{
    if (!FbNeverRead && FbChanged)
        Flush();
}

void TZEPHIniFile::raiseIoError(int errorCode) const
{
    throw EZEPHIniFile(QStringLiteral("Erreur E/S %d sur le fichier '%s'"), {errorCode, FsFileName}, errorCode);
}

bool TZEPHIniFile::Refresh()
{
    if (FsFileName.isEmpty())
        throw EZEPHIniFile(QStringLiteral("Nom de fichier non renseigné!"), -1);
    if (FbAutoFlush)
        autoFlush();
    FlstSct.clear();
    FbNeverRead = true;
    Content content;
    int errorCode = 0;
    if (!readFile(content, errorCode))
        raiseIoError(errorCode);
    FlstSct = std::move(content);
    FbNeverRead = false;
    FbChanged = false;
    return true;
}

bool TZEPHIniFile::readFile(Content &content, int &errorCode)
{
    QByteArray bytes;
    bool missing = false;
    const bool done = retryUntilDone(
        [&] {
            const QFileInfo info(FsFileName);
            if (!info.exists()) {
                missing = true; // the file or its folder: an empty content
                return true;
            }
            QFile file(FsFileName);
            if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
                errorCode = info.isDir() ? int(QFileDevice::OpenError) : int(file.error());
                return false;
            }
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError) {
                errorCode = int(file.error());
                return false;
            }
            return true;
        },
        QStringLiteral("Problème d'accès en lecture sur le fichier '") + FsFileName + u'\'', m_retryDelay);
    if (!done)
        return false;
    if (missing)
        return true;

    const QString text = rz::fromWindows1252(bytes);
    TSectionItem *current = nullptr;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        qsizetype last = end;
        // Only control characters and blanks are cut: a value may end in "!".
        while (last > pos && text.at(last - 1).unicode() <= 32)
            --last;
        const QStringView line = QStringView(text).mid(pos, last - pos);
        if (end < text.size() && text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n')
            ++end;
        pos = end + 1;

        if (line.isEmpty())
            continue;
        if (line.front() == u'[') {
            if (line.size() >= 2 && line.back() == u']') {
                content.push_back(TSectionItem{upperAscii(line.mid(1, line.size() - 2).toString()), false, false, {}});
                current = &content.back();
            }
            continue;
        }
        if (!current || line.front() == u'=')
            continue;
        const qsizetype eq = line.indexOf(u'=');
        TIdentItem ident;
        ident.sIdtName = upperAscii((eq < 0 ? line : line.left(eq)).toString());
        if (eq >= 0)
            ident.sIdtValue = line.mid(eq + 1).toString();
        current->LstLines.push_back(std::move(ident));
    }
    return true;
}

bool TZEPHIniFile::writeFile(const Content &content, int &errorCode)
{
    QString text;
    for (const TSectionItem &section : content) {
        QString lines;
        for (const TIdentItem &ident : section.LstLines)
            if (!ident.bIdtErased)
                lines += oneLine(ident.sIdtName) + u'=' + oneLine(ident.sIdtValue) + QStringLiteral("\r\n");
        if (!lines.isEmpty())
            text += u'[' + oneLine(section.sSctName) + QStringLiteral("]\r\n") + lines + QStringLiteral("\r\n");
    }
    const QByteArray bytes = rz::toWindows1252(text);

    // The new text goes to a temporary file renamed over the old one: a crash
    // or an Abort in between leaves the previous file whole.
    return retryUntilDone(
        [&] {
            if (!QDir().mkpath(QFileInfo(FsFileName).absolutePath())) {
                errorCode = int(QFileDevice::OpenError);
                return false;
            }
            if (const auto failed = rz::writeFileAtomically(FsFileName, bytes)) {
                errorCode = int(failed->error);
                return false;
            }
            return true;
        },
        QStringLiteral("Problème d'accès en écriture sur le fichier '") + FsFileName + u'\'', m_retryDelay);
}

bool TZEPHIniFile::Flush()
{
    if (FbNeverRead)
        return true; // nothing was read, so nothing can have changed
    if (FsFileName.isEmpty())
        throw EZEPHIniFile(QStringLiteral("Nom de fichier non renseigné!"), -1);
    FbChanged = false;
    Content fresh;
    int errorCode = 0;
    if (!readFile(fresh, errorCode)) {
        FbChanged = true; // our content stays as it was, to be merged next time
        raiseIoError(errorCode);
    }
    merge(FlstSct, fresh);
    FlstSct = std::move(fresh);
    if (!writeFile(FlstSct, errorCode)) {
        FbChanged = true;
        raiseIoError(errorCode);
    }
    // What is now in the file is the content: drop what was erased, clear the marks.
    std::erase_if(FlstSct, [](TSectionItem &section) {
        std::erase_if(section.LstLines, [](const TIdentItem &ident) { return ident.bIdtErased; });
        for (TIdentItem &ident : section.LstLines)
            ident.bIdtChanged = false;
        section.bSctChanged = false;
        section.bSctErased = false;
        return section.LstLines.empty();
    });
    return true;
}

void TZEPHIniFile::merge(const Content &changes, Content &fresh) const
{
    for (const TSectionItem &section : changes) {
        if (!section.bSctChanged)
            continue;
        if (FbUpdtFullSect || section.bSctErased)
            eraseSection(fresh, section.sSctName);
        for (const TIdentItem &ident : section.LstLines) {
            if (ident.bIdtErased)
                eraseIdent(fresh, section.sSctName, ident.sIdtName);
            else if (ident.bIdtChanged || FbUpdtFullSect)
                writeIdent(fresh, section.sSctName, ident.sIdtName, ident.sIdtValue);
        }
    }
}

// An erased section stays in place with only the idents written since its
// erasure: the next write drops the file's section there and puts these back
// at the same position. Until one is written, it is listed nowhere.
TZEPHIniFile::TSectionItem *TZEPHIniFile::findSection(Content &content, const QString &upperName)
{
    for (TSectionItem &section : content)
        if (section.sSctName == upperName)
            return &section;
    return nullptr;
}

bool TZEPHIniFile::isVisible(const TSectionItem &section)
{
    if (!section.bSctErased)
        return true;
    return std::any_of(section.LstLines.begin(), section.LstLines.end(),
                       [](const TIdentItem &ident) { return !ident.bIdtErased; });
}

TZEPHIniFile::TSectionItem &TZEPHIniFile::section(Content &content, const QString &upperName)
{
    if (TSectionItem *found = findSection(content, upperName))
        return *found;
    content.push_back(TSectionItem{upperName, true, false, {}});
    return content.back();
}

bool TZEPHIniFile::writeIdent(Content &content, const QString &upperSection, const QString &upperIdent,
                              const QString &value)
{
    const bool created = findSection(content, upperSection) == nullptr;
    TSectionItem &sect = section(content, upperSection);
    for (TIdentItem &ident : sect.LstLines) {
        if (ident.sIdtName != upperIdent)
            continue;
        bool marked = false;
        if (ident.sIdtValue != value || ident.bIdtErased) {
            ident.sIdtValue = value;
            ident.bIdtChanged = true;
            marked = true;
        }
        ident.bIdtErased = false;
        if (ident.bIdtChanged)
            sect.bSctChanged = true;
        return marked || created;
    }
    sect.LstLines.push_back(TIdentItem{upperIdent, value, true, false});
    sect.bSctChanged = true;
    return true;
}

bool TZEPHIniFile::eraseSection(Content &content, const QString &upperSection)
{
    TSectionItem *sect = findSection(content, upperSection);
    if (!sect)
        return false;
    sect->LstLines.clear();
    sect->bSctChanged = true;
    sect->bSctErased = true;
    return true;
}

bool TZEPHIniFile::eraseIdent(Content &content, const QString &upperSection, const QString &upperIdent)
{
    TSectionItem *sect = findSection(content, upperSection);
    if (!sect)
        return false;
    for (TIdentItem &ident : sect->LstLines) {
        if (ident.bIdtErased || ident.sIdtName != upperIdent)
            continue;
        ident.bIdtChanged = true;
        ident.bIdtErased = true;
        sect->bSctChanged = true;
        return true;
    }
    return false;
}

QString TZEPHIniFile::ReadString(const QString &sSection, const QString &sIdent, const QString &sDefault)
{
    ensureRead();
    const TSectionItem *sect = findSection(FlstSct, upperAscii(sSection));
    if (!sect)
        return sDefault;
    const QString name = upperAscii(sIdent);
    for (const TIdentItem &ident : sect->LstLines)
        if (!ident.bIdtErased && ident.sIdtName == name)
            return ident.sIdtValue;
    return sDefault;
}

int TZEPHIniFile::ReadInteger(const QString &sSection, const QString &sIdent, int lDefault)
{
    int value = 0;
    return rz::tryStrToInt(ReadString(sSection, sIdent, QString()), value) ? value : lDefault;
}

bool TZEPHIniFile::ReadBool(const QString &sSection, const QString &sIdent, bool bDefault)
{
    return ReadString(sSection, sIdent, bDefault ? QStringLiteral("1") : QStringLiteral("0")).trimmed() != u"0";
}

void TZEPHIniFile::WriteString(const QString &sSection, const QString &sIdent, const QString &sValue)
{
    ensureRead();
    if (writeIdent(FlstSct, upperAscii(sSection), upperAscii(sIdent), sValue))
        FbChanged = true;
}

void TZEPHIniFile::WriteInteger(const QString &sSection, const QString &sIdent, int lValue)
{
    WriteString(sSection, sIdent, QString::number(lValue));
}

void TZEPHIniFile::WriteBool(const QString &sSection, const QString &sIdent, bool bValue)
{
    WriteString(sSection, sIdent, bValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TZEPHIniFile::WriteStringDef(const QString &sSection, const QString &sIdent, const QString &sValue,
                                  const QString &sDefault)
{
    if (sValue == sDefault)
        EraseIdent(sSection, sIdent);
    else
        WriteString(sSection, sIdent, sValue);
}

void TZEPHIniFile::WriteIntegerDef(const QString &sSection, const QString &sIdent, int lValue, int lDefault)
{
    if (lValue == lDefault)
        EraseIdent(sSection, sIdent);
    else
        WriteInteger(sSection, sIdent, lValue);
}

void TZEPHIniFile::WriteBoolDef(const QString &sSection, const QString &sIdent, bool bValue, bool bDefault)
{
    if (bValue == bDefault)
        EraseIdent(sSection, sIdent);
    else
        WriteBool(sSection, sIdent, bValue);
}

void TZEPHIniFile::EraseSection(const QString &sSection)
{
    ensureRead();
    if (eraseSection(FlstSct, upperAscii(sSection)))
        FbChanged = true;
}

void TZEPHIniFile::EraseIdent(const QString &sSection, const QString &sIdent)
{
    ensureRead();
    if (eraseIdent(FlstSct, upperAscii(sSection), upperAscii(sIdent)))
        FbChanged = true;
}

void TZEPHIniFile::CopySection(const QString &sDstName, const QString &sSrcName)
{
    ensureRead();
    const QString dst = upperAscii(sDstName);
    const QString src = upperAscii(sSrcName);
    if (dst == src)
        return;
    const TSectionItem *source = findSection(FlstSct, src);
    if (!source)
        return;
    const std::vector<TIdentItem> idents = source->LstLines; // the writes below may move the sections
    for (const TIdentItem &ident : idents)
        if (!ident.bIdtErased && writeIdent(FlstSct, dst, ident.sIdtName, ident.sIdtValue))
            FbChanged = true;
}

void TZEPHIniFile::RenameSection(const QString &sOldName, const QString &sNewName)
{
    if (upperAscii(sOldName) == upperAscii(sNewName))
        return;
    CopySection(sNewName, sOldName);
    EraseSection(sOldName);
}

void TZEPHIniFile::ReadSectionIdents(const QString &sSection, QStringList &slIdents)
{
    ensureRead();
    slIdents.clear();
    if (const TSectionItem *sect = findSection(FlstSct, upperAscii(sSection)))
        for (const TIdentItem &ident : sect->LstLines)
            if (!ident.bIdtErased)
                slIdents.append(ident.sIdtName);
}

void TZEPHIniFile::ReadSections(QStringList &Strings)
{
    ensureRead();
    Strings.clear();
    for (const TSectionItem &section : FlstSct)
        if (isVisible(section))
            Strings.append(section.sSctName);
}

bool TZEPHIniFile::isSectionExist(const QString &sSection)
{
    ensureRead();
    const TSectionItem *sect = findSection(FlstSct, upperAscii(sSection));
    return sect && isVisible(*sect);
}
