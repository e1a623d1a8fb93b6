// C library files behind a handle that owns them, and the system services
// code needs around them.
//
//   FileHandle         an open FILE, closed when the handle goes
//   openFile           fopen into a handle; empty when it cannot be opened
//   closeFile          flushes and closes; false when data was not written
//   openTemporaryFile  an unnamed scratch file, gone once closed (or when
//                      the program ends, however it ends)
//   createUniqueFile   a new file with a name of its own in a folder, open
//                      for reading and writing; never one that existed
//   createUniqueEmptyFile  the same with a name ending as given, closed
//   createReplacementFile  a new file beside a target, with the
//                      permissions the target keeps, to be renamed onto it
//   commitReplacementFile  syncs it and renames it onto its target
//   removeStaleReplacements  removes what killed replacements of a target
//                      left, never a file a live writer holds
//   takeModeOf         gives a file about to be renamed onto a target the
//                      permissions the target should keep
//   syncFile           flushes a file's data to the disk
//   syncFolder         flushes a folder's entries (a rename) to the disk
//   regularFileSize    the size of an open regular file
//   saveTarget         the file a save through a path replaces: links are
//                      followed, so that they stay links
//   createSaveTemporary   a new "TSQ" file in a folder that its writer holds
//                         until it closes the descriptor
//   removeStaleTemporaries  removes the "TSQ" files of a folder no writer holds
//   removeUnheldFile     removes one file unless a writer holds it
//   createHeldFolder     a new folder of this process's own, held until it ends
//   removeStaleHeldFolders  removes the held folders of processes gone
//   isTerminal         whether a stream is connected to a terminal
//
// A handle closing on its own reports nothing; code that must know whether
// its data reached the file calls closeFile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// `mode` as for fopen ("rb", "wb", "w+b", ...).
[[nodiscard]] FileHandle openFile(const std::filesystem::path& path, const char* mode);
[[nodiscard]] bool closeFile(FileHandle file);
[[nodiscard]] FileHandle openTemporaryFile();
// The name is `prefix` and six characters chosen to be unused; `*created`
// receives the file's path. Empty (and no file left behind) on failure.
[[nodiscard]] FileHandle createUniqueFile(const std::filesystem::path& folder,
                                          const std::string& prefix,
                                          std::filesystem::path* created);
// An empty new file named `prefix`, six characters chosen to be unused and
// `suffix`; its path, or empty (and no file left behind) on failure.
std::filesystem::path createUniqueEmptyFile(const std::filesystem::path& folder,
                                            const std::string& prefix, const std::string& suffix);
// A new folder named `prefix` and six characters chosen to be unused, open
// to its owner only (mkdtemp); its path, or empty on failure.
std::filesystem::path createUniqueFolder(const std::filesystem::path& folder,
                                         const std::string& prefix);
// A new file in `target`'s folder named "." and the target's name, ".TSQ"
// and six characters, open for reading and writing (close-on-exec), with
// the permissions takeModeOf gives it: written whole and renamed onto the
// target, it replaces the target as if written in place. `*created`
// receives its path; empty (and no file left behind) on failure.
//
// Like a save temporary (createSaveTemporary below) the file is held by an
// open-file-description write lock while its handle is open, which the
// kernel drops when the writer dies, so that what a killed save left is
// told from a save in progress: each creation first removes the
// replacements in the folder that nobody holds (removeStaleReplacements),
// whatever target they were for. A writer
// renames the file while it still holds it (commitReplacementFile); one
// that closes it first leaves it unheld until its rename.
[[nodiscard]] FileHandle createReplacementFile(const std::filesystem::path& target,
                                               std::filesystem::path* created);
// Flushes and syncs `file`, the replacement at `temporary`, renames it onto
// `target` while still holding it, closes it and syncs the folder. False,
// with the temporary removed and the target as it was, when a step before
// the rename fails.
[[nodiscard]] bool commitReplacementFile(FileHandle file, const std::filesystem::path& temporary,
                                         const std::filesystem::path& target);
// Removes the files of `target`'s folder named as replacements are, of
// this target or any other, regular, owned by this user and held by no
// writer: the remains of killed saves into the folder. Where the file
// system has no locks nothing is removed. Returns how many went.
int removeStaleReplacements(const std::filesystem::path& target);
// Sets the permissions of `fd`, a temporary file that will be renamed onto
// `target`: the target's own when it exists, else those of a file newly
// created under the process's umask (0666 without the umask's bits). A
// temporary file made by mkstemp is 0600, and a rename keeps that.
[[nodiscard]] bool takeModeOf(int fd, const std::filesystem::path& target);

// Waits until what was written to `fd` is on the disk; the FILE form
// flushes its buffer first. False when the data may be lost.
[[nodiscard]] bool syncFile(int fd);
[[nodiscard]] bool syncFile(FILE* file);
// The same for a file another writer wrote and closed, found by its name.
[[nodiscard]] bool syncFileByName(const std::filesystem::path& path);
// Waits until the entries of `folder` (the current folder when empty), such
// as a rename just done, are on the disk; a folder that cannot be synced
// stays as it is.
void syncFolder(const std::filesystem::path& folder);
// The size of the regular file open as `file`; nothing for anything else
// (a folder, a pipe, a device) or when it cannot be told.
std::optional<uint64_t> regularFileSize(FILE* file);

// The file that writing through `path` must replace: the end of its chain of
// links (which need not exist yet), or `path` itself when it is no link.
// A rename onto a link would replace the link and leave its file as it was.
// Empty for a chain that cannot be read or loops.
std::filesystem::path saveTarget(const std::filesystem::path& path);

// Saves write a temporary file "TSQ" and six letters or digits beside their
// target and rename it onto the target. The writer holds an open-file-
// description write lock on the file from its creation until it closes the
// descriptor (after the rename), and the kernel drops the lock when the
// writer dies: a "TSQ" file that nobody holds is the remains of a killed
// save. A cleaner takes the lock itself before it removes a file, and a
// writer that finds its new name gone or taken over makes another, so a
// cleaner never removes a file a writer still uses.
//
// Returns the descriptor (read and write, close-on-exec, mode 0600) and
// the path in `*created`; -1 and nothing left behind on failure.
[[nodiscard]] int createSaveTemporary(const std::filesystem::path& folder,
                                      std::filesystem::path* created);
// Removes every regular file of `folder` named like a save temporary,
// owned by this user, that no writer holds. Where the file system has no
// locks nothing is removed. Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& folder);
// Removes the regular file at `path` (a link is not followed) unless a
// writer holds it as above; true when it went.
bool removeUnheldFile(const std::filesystem::path& path);

// A new folder in `parent` named `prefix` and six characters (mkdtemp, open
// to its owner only) that this process holds until it ends, however it
// ends: a lock on the file ".held" inside it, which the kernel drops when
// the process dies. Empty on failure.
std::filesystem::path createHeldFolder(const std::filesystem::path& parent,
                                       const std::string& prefix);
// Removes, with what they hold, the folders of `parent` named `prefix` and
// six characters, owned by this user, whose holder is gone (their ".held"
// held by nobody): what killed runs left. One without ".held", made before
// folders were held, goes only when it is empty and unchanged for a day. A
// live process's folder stays. Returns how many went.
int removeStaleHeldFolders(const std::filesystem::path& parent, const std::string& prefix);
bool isTerminal(FILE* file);
