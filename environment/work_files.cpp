#include "environment/work_files.h"

#include "environment/option_values.h"
#include "platform/text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::filesystem::path MakeWorkFilePath(const std::u16string& name)
{
    return Options().WorkFolder / toUtf8(name);
}

namespace {

// remove_all does not follow links, and a link to a folder counts as a link.
void removeContents(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code removeError;
        (void)std::filesystem::remove_all(it->path(), removeError); // skipped when held
    }
}

} // namespace

int DeleteFolderTree(const std::filesystem::path& folder)
{
    if (folder.empty())
        return 0;
    std::error_code error;
    // A link in the folder's place is not followed either.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
        removeContents(folder);
    return 1;
}

namespace {

// Whole-file lock of `type` on the open file description; `wait` blocks
// until it is granted.
bool setLock(int fd, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET; // start 0, length 0: the whole file
    int r = 0;
    do {
        r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

std::filesystem::path lockFileOf(const std::filesystem::path& folder)
{
    std::filesystem::path clean = folder.lexically_normal();
    if (!clean.has_filename())
        clean = clean.parent_path(); // "Temp/" names the folder "Temp"
    if (!clean.has_filename())
        return {}; // the root folder
    return clean.parent_path() / (clean.filename().string() + ".lock");
}

} // namespace

WorkFolderMark::WorkFolderMark(std::filesystem::path folder) : folder_(std::move(folder))
{
    if (folder_.empty())
        return;
    const std::filesystem::path lockFile = lockFileOf(folder_);
    if (lockFile.empty())
        return;
    do {
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0 && !setLock(fd_, F_RDLCK, true)) {
        ::close(fd_);
        fd_ = -1;
    }
}

WorkFolderMark::~WorkFolderMark()
{
    if (fd_ >= 0)
        ::close(fd_); // drops the lock
}

bool WorkFolderMark::EmptyWhenAlone()
{
    if (fd_ < 0 || !setLock(fd_, F_WRLCK, false))
        return false; // another instance runs on the folder
    (void)DeleteFolderTree(folder_);
    (void)setLock(fd_, F_RDLCK, false); // from write to read is never refused
    return true;
}
