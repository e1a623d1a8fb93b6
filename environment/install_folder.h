// The folder the program is installed in, where its auxiliary programs (the
// PDF page converter, the PDF page chooser, the TIFF page manager) lie
// beside the main program. Start-up sets it from the program's own
// location; tests point it at a folder of their own.
//
//   InstallFolder     the configured folder; without one, the folder of the
//                     running executable
//   SetInstallFolder  configures it (an empty path: back to the default)
#pragma once

#include <filesystem>

std::filesystem::path InstallFolder();
void SetInstallFolder(const std::filesystem::path& folder);
