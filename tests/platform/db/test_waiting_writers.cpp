// The file in which SQLite sessions waiting to write announce themselves:
// the sessions folder removed while they work, and the accounts that share
// a data directory.
#include "platform/db/SessionRegistry.h"
#include "platform/db/WaitingWriters.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rz;

namespace {

/// The permission bits of \a path (set-group-ID included).
mode_t modeOf(const QString &path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

/// The umask \a mask for the life of the object.
class Umask
{
public:
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_previous;
};

/// A data directory and the writers' file of one of its folders, and the
/// session holding the write lock and the one waiting for it.
class WaitingWritersTest : public ::testing::Test
{
public:
    const QString &sessions() const { return m_registry.folder(); }

    QTemporaryDir m_data;
    SessionRegistry m_registry{m_data.path()};
    QString m_path = m_registry.writersFile(QStringLiteral("Dossier"));
    WaitingWriters m_holder{m_path};
    WaitingWriters m_waiter{m_path};
};

// The sessions folder removed while both work, then made again by either of
// them or by a session entering meanwhile: the holder still sees the waiter.
TEST_F(WaitingWritersTest, AWaiterIsSeenAfterTheSessionsFolderWasRemoved)
{
    const struct
    {
        const char *name;
        std::function<void(WaitingWritersTest &)> afterRemoval;
    } cases[] = {
        {"nobody made it again", [](WaitingWritersTest &) {}},
        {"the holder looked first",
         [](WaitingWritersTest &t) { EXPECT_EQ(t.m_holder.othersWaiting(), false) << "the file is made again"; }},
        {"another session entered",
         [](WaitingWritersTest &t) {
             auto session = t.m_registry.enter(QStringLiteral("Dossier"));
             EXPECT_TRUE(QFileInfo(t.sessions()).isDir());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both descriptors on the file of the day.
        m_waiter.announce();
        ASSERT_TRUE(m_waiter.announced());
        ASSERT_EQ(m_holder.othersWaiting(), true);
        m_waiter.withdraw();
        ASSERT_EQ(m_holder.othersWaiting(), false);

        ASSERT_TRUE(QDir(sessions()).removeRecursively());
        c.afterRemoval(*this);
        m_waiter.announce();
        EXPECT_TRUE(m_waiter.announced());
        EXPECT_EQ(m_holder.othersWaiting(), true) << "the waiting save is seen";
        EXPECT_TRUE(QFileInfo::exists(m_path));
        m_waiter.withdraw();
        EXPECT_EQ(m_holder.othersWaiting(), false);
    }
}

// The file replaced while the waiter is announced: its next announcement
// goes into the new file.
TEST_F(WaitingWritersTest, AnAnnouncementIsMadeAgainInTheFileThatReplacedTheOne)
{
    m_waiter.announce();
    ASSERT_EQ(m_holder.othersWaiting(), true);
    ASSERT_TRUE(QFile::remove(m_path));
    EXPECT_EQ(m_holder.othersWaiting(), false) << "nobody announced in the new file yet";
    m_waiter.announce();
    EXPECT_EQ(m_holder.othersWaiting(), true);
}

// Made under the strictest umask, the folder takes the data directory's
// permissions and the file is readable by every account: a shared lock needs
// no more.
TEST_F(WaitingWritersTest, TheFolderAndTheFileLetTheAccountsSharingTheDataDirectoryIn)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_data.path()).constData(), 0750), 0);
    const Umask strict(077);
    {
        auto session = m_registry.enter(QStringLiteral("Dossier"));
        EXPECT_EQ(modeOf(sessions()), mode_t(0750));
    }
    EXPECT_EQ(m_holder.othersWaiting(), false);
    EXPECT_EQ(modeOf(m_path), mode_t(WaitingWriters::FileMode));

    // Removed, then made again by the waiter.
    ASSERT_TRUE(QDir(sessions()).removeRecursively());
    m_waiter.announce();
    EXPECT_EQ(modeOf(sessions()), mode_t(0750));
    EXPECT_EQ(modeOf(m_path), mode_t(WaitingWriters::FileMode));
    EXPECT_EQ(m_holder.othersWaiting(), true);
}

// A file made by an earlier version under a strict umask is opened to the
// other accounts by its owner.
TEST_F(WaitingWritersTest, AFileOfOursThatKeptTheOthersOutIsOpenedToThem)
{
    ASSERT_TRUE(QDir().mkpath(sessions()));
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0600), 0);
    EXPECT_EQ(m_holder.othersWaiting(), false);
    EXPECT_EQ(modeOf(m_path), mode_t(0644));
}

// Another system account sharing the data directory announces itself in the
// file this one made, and this one sees it.
TEST_F(WaitingWritersTest, AnotherAccountAnnouncesItselfInTheFileOfOurs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another account needs the administrator";
    constexpr uid_t Nobody = 65534;
    ASSERT_EQ(::chmod(QFile::encodeName(m_data.path()).constData(), 0755), 0);
    {
        const Umask strict(077);
        auto session = m_registry.enter(QStringLiteral("Dossier"));
        ASSERT_EQ(m_holder.othersWaiting(), false);
    }
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char answer = 'x';
        if (::setgid(Nobody) == 0 && ::setuid(Nobody) == 0) {
            WaitingWriters other(m_path);
            other.announce();
            answer = other.announced() ? 'y' : 'n';
            if (::write(toParent[1], &answer, 1) == 1)
                (void)::read(toChild[0], &answer, 1); // until the test looked
        } else {
            (void)::write(toParent[1], &answer, 1);
        }
        ::_exit(0);
    }
    char answer = 0;
    EXPECT_EQ(::read(toParent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y') << "n: the other account could not lock; x: it could not become another account";
    EXPECT_EQ(m_holder.othersWaiting(), true);
    EXPECT_EQ(::write(toChild[1], "z", 1), 1);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    for (const int descriptor : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(descriptor);
    EXPECT_EQ(m_holder.othersWaiting(), false) << "its lock went with its process";
}

} // namespace
