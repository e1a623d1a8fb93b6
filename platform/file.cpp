#include "platform/file.h"

#include <cstdlib>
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

bool isTerminal(FILE* file)
{
    return file && ::isatty(::fileno(file)) == 1;
}
