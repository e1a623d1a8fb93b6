// The dimension element environment ("寸法要素の環境設定"): the size of the
// decimal digits and the writing styles of normal and progressive
// dimensions, with a preview of the style chosen last.
//
//   CDlgOpDefDim    the model, loaded from an option record
//   ApplyOpDefDim   an end into the option record and, on save, the
//                   dimension settings file
//
// Fields: "deciRate" (50 … 100 percent), the combos "normal" ("MOD1" …
// "MOD4") and "progressive" ("MOD1", "MOD2"). Buttons: "normal" and
// "progressive" are the combos' selection changes (they take the fields
// and show that style's preview), "save" takes the fields and ends with
// kSaveCode.
//
// Preview index: 0 … 3 the normal styles, 4 and 5 the progressive ones,
// -1 none. The picture is drawn by the painter the caller gives, the
// dimension drawing under that style.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "dialogs/model/dialog_picture.h"
#include "dialogs/model/dlg_base.h"

struct OptionValues;

class CDlgOpDefDim : public CDlgBase {
public:
    static constexpr int kSaveCode = 3019;
    static constexpr int32_t kPreviewSize = 150;
    using Painter = std::function<DialogPicture(int32_t previewIndex)>;

    CDlgOpDefDim(const OptionValues& o, Painter painter = {});

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpDefDim>(*this);
    }

    void DoDataExchange(DataExchange& dx) override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

    // The values into the option record.
    void Store(OptionValues& o) const;
    int32_t PreviewIndex() const { return previewIndex_; }
    const DialogPicture& Preview() const { return preview_; }
    // Shows the picture of `index` (-1: none).
    void ShowPreview(int32_t index);

    int32_t deciRate = 100;
    int32_t normal = 0;      // the unit word's bits 4 and 5
    int32_t progressive = 1; // its bit 6

private:
    Painter painter_;
    int32_t previewIndex_ = -1;
    DialogPicture preview_;
};

struct OpDefDimResult {
    bool changed = false;
    bool writeFailed = false;
};

// OK or save put the values into `o`; save also writes "DimDef" to
// `dimensionIni`, creating the file when missing.
OpDefDimResult ApplyOpDefDim(const CDlgOpDefDim& dialog, int end, OptionValues& o,
                             const std::filesystem::path& dimensionIni);
