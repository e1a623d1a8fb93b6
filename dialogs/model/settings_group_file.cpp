/*
 * Asks the user, through a chooser callback, for the file one settings group is exported to or
 * imported from. Both functions return none without a chooser, on cancel and for an empty path;
 * only the export compares the answer with the settings file.
 */
#include "dialogs/model/settings_group_file.h"

#include <cwctype>

namespace {

bool SamePathIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // Normalizing first makes a/./b.ini equal to a/b.ini; the comparison is of text only, so the
    // files need not exist.
    const std::u16string x = a.lexically_normal().u16string(), y = b.lexically_normal().u16string();
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::towlower(static_cast<wint_t>(x[i])) != std::towlower(static_cast<wint_t>(y[i])))
            return false;
    return true;
}

} // namespace

std::optional<std::filesystem::path> ChooseExportFile(const SettingsFileChooser& choose,
                                                      const std::u16string& title,
                                                      const std::filesystem::path& ini)
{
    if (!choose)
        return std::nullopt;
    const std::optional<std::filesystem::path> chosen = choose(true, title, ini.stem());
    if (!chosen || chosen->empty())
        return std::nullopt;
    // Choosing SET.INI beside `ini` set.ini returns `ini` in its own spelling.
    return SamePathIgnoringCase(*chosen, ini) ? ini : *chosen;
}

std::optional<std::filesystem::path> ChooseImportFile(const SettingsFileChooser& choose,
                                                      const std::u16string& title,
                                                      const std::filesystem::path& ini)
{
    if (!choose)
        return std::nullopt;
    std::filesystem::path offered = ini.filename();
    offered += ".ini";
    std::optional<std::filesystem::path> chosen = choose(false, title, offered);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen;
}
