// The export and import of one settings group to a settings file the user
// names, shared by the option dialogs that offer it.
//
//   SettingsFileChooser  asks for the file: `save` for an export; none when
//                        the user cancelled; `offered` is the name it
//                        starts with
//   ChooseExportFile     the file an export writes: the settings file itself
//                        when the chosen path names it, case ignored
//   ChooseImportFile     the file an import reads
//
// Both offer files in the settings folder; an empty path counts as
// cancelled. The group's own writer and reader then work on the file,
// which CkProfileTmOption creates (holding only the UTF-16 mark) when it
// is missing.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

using SettingsFileChooser = std::function<std::optional<std::filesystem::path>(
    bool save, const std::u16string& title, const std::filesystem::path& offered)>;

// `ini` is the settings file; the chooser offers its name without folder
// and extension.
std::optional<std::filesystem::path> ChooseExportFile(const SettingsFileChooser& choose,
                                                      const std::u16string& title,
                                                      const std::filesystem::path& ini);
// The chooser offers the settings file's name with ".ini" appended.
std::optional<std::filesystem::path> ChooseImportFile(const SettingsFileChooser& choose,
                                                      const std::u16string& title,
                                                      const std::filesystem::path& ini);
