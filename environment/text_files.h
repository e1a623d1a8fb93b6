// Reading the program's small text files: settings exports, lists and the
// like, whole into memory.
//
//   ReadTextFile      a whole text file, UTF-16 with a mark or CP932
//   ReadUnicodeLines  the non-empty lines of a UTF-16LE file
//   GetShortPath      the short form of a path; paths here have no other
//                     form, so the path itself
//   Utf16FromBytes    UTF-16LE bytes as a string; an odd last byte is dropped
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

int ReadTextFile(const std::filesystem::path& path, std::u16string& text);
inline std::filesystem::path GetShortPath(const std::filesystem::path& path) { return path; }
int ReadUnicodeLines(const std::filesystem::path& path, std::vector<std::u16string>& lines);

std::u16string Utf16FromBytes(const uint8_t* p, size_t bytes);
