// Readers of the settings an older program version kept in comma lists
// (section "TessmarlineSettings" of "TmPraxenLT.INI"). Lengths, spacings
// and angles are stored in thousandths; a key is used only when its text
// is not empty, and a list that does not read whole takes the defaults
// the old version used.
#pragma once

#include "environment/ck_profile.h"
#include "environment/option_values.h"

// The angle steps in degrees the migration takes; others keep the value
// in force, as the new file's reader does.
inline constexpr double kMinAngleStep = 1e-3;
inline constexpr double kMaxAngleStep = 360;

class CkProfileTmOptionOld : public CkProfile {
public:
    explicit CkProfileTmOptionOld(std::filesystem::path oldIni)
        : CkProfile(std::move(oldIni), u"TessmarlineSettings")
    {}

    // True when widths, limits and the two defaults were all stored.
    bool ReadLineTypes(OptionValues& o) const;
    void ReadDimLineSettings(OptionValues& o) const;
    void ReadHatchSettings(OptionValues& o) const;
    void ReadColors(OptionValues& o) const;
    void ReadConvertText(OptionValues& o) const;
    void ReadGeneral(OptionValues& o) const;
    void ReadConvert(OptionValues& o) const;
};
