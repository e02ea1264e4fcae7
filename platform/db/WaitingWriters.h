#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace rz {

/// SQLite: the sessions waiting to write a folder, across every program and
/// every connection that works on it. SQLite hands its write lock to no one
/// in particular: a session that holds it for long stretches (a batch
/// committing in blocks) cannot tell that a save waits behind it. So a
/// session whose write waits for the lock announces itself while it waits,
/// and the session holding the lock asks between two pieces of its work
/// whether anyone waits, to let go of the lock at once when someone does.
///
/// The announcement is a shared lock on the first byte of a small file of
/// the folder's (SessionRegistry::writersFile): an open file description lock,
/// which each connection takes on its own descriptor, which crosses
/// processes, and which the system drops with a process that dies. Nothing
/// is written into the file: it is opened for reading only, and created
/// readable by every account (0644, whatever the umask), so that the
/// accounts sharing a data directory announce themselves to each other.
/// A file that cannot be opened (a folder on a read-only disk) announces
/// nothing and tells nothing.
///
/// The sessions folder may be removed while sessions work (a user cleaning
/// the data directory): each use first checks that the file at the path is
/// still the one the descriptor holds, and otherwise opens the one there
/// now, making the folder and the file again when they are gone. Sessions
/// thus meet again in one file once each of them checked.
///
/// One object per connection, used by the connection's thread.
class WaitingWriters
{
public:
    /// \a path: the file; it is created when first needed.
    explicit WaitingWriters(QString path);
    ~WaitingWriters();
    WaitingWriters(const WaitingWriters &) = delete;
    WaitingWriters &operator=(const WaitingWriters &) = delete;

    /// This session waits to write (again: nothing more, unless the file
    /// was replaced meanwhile). Never raises.
    void announce();
    /// This session no longer waits. Never raises.
    void withdraw();
    bool announced() const { return m_announced; }
    /// Whether another session announces itself now; nothing when the file
    /// cannot be opened.
    std::optional<bool> othersWaiting();

    /// The mode the file is created with.
    static constexpr unsigned FileMode = 0644;

private:
    /// Opens the file at the path, anew when it is no longer the one held.
    bool open();
    /// Whether the file at the path is no longer the one the descriptor holds.
    bool replaced() const;
    void close();

    QString m_path;
    QByteArray m_encodedPath;
    int m_descriptor = -1;
    bool m_unavailable = false; // the file could not be opened: nothing is tried again
    bool m_announced = false;
};

} // namespace rz
