// Where the settings files live and what is loaded before the colour table
// and the main frame are built.
//
//   PrepareSettingsFolder  creates the settings folder and its "Temp"
//                          folder and copies missing default files into it
//   ReadPaperIni           the page-setup defaults of "paper.ini"
//   ClampPageSetup         page-setup defaults into their ranges
//   LoadStartupSettings    paths, one-time migration of the old settings,
//                          page setup, font text, point mode and colours
//   ReadOldSettings        the old comma-list settings
//   MigrateOldSettings     the old comma-list settings into the new INI
//   LoadFrameSettings      the groups the main frame reads when created
//
// The settings folder is the per-user configuration folder of the platform
// (settingsFolder()); the application profile there stands in for the
// registry (value "CnvOldOpt" records that the migration ran).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "environment/option_values.h"

inline constexpr const char* kOptionIniName = "TessmarlineLT.INI";
inline constexpr const char* kDimensionIniName = "TmDimParam.ini";
inline constexpr const char* kOldOptionIniName = "TmPraxenLT.INI";
inline constexpr const char* kKeyboardMapName = "MixKey.ini";

struct SettingsPaths {
    std::filesystem::path programFolder;
    std::filesystem::path settingsFolder;
    std::filesystem::path optionIni;
    std::filesystem::path dimensionIni;
    std::filesystem::path workFolder; // "Temp" in the settings folder
};

// Returns the settings folder. Folder creation and copies are best effort:
// what is missing afterwards reads as defaults.
std::filesystem::path PrepareSettingsFolder(const std::filesystem::path& programFolder);

// "paper.ini": version 8195, five 32-bit page settings, four doubles of
// margins (mm), little-endian, brought into range (ClampPageSetup). False,
// and `out` untouched, for any other file.
[[nodiscard]] bool ReadPaperIni(const std::filesystem::path& path, PageSetupDefaults& out);
// The file is outside input that seeds every new document and print
// layout: a paper index beyond the table and the user's size, and a user
// side below 1 mm take the built-in values, a side beyond 4000 mm is held
// there; an orientation other than 0 is landscape (1); a margin that is
// negative or not a number is 0 and one beyond 1000 mm is held there; and
// a pair of opposite margins that leaves no sheet between them is 0, 0.
// The reserved value is kept.
void ClampPageSetup(PageSetupDefaults& page);
// Creates or replaces "paper.ini" with `page`; false when it cannot be
// written, and then the file is left as it was.
[[nodiscard]] bool WritePaperIni(const std::filesystem::path& path, const PageSetupDefaults& page);

SettingsPaths LoadStartupSettings(const std::filesystem::path& programFolder,
                                  OptionValues& o = Options());

// What the old INI holds: the option groups read into `o`, and the parts
// the new INI keeps apart.
struct OldSettings {
    WindowPlacement placement; // zeros when incomplete
    std::vector<std::u16string> history;
    int32_t dialogX = 0, dialogY = 0;
};
OldSettings ReadOldSettings(const std::filesystem::path& oldIni, OptionValues& o = Options());

// Reads the old INI and writes every group in the new form to `newIni`;
// false when a write failed (the migration is then tried again next time).
[[nodiscard]] bool MigrateOldSettings(const std::filesystem::path& oldIni,
                                      const std::filesystem::path& newIni,
                                      OptionValues& o = Options());

// The main frame's reading: font text, general, line types, colours,
// dimension shape lines, hatch, pen sketch, conversion, text conversion,
// the parameter file, then the dimension INI's groups.
void LoadFrameSettings(const SettingsPaths& paths, OptionValues& o = Options());
