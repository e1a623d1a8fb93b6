// Enter in an edit field of the option and numeric input dialogs, without
// a window: a field whose text passes has every field saved into the
// dialog's values and moves the focus on; a field that refuses, or a save
// that another field refuses, keeps the focus and says why; a dialog of
// another base is not exchanged at all. Expected values and messages are
// worked out by hand from the typed texts and the fields' limits.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_base.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/model/dlg_input_length.h"
#include "dialogs/model/dlg_input_rect.h"
#include "dialogs/model/dlg_input_shape.h"
#include "dialogs/model/dlg_measure.h"
#include "dialogs/model/dlg_op_ann_dim.h"
#include "dialogs/model/dlg_op_color.h"
#include "dialogs/model/dlg_op_conv.h"
#include "dialogs/model/dlg_op_def.h"
#include "dialogs/model/dlg_op_def_dim.h"
#include "dialogs/model/dlg_op_dimn.h"
#include "dialogs/model/dlg_op_fixed_text.h"
#include "dialogs/model/dlg_op_hatch.h"
#include "dialogs/model/dlg_opt_lt.h"
#include "dialogs/model/dlg_param.h"
#include "dialogs/model/dlg_poly_height.h"
#include "dialogs/model/dlg_set_pmode.h"
#include "dialogs/model/jx_edit.h"
#include "dialogs/model/text_settings.h"
#include "platform/ui.h"

// Which dialogs take every field on Enter, and which do not.
static_assert(
    std::is_base_of_v<CDlgBase, CDlgOpConvNew> && std::is_base_of_v<CDlgBase, CDlgOpConvText> &&
    std::is_base_of_v<CDlgBase, CDlgOpDimn> && std::is_base_of_v<CDlgBase, CDlgOpFixedText> &&
    std::is_base_of_v<CDlgBase, CDlgFltSet> && std::is_base_of_v<CDlgBase, CDlgOpHatch> &&
    std::is_base_of_v<CDlgBase, CDlgOptLT> && std::is_base_of_v<CDlgBase, CDlgLinePitch> &&
    std::is_base_of_v<CDlgBase, CDlgSetPMode> && std::is_base_of_v<CDlgBase, CDlgInputRad> &&
    std::is_base_of_v<CDlgBase, CDlgInputInterval> && std::is_base_of_v<CDlgBase, CDlgInputPitch> &&
    std::is_base_of_v<CDlgBase, CDlgMeasure2P> && std::is_base_of_v<CDlgBase, CDlgParam> &&
    std::is_base_of_v<CDlgBase, CDlgPolyHeight> && std::is_base_of_v<CDlgBase, CDlgOpAnnDim> &&
    std::is_base_of_v<CDlgBase, CDlgOpDefDim>);
static_assert(std::is_base_of_v<CDlgInputBase, CDlgInputPaLine> &&
              std::is_base_of_v<CDlgInputBase, CDlgInputPolygon> &&
              std::is_base_of_v<CDlgInputBase, CDlgInputRectWH>);
static_assert(!std::is_base_of_v<CDlgBase, CDlgOpDefNew> &&
              !std::is_base_of_v<CDlgBase, CDlgOpColorNew>);

namespace {

using Edits = std::map<std::string, std::unique_ptr<CjxEdit>, std::less<>>;

// The host's fields: one edit per name, nothing else.
class EditFields : public DataExchange {
public:
    EditFields(ExchangeMode mode, Edits& edits) : DataExchange(mode), edits_(edits) {}

    CjxEdit* Edit(std::string_view field) override
    {
        const auto it = edits_.find(field);
        return it == edits_.end() ? nullptr : it->second.get();
    }

protected:
    std::optional<FieldValue> Read(std::string_view) override { return std::nullopt; }
    bool Modified(std::string_view) override { return false; }
    void Write(std::string_view, const FieldValue&) override {}

private:
    Edits& edits_;
};

// The owner with a host's focus: counts the moves on.
class Owner : public DlgBaseEditOwner {
public:
    explicit Owner(CjxDialog& dialog) : DlgBaseEditOwner(dialog) {}
    int moves = 0;
    void MoveFocus(bool previous) override { moves += previous ? 0 : 1; }
    std::u16string Caption() const override { return u"文字サイズ固定設定"; }
};

// A dialog shown over edits named `names`, loaded, with the Enter rule.
struct Shown {
    Shown(CjxDialog& dialog, std::initializer_list<const char*> names) : owner(dialog)
    {
        for (const char* name : names) {
            edits[name] = std::make_unique<CjxEdit>(name);
            edits[name]->SetOwner(&owner);
        }
        owner.SetFieldExchange(
            [this](ExchangeMode mode) { return std::make_unique<EditFields>(mode, edits); });
        EditFields load(ExchangeMode::Load, edits);
        (void)dialog.UpdateData(load);
    }
    void Type(const std::string& field, std::u16string_view text)
    {
        edits.at(field)->OnTextChanged(text);
    }
    void Enter(const std::string& field) { (void)edits.at(field)->OnChar(u'\r'); }

