#include "environment/option_values.h"

namespace {

std::array<Color, kPenColorEntries> DefaultPenColors()
{
    static constexpr Color base[16] = {
        rgb(0, 0, 0),     rgb(255, 255, 255), rgb(255, 0, 0),     rgb(0, 255, 0),
        rgb(0, 0, 255),   rgb(255, 255, 0),   rgb(255, 0, 255),   rgb(0, 255, 255),
        rgb(128, 0, 0),   rgb(0, 128, 0),     rgb(0, 0, 0),       rgb(128, 128, 0),
        rgb(0, 128, 255), rgb(0, 128, 128),   rgb(255, 255, 255), rgb(128, 128, 128)};
    std::array<Color, kPenColorEntries> t{};
    for (int i = 0; i < kPenColorEntries; ++i)
        t[static_cast<size_t>(i)] = base[i % 16];
    t[17] = rgb(0, 0, 0);
    t[kEntryBackground] = rgb(255, 255, 255);
    t[kEntrySelectionIndex] = 4;
    t[kEntryDefaultIndex] = 10;
    return t;
}

} // namespace

LogFont DimLineSettings::DefaultDimLineFont()
{
    LogFont f;
    f.height = 10;
    f.width = 0;
    f.weight = 400;
    f.charSet = 128; // Shift-JIS
    f.quality = 1;
    f.pitchAndFamily = 1;
    f.setFaceName(u"ＭＳ ゴシック");
    return f;
}

OptionValues::OptionValues() : PenColorTable(DefaultPenColors())
{
    InitLineWidthTable(CurrentLineWidths);
    InitLineWidthTable(ExportLineWidths);
    InitLineTypeTable(CurrentLineTypePitches);
}

OptionValues& Options()
{
    // Built on first use, so that code running at static initialisation
    // already sees the defaults.
    static OptionValues values;
    return values;
}

void ResetOptionValues()
{
    Options() = OptionValues();
}
