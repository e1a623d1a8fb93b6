/*
 * Keeps the configured path in one function-local static that setter and getter share, and asks
 * /proc/self/exe afresh on each call while it is empty; a failed lookup gives an empty path.
 */
#include "environment/install_folder.h"

#include <system_error>

namespace {

std::filesystem::path& configured()
{
    static std::filesystem::path folder;
    return folder;
}

} // namespace

std::filesystem::path InstallFolder()
{
    if (!configured().empty())
        return configured();
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : self.parent_path();
}

void SetInstallFolder(const std::filesystem::path& folder)
{
    configured() = folder;
}
