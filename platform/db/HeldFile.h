#pragma once

#include <QtCore/QString>

namespace rz {

/// A read-only descriptor of this program on a file, held while this lives
/// (none on a system without such descriptors, or when the file cannot be
/// opened): the file's space stays taken while it is held, even once the
/// file is removed or replaced, and its pages can be sent to the disk.
///
/// Closing any descriptor of a file drops the locks that this program holds
/// on it: a hold on an SQLite file goes only after SQLite's connections to
/// it, or once the file is no longer the one they use.
class HeldFile
{
public:
    explicit HeldFile(const QString &path);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    /// The descriptor, -1 when none is held.
    int descriptor() const { return m_descriptor; }
    /// Closes the descriptor, when this goes, on a thread of its own: the
    /// caller does not wait for the system to free a removed file's space.
    void closeOnItsOwnThread() { m_onItsOwnThread = true; }

    /// Starts writing to the disk the pages of the file \a descriptor (-1:
    /// none) handed to the system so far, without waiting for them: a sync
    /// that follows finds little left to do.
    static void startWriteback(int descriptor);

private:
    int m_descriptor = -1;
    bool m_onItsOwnThread = false;
};

} // namespace rz
