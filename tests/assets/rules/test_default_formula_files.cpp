// The default formula files of the rules editor: their names by page,
// command and rule type, and how they are read and written.
#include "assets/rules/DefaultFormulaFiles.h"
#include "platform/core/Exception.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace rz::test {
namespace {

using Use = DefaultFormulaUse;
using Variant = DefaultFormulaVariant;

// One row of the naming table: which formula page, which plan, which rule type and whether the
// file is restored or saved. The expected names show that type 501 builds "Lineaire" and type 502
// builds "Degressif".
struct NameCase
{
    RuleFormula kind;
    Variant variant;
    int idType;
    Use use;
    const char *expected; // empty: no file
};

// Each name joins the page, the type and the plan. For example, DotVO with Fiscal and 501 gives
// "formuleDotVOLineaireFiscal.eva". FiscalMajore on a 502 rule restores the plain Fiscal file and
// has nothing to save.
TEST(DefaultFormulaFileName, FollowsThePageTheCommandAndTheRuleType)
{
    const NameCase cases[] = {
        {RuleFormula::DotVO, Variant::Fiscal, 501, Use::Restore, "formuleDotVOLineaireFiscal.eva"},
        {RuleFormula::DotVO, Variant::Fiscal, 502, Use::Restore, "formuleDotVODegressifFiscal.eva"},
        {RuleFormula::VO, Variant::Comptable, 501, Use::Save, "formuleVoLineaireComptable.eva"},
        {RuleFormula::DotVR, Variant::Comptable, 502, Use::Restore, "formuleDotVRDegressifComptable.eva"},
        {RuleFormula::DotReval, Variant::FiscalMajore, 501, Use::Save, "formuleDotREVALLineaireFiscalMajore.eva"},
        {RuleFormula::DotProv, Variant::Fiscal, 502, Use::Save, "formuleDotPROVDegressifFiscal.eva"},
        // A declining rule restores its tax file for the increased tax plan, and never saves it.
        {RuleFormula::VO, Variant::FiscalMajore, 502, Use::Restore, "formuleVoDegressifFiscal.eva"},
        {RuleFormula::VO, Variant::FiscalMajore, 502, Use::Save, ""},
        // A new rule (503) or any other type has no default file.
        {RuleFormula::DotVO, Variant::Comptable, 503, Use::Restore, ""},
        {RuleFormula::DotVO, Variant::Fiscal, 503, Use::Save, ""},
        {RuleFormula::DotVO, Variant::FiscalMajore, 503, Use::Restore, ""},
        {RuleFormula::VO, Variant::Comptable, 0, Use::Save, ""},
    };
    // QString::fromUtf8 turns an empty expected string into an empty QString, so the no-file cases
    // need fileName to return empty. The streamed text names the failing case.
    for (const NameCase &c : cases)
        EXPECT_EQ(DefaultFormulaFiles::fileName(c.kind, c.variant, c.idType, c.use), QString::fromUtf8(c.expected))
            << c.expected << " type " << c.idType;
}

// Checks fileName against the delivered Scripts tree. Every kind, plan, type and use that yields a
// name must match a file in 6.2/Formules. Empty names are skipped, so type 503 is not checked
// here.
TEST(DefaultFormulaFileName, EveryNameOfALinearOrDecliningRuleIsADeliveredFile)
{
    const QDir delivered(QStringLiteral(RIZA_TEST_SCRIPTS_DIR "/6.2/Formules"));
    // The kinds are walked as integers and cast back, which assumes RuleFormula runs from 0 to
    // RuleFormulaCount - 1.
    for (int kind = 0; kind < RuleFormulaCount; ++kind) {
        for (Variant variant : {Variant::Comptable, Variant::Fiscal, Variant::FiscalMajore}) {
            for (int type : {501, 502}) {
                for (Use use : {Use::Restore, Use::Save}) {
                    const QString name = DefaultFormulaFiles::fileName(RuleFormula(kind), variant, type, use);
                    if (!name.isEmpty()) {
                        EXPECT_TRUE(delivered.exists(name)) << name.toStdString();
                    }
                }
            }
        }
    }
}

// Each test gets a fresh temporary folder. put writes raw bytes, so each test controls the
// encoding on disk. bytesOf reads raw bytes back and returns an empty array if the file cannot be
// opened.
class DefaultFormulaFileIo : public ::testing::Test
{
protected:
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    void put(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        // An ASSERT inside this void helper only leaves put; the test itself carries on after the
        // recorded failure.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray bytesOf(const char *name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// read tries UTF-8 first. The "ansi" bytes hold lone 0xE9 bytes, which are not valid UTF-8, so
// they are read as Windows-1252 and come out as "é". A leading UTF-8 byte-order mark is dropped,
// CRLF is kept as is, and an empty file reads as an empty string.
TEST_F(DefaultFormulaFileIo, ReadsUtf8AndFallsBackToWindows1252)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *text;
    } cases[] = {
        {"utf8.eva", QByteArray("Riza.ValeurHT * 2 // r\xC3\xA9\x65valu\xC3\xA9\r\n"),
         "Riza.ValeurHT * 2 // réevalué\r\n"},
        {"bom.eva", QByteArray("\xEF\xBB\xBFPARTDEC"), "PARTDEC"},
        {"ansi.eva", QByteArray("[Riza.Intitul\xE9] + \"\xE9t\xE9\""), "[Riza.Intitulé] + \"été\""},
        {"empty.eva", QByteArray(), ""},
    };
    for (const auto &c : cases) {
        put(c.name, c.bytes);
        EXPECT_EQ(DefaultFormulaFiles::read(path(c.name)), QString::fromUtf8(c.text)) << c.name;
    }
}

// The Exception message carries the full path of the missing file, not just its name.
TEST_F(DefaultFormulaFileIo, AMissingFileIsNamedInTheMessage)
{
    const QString missing = path("formuleVoLineaireComptable.eva");
    EXPECT_TRUE(throwsWithMessage<Exception>([&] { DefaultFormulaFiles::read(missing); },
                                             QStringLiteral("Impossible d'ouvrir le fichier '%1'").arg(missing)));
}

// The old content is longer than the new formula. The byte comparison therefore shows that the
// file is cut to the new length, and that it is written as plain UTF-8 with no byte-order mark.
// The last check reads the text back.
TEST_F(DefaultFormulaFileIo, WritingReplacesTheFileInUtf8)
{
    put("formuleVoLineaireFiscal.eva", QByteArray("ancienne formule plus longue que la nouvelle"));
    DefaultFormulaFiles::write(path("formuleVoLineaireFiscal.eva"), QStringLiteral("[Riza.ValeurHT] * 0.5 // été"));
    EXPECT_EQ(bytesOf("formuleVoLineaireFiscal.eva"), QStringLiteral("[Riza.ValeurHT] * 0.5 // été").toUtf8());
    EXPECT_EQ(DefaultFormulaFiles::read(path("formuleVoLineaireFiscal.eva")),
              QStringLiteral("[Riza.ValeurHT] * 0.5 // été"));
}

/// Makes a folder read-only for the test's life. The superuser ignores the
/// permissions: its folder is made immutable as well.
class ReadOnlyFolder
{
public:
    // The folder keeps only read and search rights for its owner. Under the superuser, chattr +i
    // must exit with 0 for the lock to count.
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
    }
    // The immutable flag is cleared before the permissions are put back, since an immutable folder
    // refuses permission changes. The temporary folder could not be removed otherwise.
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Copying is forbidden so that only one destructor restores the folder.
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Without the superuser the permissions are enough. With it, the lock holds only if chattr
    // succeeded.
    bool holds() const { return geteuid() != 0 || m_immutable; }

private:
    QString m_path;
    bool m_immutable = false;
};

