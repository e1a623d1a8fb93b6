#include "environment/work_files.h"

#include "environment/option_values.h"
#include "platform/text.h"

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
