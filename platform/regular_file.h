// Opening a file that should be a regular one (a settings, training or
// word file) without waiting on what stands in its place.
//
//   openRegularFile    the file open for reading; empty for anything that
//                      is no regular file
//   canReplaceTarget   whether a save may put its file at a path: nothing
//                      stands there, or a regular file this user may write,
//                      in a folder this user may write
//
// A FIFO under the file's name would hold a plain open until some writer
// came, which at start-up shows as a program that never opens its window.
// The open is made non-blocking, the kind checked on the descriptor itself
// (no race with a rename between a check and the open), and only a regular
// file is handed back, in blocking mode again. A save asks before it
// writes anything: its file is renamed onto the target once whole, and a
// FIFO, a device or a folder standing there is refused rather than
// replaced or opened (an open of a FIFO for writing waits for a reader).
#pragma once

#include <filesystem>

#include "platform/file.h"

[[nodiscard]] FileHandle openRegularFile(const std::filesystem::path& path);

// Nothing is opened or created. Through a link, the file it leads to is
// asked about (saveTarget).
[[nodiscard]] bool canReplaceTarget(const std::filesystem::path& path);
