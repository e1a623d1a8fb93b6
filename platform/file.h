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
//   takeModeOf         gives a file about to be renamed onto a target the
//                      permissions the target should keep
//   isTerminal         whether a stream is connected to a terminal
//
// A handle closing on its own reports nothing; code that must know whether
// its data reached the file calls closeFile.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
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
// Sets the permissions of `fd`, a temporary file that will be renamed onto
// `target`: the target's own when it exists, else those of a file newly
// created under the process's umask (0666 without the umask's bits). A
// temporary file made by mkstemp is 0600, and a rename keeps that.
[[nodiscard]] bool takeModeOf(int fd, const std::filesystem::path& target);
bool isTerminal(FILE* file);
