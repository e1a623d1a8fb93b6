// The text editing dialog ("文字編集", template 388): a larger multi-line
// box, buttons that insert the formatting marks and symbols at the caret,
// and the text stack, a history of confirmed texts kept in the settings
// file (section "TextStack").
//
//   CDlgMTxtLead      the model
//   kTextInsertButtons  the insert buttons: id, name, caption, what goes in
//   ToCrLfLines / ToSingleLine  line breaks between the box's CR LF and
//                     the entity texts' U+E084
//
// Fields: "edit" (the box, lines broken by CR LF), "selStart" and
// "selEnd" (the box's selection as the face reports it, -1 for none),
// "stack" (the list entry chosen, -1 none). Buttons: each insert button
// by its name, "clearStack", "takeEntry" (a double click on the chosen
// entry).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/jx_dialog.h"

struct TextInsertButton {
    int32_t id;
    const char* name;
    const char16_t* caption;
    const char16_t* inserted;
    bool shown; // the two reserved marks have hidden, disabled buttons
};

inline constexpr std::array<TextInsertButton, 17> kTextInsertButtons{{
    {3576, "superscript", u"上付(&U)", u"\uE082", true},
    {3577, "subscript", u"下付(&D)", u"\uE083", true},
    {3578, "stacked", u"重書(&L)", u"\uE085", true},
    {3579, "normalPosition", u"通常(&V)", u"\uE086", true},
    {3580, "overline", u"上線(&P)", u"\uE089", true},
    {3582, "underline", u"下線(&O)", u"\uE08A", true},
    {3584, "decorationEnd", u"末端(&E)", u"\uE08C", true},
    {3581, "reduced", u"縮小(&S)", u"\uE087", true},
    {3583, "normalSize", u"通常(&T)", u"\uE088", true},
    {3586, "reserved80", u"\uE080(&Q)", u"\uE080", false},
    {3587, "reserved81", u"\uE081(&W)", u"\uE081", false},
    {3588, "diameter", u"φ(&R)", u"φ", true},
    {3589, "plusMinus", u"±(&A)", u"±", true},
    {3590, "times", u"×(&F)", u"×", true},
    {3591, "degree", u"°(&Z)", u"°", true},
    {3592, "prime", u"′(&C)", u"′", true},
    {3593, "doublePrime", u"″(&B)", u"″", true},
}};

std::u16string ToCrLfLines(std::u16string_view text);
std::u16string ToSingleLine(std::u16string_view text);

class CDlgMTxtLead : public CjxDialog {
public:
    // Takes the text (U+E084 breaks allowed) and reads the stack from the
    // option settings file `iniPath`, which is created when missing.
    CDlgMTxtLead(std::u16string_view text, std::filesystem::path iniPath);
    // The option settings file of the settings folder.
    explicit CDlgMTxtLead(std::u16string_view text);

    std::u16string edit; // the box; after OK the result
    std::vector<std::u16string> stack;
    int32_t chosen = -1;
    int32_t selStart = -1, selEnd = -1;
    int32_t caret = -1; // where an insert left the caret
    std::filesystem::path ini;

    // The selection used when the box reports none: the last one seen,
    // for the whole process; -1 when none was seen yet.
    static int32_t& LastSelectionStart();
    static int32_t& LastSelectionEnd();

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgMTxtLead>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view) const override { return true; }
    // Appends the result to the stack unless an entry equals it ignoring
    // letter case, then writes the whole stack.
    bool OnOK() override;

    // Replaces the selection (or the last one, or puts it at the end) by
    // `inserted`; the caret goes right after it.
    void Insert(std::u16string_view inserted);
};
