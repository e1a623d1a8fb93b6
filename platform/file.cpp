#include "platform/file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

FileHandle openFile(const std::filesystem::path& path, const char* mode)
{
    return FileHandle(std::fopen(path.c_str(), mode));
}

bool closeFile(FileHandle file)
{
    return file && std::fclose(file.release()) == 0;
}

FileHandle openTemporaryFile()
{
    return FileHandle(std::tmpfile());
}

FileHandle createUniqueFile(const std::filesystem::path& folder, const std::string& prefix,
                            std::filesystem::path* created)
{
    // mkstemp creates the file exclusively, so no other file is ever taken over.
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
        std::error_code ec;
        std::filesystem::remove(pattern, ec);
        return {};
    }
    *created = pattern;
    return FileHandle(file);
}

std::filesystem::path createUniqueEmptyFile(const std::filesystem::path& folder,
                                            const std::string& prefix, const std::string& suffix)
{
    std::string pattern = (folder / (prefix + "XXXXXX" + suffix)).string();
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    try {
        return pattern;
    } catch (...) {
        ::unlink(pattern.c_str());
        throw;
    }
}

// createReplacementFile, commitReplacementFile and removeStaleReplacements
// are defined with the save temporaries below: they hold their files the
// same way.

std::filesystem::path createUniqueFolder(const std::filesystem::path& folder,
                                         const std::string& prefix)
{
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

bool takeModeOf(int fd, const std::filesystem::path& target)
{
    mode_t mode = 0;
    struct stat own {};
    if (::stat(target.c_str(), &own) == 0) {
        mode = own.st_mode & 07777;
    } else {
        // The umask can only be read by setting it; the program has one thread.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return ::fchmod(fd, mode) == 0;
}

bool syncFile(int fd)
{
    return ::fsync(fd) == 0;
}

bool syncFile(FILE* file)
{
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

bool syncFileByName(const std::filesystem::path& path)
{
    FileHandle file = openFile(path, "rbe");
    if (!file)
        return false;
    const bool synced = syncFile(::fileno(file.get()));
    return closeFile(std::move(file)) && synced;
}

void syncFolder(const std::filesystem::path& folder)
{
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

std::optional<uint64_t> regularFileSize(FILE* file)
{
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::filesystem::path saveTarget(const std::filesystem::path& path)
{
    // The kernel gives up after 40 links; so do we.
    std::filesystem::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(at, ec))
            return at; // a missing file is written where it is named
        std::filesystem::path to = std::filesystem::read_symlink(at, ec);
        if (ec || to.empty())
            return {};
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    return {};
}

namespace {

constexpr char kTemporaryPrefix[] = "TSQ";

// "TSQ" and the six characters mkstemp puts in place of "XXXXXX".
bool isTemporaryName(const char* name)
{
    if (std::strncmp(name, kTemporaryPrefix, 3) != 0 || std::strlen(name) != 9)
        return false;
    for (const char* c = name + 3; *c; ++c) {
        const bool alnum =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

// A lock on the whole file, never waited for: `type` F_WRLCK for the
// writer, F_RDLCK for a cleaner (which opens the file read-only).
bool lockWhole(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET; // start 0, length 0: the whole file
    int r;
    do
        r = ::fcntl(fd, F_OFD_SETLK, &lock);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// Whether `name` in the folder still leads to the file open as `fd`.
bool stillNamed(int folderFd, const char* name, int fd)
{
    struct stat byName {
    }, open{};
    return ::fstat(fd, &open) == 0 &&
           ::fstatat(folderFd, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

} // namespace

int createSaveTemporary(const std::filesystem::path& folder, std::filesystem::path* created)
{
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = (where / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        const auto give = [&] {
            try {
                *created = name;
            } catch (...) {
                ::close(fd);
                ::unlink(name.c_str());
                throw;
            }
            return fd;
        };
        if (!lockWhole(fd, F_WRLCK)) {
            if (errno == EAGAIN || errno == EACCES) {
                ::close(fd); // a cleaner holds it and removes it
                continue;
            }
            return give(); // no locks on this file system, and so no cleaner
        }
        // Between mkstemp and the lock a cleaner may have taken the file for
        // a killed writer's and removed it.
        if (stillNamed(AT_FDCWD, name.c_str(), fd))
            return give();
        ::close(fd);
    }
    return -1;
}

namespace {

// Removes `name` of the folder when it is a regular file of ours that no
// writer holds. Held by us meanwhile, the name is removed only while it
// still leads to the file locked, so no writer can take it in between.
bool removeUnheld(int folderFd, const char* name)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                         lockWhole(fd, F_RDLCK) && stillNamed(folderFd, name, fd) &&
                         ::unlinkat(folderFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

// Removes the files of `folder` that `wanted` takes by name and no writer
// holds; returns how many.
template <class Wanted>
int removeUnheldIn(const std::filesystem::path& folder, Wanted wanted)
{
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    const int listFd = ::dup(folderFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(folderFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(list))
        if (wanted(entry->d_name) && removeUnheld(folderFd, entry->d_name))
            ++removed;
    ::closedir(list);
    ::close(folderFd);
    return removed;
}

} // namespace

int removeStaleTemporaries(const std::filesystem::path& folder)
{
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    return removeUnheldIn(where, [](const char* name) { return isTemporaryName(name); });
}

bool removeUnheldFile(const std::filesystem::path& path)
{
    return removeUnheld(AT_FDCWD, path.c_str());
}

namespace {

std::filesystem::path folderOf(const std::filesystem::path& target)
{
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// "." and the target's name and "."
std::string replacementPrefix(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".";
}

// Six letters or digits, what mkstemp puts in place of "XXXXXX".
bool isUniquePart(std::string_view part)
{
    if (part.size() != 6)
        return false;
    for (const char c : part)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// A replacement of any target: "." and a name, the mark and six characters.
// The mark keeps a sweep of the folder off a user's own hidden files
// (".profile.backup" would fit the unmarked form).
bool isMarkedReplacementName(std::string_view name)
{
    constexpr std::string_view mark = ".TSQ";
    return name.size() >= 2 + mark.size() + 6 && name[0] == '.' &&
           name.substr(name.size() - 6 - mark.size(), mark.size()) == mark &&
           isUniquePart(name.substr(name.size() - 6));
}

// A replacement of the target named as before the mark: the prefix and
// six characters.
bool isUnmarkedReplacementName(std::string_view name, std::string_view prefix)
{
    return name.starts_with(prefix) && isUniquePart(name.substr(prefix.size()));
}

} // namespace

int removeStaleReplacements(const std::filesystem::path& target)
{
    const std::string prefix = replacementPrefix(target);
    return removeUnheldIn(folderOf(target), [&](const char* name) {
        return isMarkedReplacementName(name) || isUnmarkedReplacementName(name, prefix);
    });
}

FileHandle createReplacementFile(const std::filesystem::path& target,
                                 std::filesystem::path* created)
{
    (void)removeStaleReplacements(target); // what killed saves into the folder left
    const std::string pattern =
        (folderOf(target) / (replacementPrefix(target) + kTemporaryPrefix + "XXXXXX")).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return {};
        const auto abandon = [&] {
            ::close(fd);
            ::unlink(name.c_str());
        };
        if (!lockWhole(fd, F_WRLCK)) {
            if (errno == EAGAIN || errno == EACCES) {
                ::close(fd); // a cleaner holds it and removes it
                continue;
            }
            // No locks on this file system, and so no cleaner.
        } else if (!stillNamed(AT_FDCWD, name.c_str(), fd)) {
            ::close(fd); // a cleaner took it between mkstemp and the lock
            continue;
        }
        if (!takeModeOf(fd, target)) {
            abandon();
            return {};
        }
        FILE* file = ::fdopen(fd, "w+b");
        if (!file) {
            abandon();
            return {};
        }
        try {
            *created = name;
        } catch (...) {
            std::fclose(file);
            ::unlink(name.c_str());
            throw;
        }
        return FileHandle(file);
    }
    return {};
}

bool commitReplacementFile(FileHandle file, const std::filesystem::path& temporary,
                           const std::filesystem::path& target)
{
    std::error_code ec;
    // Nothing may fail once the target is replaced: a caller told of a
    // failure believes the old file is still there.
    std::filesystem::path folder;
    try {
        folder = folderOf(target);
    } catch (const std::bad_alloc&) {
        file.reset();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // Renamed while still open, and so still held: a cleaner never finds
    // the complete file unheld before it has its target's name.
    if (!file || !syncFile(file.get())) {
        file.reset();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        file.reset();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // Its data are on the disk: the close has nothing left to write.
    (void)closeFile(std::move(file));
    syncFolder(folder);
    return true;
}

namespace {

// The file inside a held folder whose lock is its holder's.
constexpr char kHeldName[] = ".held";

} // namespace

std::filesystem::path createHeldFolder(const std::filesystem::path& parent,
                                       const std::string& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string folder = (parent / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(folder.data()))
            return {};
        const std::string held = folder + "/" + kHeldName;
        const int fd =
            ::open(held.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            ::rmdir(folder.c_str());
            return {};
        }
        if (!lockWhole(fd, F_WRLCK)) {
            if (errno == EAGAIN || errno == EACCES) {
                ::close(fd); // a cleaner holds it and removes the folder
                continue;
            }
            // No locks on this file system, and so no cleaner.
        } else if (!stillNamed(AT_FDCWD, held.c_str(), fd)) {
            ::close(fd); // a cleaner removed it between its creation and the lock
            continue;
        }
        // The descriptor stays open, and the lock held, until the process
        // ends; exec closes it.
        return folder;
    }
    return {};
}

int removeStaleHeldFolders(const std::filesystem::path& parent, const std::string& prefix)
{
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    const int listFd = ::dup(parentFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(parentFd);
        return 0;
    }
    const time_t dayAgo = ::time(nullptr) - 24 * 60 * 60;
    int removed = 0;
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !isUniquePart(name.substr(prefix.size())))
            continue;
        struct stat st {};
        if (::fstatat(parentFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int folderFd =
            ::openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        const int heldFd =
            ::openat(folderFd, kHeldName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool noHeldFile = heldFd < 0 && errno == ENOENT;
        ::close(folderFd);
        std::error_code ec;
        if (heldFd >= 0) {
            // Its holder is gone when the lock can be had; held meanwhile,
            // no new holder can take the folder over.
            if (lockWhole(heldFd, F_RDLCK) &&
                std::filesystem::remove_all(parent / entry->d_name, ec) > 0 && !ec)
                ++removed;
            ::close(heldFd);
        } else if (noHeldFile && st.st_mtime < dayAgo &&
                   ::unlinkat(parentFd, entry->d_name, AT_REMOVEDIR) == 0) {
            ++removed; // made before folders were held: only empty and untouched for a day
        }
    }
    ::closedir(list);
    ::close(parentFd);
    return removed;
}

bool isTerminal(FILE* file)
{
    return file && ::isatty(::fileno(file)) == 1;
}
