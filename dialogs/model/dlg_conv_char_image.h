// The per-character recognition dialog ("文字単位認識", template 351): one
// recognised character with its picture, angle and confidence.
//
//   CDlgConvCharImage  the model. OK takes the values and closes only with
//                      a character; "無視(&Q)" ends with kIdIgnore without
//                      taking them.
//
// Fields: "character" (text, at most one character), "angle" (degrees),
// "confidence" (percent 0 to 100 as text, shown only, never enabled). Push button "ignore".
// The disable flags: bit 0 the character box, bit 1 the angle box.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/model/dialog_picture.h"
#include "dialogs/model/jx_dialog.h"

class CDlgConvCharImage : public CjxDialog {
public:
    static constexpr int kIdIgnore = 3137;
    static constexpr int32_t kPictureSize = 200;
    static constexpr uint8_t kNoCharacter = 1, kNoAngle = 2;

    CDlgConvCharImage() : CjxDialog(DialogKind::ConvCharImage) {}

    DialogPicture picture;
    std::u16string character;
    double angle = 0;
    int32_t confidence = 0;
    uint8_t disableFlags = 0;
    int32_t mode = 0;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgConvCharImage>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override;
    int OnButton(std::string_view button) override;
    void OnCancel() override { RestoreShown(); }

private:
    // The values as a showing began: ignore and cancel hand them back as
    // they were, whatever was typed. Every ending forgets them.
    void RestoreShown();
    bool remembered_ = false;
    std::u16string shownCharacter_;
    double shownAngle_ = 0;
};
