// The work folder: the settings folder's "Temp" folder, where the program
// keeps its work files (cut buffer, eraser image, undo folders). Start-up
// sets it (the option value WorkFolder) and creates it when missing.
//
//   MakeWorkFilePath  a file name in it
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path MakeWorkFilePath(const std::u16string& name);