    Owner owner;
    Edits edits;
};

class DlgBaseEnter : public testing::Test {
protected:
    void SetUp() override { previous_ = installUiServices(&ui_); }
    void TearDown() override { (void)installUiServices(previous_); }

    HeadlessUi ui_;
    UiServices* previous_ = nullptr;
};

std::u16string Range(const char16_t* lower, const char16_t* upper)
{
    return std::u16string(u"文字サイズ固定設定: \n\n数値の入力範囲は ") + lower + u" から " +
           upper + u" まで。";
}

// The fixed text size dialog, sizes 1 to 5 mm, limits 0 to 10000 mm, and
// its save fails when any field refuses.
TEST_F(DlgBaseEnter, FixedTextSizesOnEnter)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::u16string>> typed;
        std::string enterIn;
        int moves;
        std::array<double, 5> sizes;
        std::u16string message; // empty: none
    };
    const Case cases[] = {
        {"valid: every field is taken",
         {{"leader", u"7"}, {"balloon", u"8"}},
         "leader",
         1,
         {1, 2, 7, 8, 5},
         u""},
        {"an expression is its value", {{"text", u"2*3"}}, "text", 1, {6, 2, 3, 4, 5}, u""},
        {"the field itself refuses: nothing is taken",
         {{"balloon", u"8"}, {"leader", u"20000"}},
         "leader",
         0,
         {1, 2, 3, 4, 5},
         Range(u"0", u"10000")},
        {"not a number", {{"marker", u"abc"}}, "marker", 0, {1, 2, 3, 4, 5}, Range(u"0", u"10000")},
        // The fields are saved in order: the leader before the refusing
        // marker, which keeps its value.
        {"another field refuses: the focus stays",
         {{"leader", u"7"}, {"marker", u"-3"}},
         "leader",
         0,
         {1, 2, 7, 4, 5},
         Range(u"0", u"10000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.reset();
        TextSettings settings;
        CDlgOpFixedText dialog(settings);
        dialog.sizes = {1, 2, 3, 4, 5};
        Shown shown(dialog, {"text", "dimShape", "leader", "balloon", "marker"});
        for (const auto& [field, text] : c.typed)
            shown.Type(field, text);
        shown.Enter(c.enterIn);
        EXPECT_EQ(shown.owner.moves, c.moves);
        EXPECT_EQ(dialog.sizes, c.sizes);
        if (c.message.empty()) {
            EXPECT_TRUE(ui_.messages().empty());
        } else {
            ASSERT_EQ(ui_.messages().size(), 1u);
            EXPECT_EQ(ui_.messages()[0].text, c.message);
        }
    }
}

// A dialog of another base keeps the focus and takes nothing on Enter,
// also with a host that could exchange its fields.
TEST_F(DlgBaseEnter, OtherDialogsAreNotExchanged)
{
    CDlgInputDPI dialog(300);
    Shown shown(dialog, {"dpi"});
    shown.Type("dpi", u"400");
    shown.Enter("dpi");
    EXPECT_EQ(shown.owner.moves, 0);
    EXPECT_EQ(dialog.dpi, 300);
    EXPECT_TRUE(ui_.messages().empty());
}

// Without a host exchange a CDlgBase is answered as any dialog: the focus
// stays and the values are left alone.
TEST_F(DlgBaseEnter, WithoutTheHostsExchangeNothingIsTaken)
{
    TextSettings settings;
    CDlgOpFixedText dialog(settings);
    dialog.sizes = {1, 2, 3, 4, 5};
    Shown shown(dialog, {"text"});
    shown.owner.SetFieldExchange({});
    shown.Type("text", u"9");
    shown.Enter("text");
    EXPECT_EQ(shown.owner.moves, 0);
    EXPECT_EQ(dialog.sizes[0], 1);
}

} // namespace
