#include "platform/file.h"

#include <cstdlib>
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

bool isTerminal(FILE* file)
{
    return file && ::isatty(::fileno(file)) == 1;
}
