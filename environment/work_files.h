// The work folder: the settings folder's "Temp" folder, where the program
// keeps its work files (cut buffer, eraser image, undo folders). Start-up
// sets it (the option value WorkFolder) and creates it when missing.
//
//   MakeWorkFilePath  a file name in it
//   DeleteFolderTree  empties a folder (start-up and the last exit)
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path MakeWorkFilePath(const std::u16string& name);

// Removes everything inside `folder` and keeps the folder. Links are removed
// as links: nothing outside the folder is ever touched through one. Entries
// that cannot be removed (held by another program) are skipped. 0 for an
// empty path, else 1 (also when the folder does not exist).
int DeleteFolderTree(const std::filesystem::path& folder);
