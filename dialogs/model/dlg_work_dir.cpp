/*
 * Sets the work folder in the running options, then in the settings file; a slash is added only
 * where missing, so "/" stays "/".
 */
#include "dialogs/model/dlg_work_dir.h"

#include "environment/ck_profile_tm_option.h"

bool ApplyWorkFolder(std::u16string_view chosen, OptionValues& o,
                     const std::filesystem::path& optionIni)
{
    if (chosen.empty())
        return true;
    std::u16string folder(chosen);
    if (folder.back() != u'/')
        folder.push_back(u'/');
    o.General.workDirectory = folder;
    return CkProfileTmOption(optionIni).WriteString(nullptr, u"WorkDirectory", folder);
}
