// The recognised-text image dialog ("文字認識イメージ", template 348) and
// its character edit dialog ("認識文字変更", template 349).
//
//   ConvTextItem       one recognised string: where its text is drawn in
//                      the "after" picture, its font, text, learn flag and
//                      the height the font dialog is shown
//   CDlgConvTextImage  the model: the items, the current one, the learning
//                      boxes; "..." edits the current item in CDlgEditText
//   CDlgEditText       the text and font of one item; OK needs a text
//
// Fields of 348: "items" (choice: the current item, also notified as a
// button when it changes), "learnCurrent", "learnAll", "learnNone"
// (checks; clicking them reaches OnButton, which changes the flags),
// "counter" (label "%d/%d"). Push button "edit". With learning off
// (CvTx_Tra 0) every learn flag starts at 0 and the learning boxes are
// disabled.
//
// Fields of 349: "text". Push button "font" (the size box disabled).
//
// The pictures are the caller's; the face paints the texts of the items
// on the "after" picture and the current one again in its own colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_picture.h"
#include "dialogs/model/jx_dialog.h"

struct ConvTextItem {
    const void* image = nullptr; // the caller's, handed back untouched
    int32_t x = 0, y = 0;        // in the "after" picture's pixels
    LogFont font;
    std::u16string text;
    bool learn = true;
    double fontHeight = 0;
};

class CDlgConvTextImage : public CjxDialog {
public:
    explicit CDlgConvTextImage(bool learningOn)
        : CjxDialog(DialogKind::ConvTextImage), learning(learningOn)
    {}

    // False, setting nothing, for no items. Every item starts learning as
    // the learning option says.
    bool SetItems(std::vector<ConvTextItem> items);

    DialogPicture before;
    DialogPicture after;
    std::vector<ConvTextItem> items;
    int32_t current = 0;
    bool learning = true;

    bool AllLearn() const;
    bool NoneLearn() const;
    std::u16string Counter() const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgConvTextImage>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override { return button == "items"; }
};

class CDlgEditText : public CjxDialog {
public:
    CDlgEditText(std::u16string shownText, const LogFont& shownFont)
        : CjxDialog(DialogKind::EditText), font(shownFont), text(std::move(shownText))
    {}

    LogFont font;
    std::u16string text;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgEditText>(*this);
    }
    void DoDataExchange(DataExchange& dx) override { dx.Text("text", text); }
    bool OnOK() override { return !text.empty(); }
    int OnButton(std::string_view button) override;
};
