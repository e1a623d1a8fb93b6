// Holding the document's files against writing by others.
//
// Linux has no share modes: a file opened here cannot refuse other
// openers. Instead each file is held open read-only with an open-file-
// description read lock (fcntl F_OFD_SETLK, F_RDLCK). The lock is advisory:
// a writer that asks for a write lock (another instance of this program,
// or any tool that locks before writing) is refused while the document is
// open; a writer that does not ask is not stopped. Before taking it, the
// file must be free of every lock, which stands in for the exclusive open
// that finds a file nobody else has open.
#include "document/fs_doc.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A descriptor holding `path` read-only under a read lock; -1 when the file
// cannot be opened or someone else holds a lock on it.
int holdReadOnly(const std::filesystem::path& path)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct flock probe {};
    probe.l_type = F_WRLCK; // conflicts with every lock of another holder
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK) {
        ::close(fd);
        return -1;
    }
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void CFsDoc::LockFiles(const std::filesystem::path& path)
{
    if (readOnly)
        return;
    // Taking the locks again (after a save) replaces the old ones, whose
    // own locks would otherwise make the files look in use.
    UnlockFiles();
    const std::filesystem::path& file = path.empty() ? pathName_ : path;
    if (file.empty())
        return;
    // Files that cannot be held are simply not held.
    documentLock_ = holdReadOnly(file);
    const std::filesystem::path ext = file.extension();
    if (ext == ".RVD" || ext == ".rvd") {
        std::filesystem::path sibling = file;
        sibling.replace_extension(".rvr");
        rasterLock_ = holdReadOnly(sibling);
    }
}
