// The settings files on arbitrary contents: the option INI read into the
// record, the dimension INI, the keyboard map and the typed-value
// evaluator. Nothing may crash, and every value read must lie in its key's
// range, whatever the file held.
#include "environment/ck_profile_tm_option.h"
#include "environment/evaluate_expression.h"
#include "environment/keyboard_map.h"
#include "platform/profile.h"
#include "platform/text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        setProfileSyncFunction([](int) { return 0; });
        char name[] = "/tmp/tm_fuzz_settings_XXXXXX";
        if (!::mkdtemp(name))
            __builtin_trap();
        return std::string(name);
    }();
    const std::string path = folder + "/settings.ini";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }

    OptionValues o;
    CkProfileTmOption p(path);
    p.ReadLineTypes(o);
    p.ReadPenSketch(o);
    p.ReadHatch(o);
    p.ReadConvText(o, 200);
    p.ReadColors(o);
    p.ReadGeneral(o);
    p.ReadConvert(o);
    p.ReadPointMode(o);
    p.ReadDimLineSettings(o);
    p.ReadDimText(o);
    p.ReadDimComm(o);
    p.ReadDimCommExt(o);
    p.ReadDimDef(o);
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
    Check(o.DimLine.font.face().size() <= 31 && o.DimText.fontFace.size() <= 31);
    Check(std::memchr(o.DimComm.scaleText, 0, sizeof o.DimComm.scaleText) != nullptr);
    Check(o.DimText.digitGroup <= 2);

    std::vector<std::u16string> history;
    p.ReadTextStack(history);
    Check(history.size() <= 1000);
    WindowPlacement w;
    (void)p.ReadWindowPos(w); // only a crash counts

    CkProfileIdInfo commands;
    (void)commands.Load();
    CkProfileMenuKey map;
    map.Commands = &commands;
    map.Path = path;
    map.Load();
    Check(map.Records.size() <= CkProfileMenuKey::kMaxLines + 2);
    for (const AccelRecord& r : map.Records)
        Check(r.key != 0 && commands.NameOf(r.command).size() > 0);
    CjxKeyManager keys;
    Check(keys.BuildAccelTable(map).has_value());

    // The first line of the file as a typed value.
    std::string line(reinterpret_cast<const char*>(data), std::min<size_t>(size, 200));
    line = line.substr(0, line.find('\n'));
    std::u16string text;
    if (cp932ToUtf16(line, text)) {
        double v = 0;
        (void)EvaluateExpression(text, v); // only a crash counts
    }
    return 0;
}
