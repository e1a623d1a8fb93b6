// The work folder: the settings folder's "Temp" folder, where the program
// keeps its work files (cut buffer, eraser image, undo folders). Start-up
// sets it (the option value WorkFolder) and creates it when missing.
//
//   MakeWorkFilePath  a file name in it
//   DeleteFolderTree  empties a folder (start-up and the last exit)
//   WorkFolderMark    this instance's mark on the folder; empties it only
//                     when no other running instance holds one
//
// Every running instance shares the one work folder, so it may be emptied
// only by an instance that runs alone. The mark is an open-file-description
// read lock (fcntl F_OFD_SETLK) on "<folder>.lock" beside the folder, held
// for the life of the process: the kernel drops it when the process dies,
// so a mark left by a crashed instance never counts, and the lock file
// itself means nothing. Emptying takes the write lock, which is granted
// only when no other instance holds a read lock; the change from read to
// write lock is atomic and keeps the read lock when refused. An instance
// starting meanwhile waits for its read lock until the emptying is done.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path MakeWorkFilePath(const std::u16string& name);

// Removes everything inside `folder` and keeps the folder. Links are removed
// as links: nothing outside the folder is ever touched through one. Entries
// that cannot be removed (held by another program) are skipped. 0 for an
// empty path, else 1 (also when the folder does not exist).
int DeleteFolderTree(const std::filesystem::path& folder);

class WorkFolderMark {
public:
    // Takes the mark; waits while another instance empties the folder.
    // Without a lock file (no folder, a link in its place, no rights) the
    // instance holds no mark and never empties the folder.
    explicit WorkFolderMark(std::filesystem::path folder);
    ~WorkFolderMark();
    WorkFolderMark(const WorkFolderMark&) = delete;
    WorkFolderMark& operator=(const WorkFolderMark&) = delete;

    bool Held() const { return fd_ >= 0; }
    // Empties the folder with DeleteFolderTree when no other live instance
    // holds a mark, keeping this one's; true when it did.
    bool EmptyWhenAlone();

private:
    std::filesystem::path folder_;
    int fd_ = -1;
};
