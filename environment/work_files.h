// The work folder: the settings folder's "Temp" folder, where the program
// keeps its work files (cut buffer, eraser image, undo folders). Start-up
// sets it and creates it when missing.
//
//   WorkFolder        the folder; empty until start-up sets it
//   MakeWorkFilePath  a file name in it
#pragma once

#include <filesystem>
#include <string>

extern std::filesystem::path WorkFolder;

std::filesystem::path MakeWorkFilePath(const std::u16string& name);
