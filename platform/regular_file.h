// Opening a file that should be a regular one (a settings, training or
// word file) without waiting on what stands in its place.
//
//   openRegularFile    the file open for reading; empty for anything that
//                      is no regular file
//
// A FIFO under the file's name would hold a plain open until some writer
// came, which at start-up shows as a program that never opens its window.
// The open is made non-blocking, the kind checked on the descriptor itself
// (no race with a rename between a check and the open), and only a regular
// file is handed back, in blocking mode again.
#pragma once

#include <filesystem>

#include "platform/file.h"

[[nodiscard]] FileHandle openRegularFile(const std::filesystem::path& path);
