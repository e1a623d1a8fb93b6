/*
 * Ties files on disk to the life of objects, so that an early return leaves nothing behind.
 * Constructors report failure through an empty path, which ok() tests; a replacement stays
 * removable until Commit has renamed it.
 */
#include "app/programs/program_files.h"

PrivateFolder::PrivateFolder()
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        return;
    path_ = createUniqueFolder(base, "tmprog.");
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

ReplacementFile::ReplacementFile(const std::filesystem::path& target) : target_(target)
{
    std::filesystem::path created;
    FileHandle f = createReplacementFile(target, &created);
    if (!f)
        return;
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
    const bool synced = syncFile(file_.get());
    // The close comes first in the condition so that it happens even when the sync failed.
    return closeFile(std::move(file_)) && synced;
}

bool ReplacementFile::Commit()
{
    if (path_.empty())
        return false;
    if (file_) {
        // Renamed while still held, so that no cleaner takes it meanwhile.
        committed_ = commitReplacementFile(std::move(file_), path_, target_);
        if (!committed_)
            path_.clear(); // removed
        return committed_;
    }
    // After Close the data may come from another writer that opened the path, so it is synced by
    // name before the rename.
    if (!syncFileByName(path_))
        return false;
    std::error_code ec;
    std::filesystem::rename(path_, target_, ec);
    if (ec)
        return false;
    committed_ = true;
    return true;
}
