// The conversion settings ("変換設定") and the character conversion
// settings ("文字変換設定") of the Options menu.
//
//   OptionLengthLimits  one pixel and 10^6 pixels in mm, the limits of the
//                       option dialogs' length fields
//   CDlgOpConvNew       the model of the conversion settings: the mode
//                       (0 drawing "CAD", 1 contour "MAP") and each mode's
//                       parameters
//   CDlgOpConvText      the model of the character conversion settings
//   ApplyOpConv, ApplyOpConvText   what the commands do with the ends
//
// Conversion fields: "mode" (the radios; the contour fields "smooth" and
// "contourWidthMax" take input only in contour mode, the drawing fields
// "straighten", "straightenAngle", "straightenMinLen" and "gapHandling"
// only in drawing mode), "deleteRaster". Character conversion fields:
// "train", "deleteRaster", "alignRatio", "spaceRatio" (percent),
// "minSize", "maxSize" (mm), "mode" (the confidence threshold is used;
// "minConfidence" takes input only then). Both have the button "save",
// which ends the dialog with 3019 once the fields pass.
//
// OK changes the values of the running program only; 3019 also writes the
// dialog's group to the settings file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "dialogs/model/dlg_base.h"
#include "environment/option_values.h"

struct LengthLimits {
    double pixel = 0; // one pixel, mm
    double upper = 0; // 10^6 pixels, mm, divided by the measuring scale
};

// At the active drawing's resolution and scale, else at `fallbackDpi`.
LengthLimits OptionLengthLimits(double fallbackDpi);

class CDlgOpConvNew : public CDlgBase {
public:
    static constexpr int kSave = 3019;

    CDlgOpConvNew(const ConvertOptions& group, LengthLimits lengths)
        : CDlgBase(DialogKind::OpConvNew), values(group), limits(lengths)
    {}

    ConvertOptions values;
    LengthLimits limits;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpConvNew>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override { return button == "save"; }
};

class CDlgOpConvText : public CDlgBase {
public:
    static constexpr int kSave = 3019;

    CDlgOpConvText(const ConvTextOptions& group, LengthLimits lengths)
        : CDlgBase(DialogKind::OpConvText), values(group), limits(lengths)
    {}

    ConvTextOptions values;
    LengthLimits limits;
    // The field a refused end left the focus on; empty when none.
    std::string focusField;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpConvText>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    // A smallest size above the largest is refused (equal sizes pass).
    bool OnOK() override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override
    {
        return button == "save" || button == "mode";
    }
};

// OK and 3019 put the dialog's values into `o`; 3019 also writes the group
// to `optionIni`. False when that write failed; Cancel changes nothing.
bool ApplyOpConv(const CDlgOpConvNew& dialog, int end, OptionValues& o,
                 const std::filesystem::path& optionIni);
bool ApplyOpConvText(const CDlgOpConvText& dialog, int end, OptionValues& o,
                     const std::filesystem::path& optionIni);

// The order check's message: a minimum that is not below its maximum.
inline constexpr char16_t kMaxBelowMinMessage[] = u"最大値は最小値より大きくなければなりません";