// A refused write must throw with the target's path, leave the former bytes as they were, and
// leave no other file in the folder. The lock lives in an inner block, so the folder is writable
// again before the checks and before cleanup.
TEST_F(DefaultFormulaFileIo, AFolderThatRefusesTheFileKeepsTheFormerOneWhole)
{
    const QByteArray former("Riza.ValeurHT");
    put("formuleDotVOLineaireComptable.eva", former);
    const QString target = path("formuleDotVOLineaireComptable.eva");
    {
        const ReadOnlyFolder locked(m_dir.path());
        // GTEST_SKIP returns from the test body, and locked's destructor still unlocks the folder.
        if (!locked.holds())
            GTEST_SKIP() << "this file system cannot refuse the superuser a folder";
        EXPECT_TRUE(
            throwsWithMessage<Exception>([&] { DefaultFormulaFiles::write(target, QStringLiteral("VO * TL / 100")); },
                                         QStringLiteral("Impossible d'écrire le fichier '%1'").arg(target)));
    }
    EXPECT_EQ(bytesOf("formuleDotVOLineaireComptable.eva"), former);
    // QDir::Hidden is included so that a dot-named leftover file would also be found.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("formuleDotVOLineaireComptable.eva")})
        << "no temporary file is left behind";
}

} // namespace
} // namespace rz::test
