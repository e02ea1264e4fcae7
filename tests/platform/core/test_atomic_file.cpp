// A file written whole or not at all: what a failed or abandoned write
// leaves in the folder.
#include "platform/core/AtomicFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace rz {
namespace {

// Reads the whole file, or gives an empty array when it cannot be opened.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AtomicFile, BytesReplaceTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.txt"));
    // A write returns nothing on success and a failure record otherwise. The second write replaces
    // the first, and the folder listing shows no temporary file left behind.
    ASSERT_FALSE(writeFileAtomically(path, QByteArray("avant")));
    ASSERT_FALSE(writeFileAtomically(path, QByteArray("après")));
    EXPECT_EQ(contentOf(path), QByteArray("après"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("table.txt")});
}

// A write that gives up or throws halfway leaves the previous file whole and
// no temporary file beside it.
TEST(AtomicFile, AnAbandonedWriteKeepsThePreviousFile)
{
    const struct
    {
        const char *name;
        bool throws;
    } cases[] = {{"refused", false}, {"thrown", true}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.txt"));
        ASSERT_FALSE(writeFileAtomically(path, QByteArray("avant")));
        // Writes part of the new content, then either throws or returns false to refuse; both must
        // leave the earlier 'avant' intact.
        const auto halfway = [&c](QFileDevice &file) {
            file.write("moi");
            if (c.throws)
                throw std::runtime_error("arrêt");
            return false;
        };
        if (c.throws) {
            EXPECT_THROW((void)writeFileAtomically(path, halfway), std::runtime_error) << c.name;
        } else {
            const auto failed = writeFileAtomically(path, halfway);
            ASSERT_TRUE(failed) << c.name;
            // A refusal from the writer is reported as WriteError.
            EXPECT_EQ(failed->error, QFileDevice::WriteError) << c.name;
        }
        EXPECT_EQ(contentOf(path), QByteArray("avant")) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("table.txt")}) << c.name;
    }
}

TEST(AtomicFile, AFolderThatDoesNotExistIsAFailureWithItsReason)
{
    QTemporaryDir dir;
    // The failure carries a non-zero error code and a non-empty reason text.
    const auto failed = writeFileAtomically(dir.filePath(QStringLiteral("absent/table.txt")), QByteArray("x"));
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->error, QFileDevice::NoError);
    EXPECT_FALSE(failed->reason.isEmpty());
}

} // namespace
} // namespace rz
