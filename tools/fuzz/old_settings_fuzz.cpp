// The older version's settings file on arbitrary contents, read as the
// migration reads it (its writing is our own INI writer's), and the small
// settings files read from the same bytes (the page-setup file, text files
// whole and by lines). Nothing may crash or hang, and the values the
// migration leaves in force must lie where the new INI's reader would keep
// them, whatever the old file held.
#include "environment/old_settings.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "environment/text_files.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string oldPath = [] {
        // In memory when the system has a memory file system: every key
        // read opens the file.
        static char folder[] = "/dev/shm/tm_fuzz_old_settings_XXXXXX";
        if (!::mkdtemp(folder)) {
            std::strcpy(folder, "/tmp/tm_fuzz_old_settings_XXXXXX"); // the shorter name
            if (!::mkdtemp(folder))
                __builtin_trap();
        }
        std::atexit([] {
            (void)std::remove((std::string(folder) + "/old.ini").c_str());
            (void)::rmdir(folder);
        });
        return std::string(folder) + "/old.ini";
    }();
    if (FILE* f = std::fopen(oldPath.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }

    OptionValues o;
    const OldSettings kept = ReadOldSettings(oldPath, o);
    Check(kept.history.size() <= 1000);
    Check(o.DisplayUnit >= 0 && o.DisplayUnit <= 4);
    Check(o.DefaultDpi >= 30 && o.DefaultDpi <= 2000);
    Check(std::isfinite(o.AngleStep) && o.AngleStep > 0);
    Check(o.MparamDrawSettings.lineType >= 0 && o.MparamDrawSettings.lineType <= 4);
    Check(o.MparamDrawSettings.widthClass >= 0 && o.MparamDrawSettings.widthClass <= 15);
    for (int t = 0; t < 5; ++t)
        for (int e = 0; e < 6; ++e)
            Check(o.CurrentLineTypePitches.pitch[t][e] > 0);
    Check(o.Hatch.CY_S >= 1e-6 && o.Hatch.CY_F >= 1);
    Check(o.PenColorTable[kEntrySelectionIndex] <= 28);
    Check(o.General.dragStartDistance >= 1 && o.General.dragStartDistance <= 50);
    Check(o.General.workDirectory.empty() || o.General.workDirectory.back() == u'/');
    Check(o.DimLine.font.face().size() <= 31);

    PageSetupDefaults page;
    (void)ReadPaperIni(oldPath, page); // only a crash counts
    std::u16string text;
    (void)ReadTextFile(oldPath, text);
    std::vector<std::u16string> lines;
    if (ReadUnicodeLines(oldPath, lines))
        for (const std::u16string& line : lines)
            Check(!line.empty() && line.find(u'\n') == std::u16string::npos);
    return 0;
}
