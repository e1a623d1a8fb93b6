#include "app/programs/program_files.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

PrivateFolder::PrivateFolder()
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        return;
    std::string pattern = (base / "tmprog.XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

namespace {

// The mode a newly created file would get under the current umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    (void)::umask(mask); // restores what was read
    return 0666 & ~mask;
}

} // namespace

ReplacementFile::ReplacementFile(const std::filesystem::path& target) : target_(target)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::filesystem::path created;
    FileHandle f = createUniqueFile(folder, "." + target.filename().string() + ".", &created);
    if (!f)
        return;
    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    if (::fchmod(::fileno(f.get()), mode) != 0) {
        f.reset();
        std::error_code ec;
        std::filesystem::remove(created, ec);
        return;
    }
    path_ = created;
    file_ = std::move(f);
}

ReplacementFile::~ReplacementFile()
{
    file_.reset();
    std::error_code ec;
    if (!committed_ && !path_.empty())
        std::filesystem::remove(path_, ec);
}

bool ReplacementFile::Close()
{
    if (!file_)
        return true;
    const bool synced = std::fflush(file_.get()) == 0 && ::fsync(::fileno(file_.get())) == 0;
    return closeFile(std::move(file_)) && synced;
}

namespace {

// For a file another writer (Qt's) wrote by name.
bool syncByName(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

bool ReplacementFile::Commit()
{
    if (path_.empty() || !Close() || !syncByName(path_))
        return false;
    std::error_code ec;
    std::filesystem::rename(path_, target_, ec);
    if (ec)
        return false;
    committed_ = true;
    return true;
}
