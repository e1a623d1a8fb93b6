// Files of the auxiliary programs: a private scratch folder, and a new
// version of a target written beside it and put in its place when complete.
//
//   PrivateFolder    a mkdtemp folder of the system temporary folder,
//                    removed with what it holds when the object goes
//   ReplacementFile  a file of an unpredictable name in the target's own
//                    folder (so that the rename is atomic); Commit renames
//                    it onto the target, otherwise it is removed
//
// The replacement takes the permissions of the target it replaces, or
// those a new file would get, so that replacing never widens or narrows
// who may read a drawing.
#pragma once

#include <cstdio>
#include <filesystem>

#include "platform/file.h"

class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ReplacementFile {
public:
    explicit ReplacementFile(const std::filesystem::path& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // Open for reading and writing until Close or Commit; null once closed.
    FILE* file() const { return file_.get(); }
    // Closes the file (for a writer that opens the path itself); false
    // when its data did not reach the disk.
    [[nodiscard]] bool Close();
    // Flushes, syncs and renames the file onto the target.
    [[nodiscard]] bool Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    FileHandle file_;
    bool committed_ = false;
};
