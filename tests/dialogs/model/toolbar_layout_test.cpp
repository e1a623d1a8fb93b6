// The toolbar tables and rules without a window. The expected layout is the
// documented one kept as text ("id SYMBOL; sep; id SYMBOL (fly-out N)")
// and parsed here, so the tables are checked against an independent copy
// rather than against themselves.
#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/toolbar_layout.h"
#include "platform/profile.h"
#include "tests/support/scratch_folder.h"

namespace {

// "57600 ID_FILE_NEW; sep; 34030 ID_DISP_ORDER_FRONT (fly-out 173);
// 33801 line-width combo (flags 0x00160101)".
std::vector<ToolbarDescriptor> Parse(const std::string& text)
{
    std::vector<ToolbarDescriptor> out;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ';')) {
        // Items after the first start with the blank that follows the semicolon. The prefix test
        // for "sep" looks at position 0, so the blank has to go first. An item of blanks alone
        // would be emptied here and make stoul throw, so the texts must not contain one.
        item.erase(0, item.find_first_not_of(" \n"));
        if (item.rfind("sep", 0) == 0) {
            out.push_back({0, 0});
            continue;
        }
        // stoul stops at the first character that is not a digit, so "57601 ID_FILE_OPEN" gives
        // 57601. The symbol after the number is there for the reader and is not compared with
        // anything.
        ToolbarDescriptor d{uint32_t(std::stoul(item)), 0};
        // The group id goes into the top byte and 0x40 marks a group button: "fly-out 173" becomes
        // 0xAD000040. An id above 255 would not fit the byte. The 8 skips the length of the
        // searched text, as it does for "flags 0x" below.
        if (const size_t at = item.find("fly-out "); at != std::string::npos)
            d.flags = 0x40u | uint32_t(std::stoul(item.substr(at + 8))) << 24;
        // Explicit flags replace the whole value instead of being merged into it. Base 16 is
        // passed because the 0x prefix has been skipped; "00160101)" ends at the bracket.
        if (const size_t at = item.find("flags 0x"); at != std::string::npos)
            d.flags = uint32_t(std::stoul(item.substr(at + 8), nullptr, 16));
        out.push_back(d);
    }
    // The result keeps the text's order and its separators, both of which ExpectSameButtons
    // compares position by position.
    return out;
}

// One toolbar as the documentation has it. The count is written out separately from the button
// text, so a button lost from both the text and the real table still shows up. Separators are
// included in it: 140 has 28 entries, six of them... counted with its separators.
struct ExpectedBar {
    uint32_t id;
    std::u16string title;
    ToolbarSide side;
    uint32_t dockAfter;
    size_t count;
    std::string buttons;
};

const std::vector<ExpectedBar>& ExpectedBars()
{
    // Entries stand in creation order, which is not id order: 146 and 147 come after 150. A
    // nonzero dockAfter names the entry directly before, as 141 does with 140, while 140, 143 and
    // 148 have 0. The list is built on the first call and lives until the program ends, so the
    // returned reference stays valid.
    static const std::vector<ExpectedBar> bars = {
        {140, u"編集ツールバー", ToolbarSide::Top, 0, 28,
         "57600 (the framework's ID_FILE_NEW); 57601 ID_FILE_OPEN; 57603 ID_FILE_SAVE; 34029 "
         "ID_FILE_CONV; sep; sep; 57607 ID_FILE_PRINT; 57609 ID_FILE_PRINT_PREVIEW; sep; 57635 "
         "ID_EDIT_CUT; 33351 ID_EDIT_DELETE; 33388 ID_EDIT_RS_ERASE; 57637 ID_EDIT_PASTE; 33389 "
         "ID_EDIT_TRACKER; sep; 57643 ID_EDIT_UNDO; 57644 ID_EDIT_REDO; sep; 33384 ID_EDIT_GROUP; "
         "33385 ID_EDIT_UNGROUP; sep; 33613 ID_INPUT_DXF; 33391 ID_EDIT_CLIPENT_DEL; 33392 "
         "ID_EDIT_CLIPENT_SECTDEL; 33390 ID_EDIT_PROPERTY; sep; 34030 ID_DISP_ORDER_FRONT "
         "(fly-out 173); 33766 ID_MODIFY_ALIGN_LEFT (fly-out 171)"},
        {141, u"表示ツールバー", ToolbarSide::Top, 140, 8,
         "33851 ID_ZOOM_ALL; 33852 ID_ZOOM_IN; 33853 ID_ZOOM_OUT; 33854 ID_ZOOM_RECT; 33847 "
         "ID_VIEW_REDRAW; 33838 ID_VIEW_GUIDE; 33800 ID_OPTION_PMODEONOFF; 33805 "
         "ID_OPTION_PMODESET"},
        {142, u"イメージ編集ツールバー", ToolbarSide::Top, 141, 7,
         "33740 ID_MODIFY_RESIZE; 33387 ID_EDIT_EDGE; 33764 ID_MODIFY_INVERT; 33763 "
         "ID_MODIFY_WARPING; 33765 ID_MODIFY_WARPING2; 33737 ID_MODIFY_HORLINE; 33738 "
         "ID_MODIFY_VERTLINE"},
        {143, u"線種ツールバー", ToolbarSide::Top, 0, 4,
         "33801 line-width combo (flags 0x00160101); 33803 line-type combo (flags 0x00160301); "
         "33742 CMD_LINE_TYPE_CHANGE; 33808 ID_OPTION_LTYPE"},
        {144, u"レイヤツールバー", ToolbarSide::Top, 143, 4,
         "33804 layer combo (flags 0x00160301); 33785 ID_LAYER_IMAGE; 33783 ID_LAYER_MOVE; 33784 "
         "ID_LAYER_COPY"},
        {145, u"選択ツールバー", ToolbarSide::Top, 144, 16,
         "33487 ID_SELECT_RSMODE; 33488 ID_SELECT_SPECKLE; sep; 33454 ID_SELECT_LINE; 33455 "
         "ID_SELECT_ARC; 33456 ID_SELECT_CIRCLE; 33462 ID_SELECT_STR_RECT; 33463 "
         "ID_SELECT_STR_LINE; 33481 ID_SELECT_ALL; 33483 ID_SELECT_CLEAR; 33457 "
         "ID_SELECT_OBJECT; 33453 ID_SELECT_CROSS; 33458 ID_SELECT_RECT; 33460 "
         "ID_SELECT_POLYGON; sep; 33491 ID_SELECT_FILTERSET"},
        {148, u"変形ツールバー", ToolbarSide::Left, 0, 16,
         "33744 ID_MODIFY_POINT_MOVE (fly-out 170); 33750 ID_MODIFY_POLYLINE; 33752 "
         "ID_MODIFY_POLYHEIGHT; 33755 ID_MODIFY_ANG_PROCESS; sep; 33761 ID_MODIFY_POLYLINK; 33751 "
         "ID_MODIFY_POLYCUT; sep; 34028 ID_MODIFY_PARAM_AUTO; 33758 ID_MODIFY_PARAM; 33759 "
         "ID_MODIFY_PARAMV; 33760 ID_MODIFY_PARAMF; sep; 33772 ID_MODIFY_ARC2CIRC; 34023 "
         "ID_MODIFY_POLY2SP; 34026 ID_MODIFY_LINE2SP"},
        {149, u"回転コピーツールバー", ToolbarSide::Left, 148, 3,
         "33376 ID_EDIT_ROTATE (fly-out 167); 57634 ID_EDIT_COPY (fly-out 168); 33369 "
         "ID_EDIT_MOVE_NEW (fly-out 169)"},
        {150, u"描画ツールバー", ToolbarSide::Left, 149, 8,
         "33522 ID_INPUT_LINETO (fly-out 161); 33541 ID_INPUT_CIRCLE_PNT (fly-out 163); 33561 "
         "ID_INPUT_ARC_PNT (fly-out 162); 33580 ID_INPUT_OVAL_3P (fly-out 164); 33610 "
         "ID_INPUT_CHAR; 33590 ID_INPUT_DIMN (fly-out 165); 33620 ID_INPUT_DIM_LENGTH_H (fly-out "
         "172); 33664 ID_INPUT_GUIDE_CROSS_SINGLE (fly-out 166)"},
        {146, u"計測ツールバー", ToolbarSide::Top, 150, 4,
         "33700 ID_CALC_LENGTH; 33703 ID_CALC_MLENGTH; 33701 ID_CALC_ANGLE; 33702 ID_CALC_AREA"},
        {147, u"変換ツールバー", ToolbarSide::Top, 146, 5,
         "33732 ID_MODIFY_AREA; 33386 ID_EDIT_V2R; 33753 ID_MODIFY_VEC_TEXT; 33756 "
         "ID_MODIFY_STR_AREA; 33393 ID_EDIT_OCRTEXT"},
    };
    return bars;
}

// One fly-out group, with its buttons in the same text form as the toolbars'. The first button
// matters most: it must be the command that the toolbar's group button carries.
struct ExpectedGroup {
    uint32_t id;
    std::u16string title;
    std::string buttons;
};

const std::vector<ExpectedGroup>& ExpectedGroups()
{
    // Creation order again, not id order: 163 comes before 162, and 172 stands between 165 and
    // 166. The test compares by position, so a new group has to be entered at its place.
    static const std::vector<ExpectedGroup> groups = {
        {161, u"直線",
         "33522 ID_INPUT_LINETO; 33521 ID_INPUT_LINE; 33523 ID_INPUT_LINE_PT; 33524 "
         "ID_INPUT_LINE_2T; 33526 ID_INPUT_RECTWH; 33525 ID_INPUT_RECT; 33532 ID_INPUT_RECT3P; "
         "33527 ID_INPUT_POLYGON; 33529 ID_INPUT_PALINE"},
        {163, u"円",
         "33541 ID_INPUT_CIRCLE_PNT; 33542 ID_INPUT_CIRCLE_PT; 33540 ID_INPUT_CIRCLE_RAD; 33543 "
         "ID_INPUT_CIRCLE_R2P; 33544 ID_INPUT_CIRCLE_R2T; 33545 ID_INPUT_CIRCLE_RT; 33546 "
         "ID_INPUT_CIRCLE_2P; 33547 ID_INPUT_CIRCLE_3P; 33548 ID_INPUT_CIRCLE_2PT; 33549 "
         "ID_INPUT_CIRCLE_2TP; 33550 ID_INPUT_CIRCLE_3T"},
        {162, u"円弧",
         "33561 ID_INPUT_ARC_PNT; 33562 ID_INPUT_ARC_PT; 33560 ID_INPUT_ARC_RAD; 33563 "
         "ID_INPUT_ARC_R2P; 33564 ID_INPUT_ARC_R2T; 33565 ID_INPUT_ARC_RT; 33571 "
         "ID_INPUT_ARC_2PD; 33566 ID_INPUT_ARC_2P; 33567 ID_INPUT_ARC_3P; 33569 "
         "ID_INPUT_ARC_2PT; 33570 ID_INPUT_ARC_2TP; 33568 ID_INPUT_ARC_3T"},
        {164, u"楕円",
         "33580 ID_INPUT_OVAL_3P; 33581 ID_INPUT_EARC_3P; 33528 ID_INPUT_POLYLINE; 33531 "
         "ID_INPUT_SPLINE; 33611 ID_INPUT_FILL; 33612 ID_INPUT_OFFSET; 33530 ID_INPUT_CLOUD; "
         "33614 ID_INPUT_PENSKETCH"},
        {165, u"寸法",
         "33590 ID_INPUT_DIMN; 33591 ID_INPUT_DIMNV; 33592 ID_INPUT_DIMNF; 33602 ID_INPUT_DIMOH; "
         "33603 ID_INPUT_DIMOV; 33604 ID_INPUT_DIMOF; 33593 ID_INPUT_DIMA; 33594 ID_INPUT_DIMR; "
         "33595 ID_INPUT_DIMK; 33596 ID_INPUT_DIMD; 33601 ID_INPUT_DIMC; 33597 ID_INPUT_DIML; "
         "33598 ID_INPUT_DIMB; 33600 ID_INPUT_DIMM"},
        {172, u"寸法要素",
         "33620 ID_INPUT_DIM_LENGTH_H; 33621 ID_INPUT_DIM_LENGTH_V; 33622 ID_INPUT_DIM_LENGTH_F; "
         "33623 ID_INPUT_DIM_DIAMETER; 33624 ID_INPUT_DIM_RADIUS; 33625 ID_INPUT_DIM_ANGLE; "
         "33626 ID_INPUT_DIM_RUN; sep; 33394 ID_EDIT_RESOLVEDIM"},
        {166, u"ガイドライン",
         "33664 ID_INPUT_GUIDE_CROSS_SINGLE; 33662 ID_INPUT_GUIDE_HORIZON_SINGLE; 33663 "
         "ID_INPUT_GUIDE_VERTICAL_SINGLE; 33668 ID_INPUT_GUIDE_BASEVERT_SINGLE; 33666 "
         "ID_INPUT_GUIDE_ANGLE_SINGLE; 33667 ID_INPUT_GUIDE_BASE_SINGLE; 33665 "
         "ID_INPUT_GUIDE_POINT_SINGLE; 33669 ID_INPUT_GUIDE_TATCH_SINGLE; 33670 "
         "ID_INPUT_GUIDE_2TATCH_SINGLE; 33690 ID_DELETE_GUIDE_ALL"},
        {167, u"回転",
         "33376 ID_EDIT_ROTATE; 33377 ID_EDIT_ROTATE_FREE; 33378 ID_EDIT_ROTATE_90L; 33379 "
         "ID_EDIT_ROTATE_90R; 33380 ID_EDIT_REVER_UL; 33381 ID_EDIT_REVER_LR; 33382 "
         "ID_EDIT_REVER_UL_ENT; 33383 ID_EDIT_REVER_LR_ENT"},
        {168, u"コピー",
         "57634 ID_EDIT_COPY; 33359 ID_EDIT_COPY_NEW; 33358 ID_EDIT_COPY_FREE; 33354 "
         "ID_EDIT_COPY_HMIRROR; 33355 ID_EDIT_COPY_VMIRROR; 33356 ID_EDIT_COPY_2PMIRROR; 33357 "
         "ID_EDIT_COPY_ARRAY; 33352 ID_EDIT_COPY_2P; 33353 ID_EDIT_COPY_RATE"},
        {169, u"移動",
         "33369 ID_EDIT_MOVE_NEW; 33368 ID_EDIT_MOVE_FREE; 33365 ID_EDIT_MOVE_HMIRROR; 33366 "
         "ID_EDIT_MOVE_VMIRROR; 33367 ID_EDIT_MOVE_2PMIRROR; 33363 ID_EDIT_MOVE_2P; 33364 "
         "ID_EDIT_MOVE_RATE"},
        {170, u"端点移動",
         "33744 ID_MODIFY_POINT_MOVE; 33745 ID_MODIFY_POINT_MOVE_ENT; 33746 "
         "ID_MODIFY_POINT_MOVE_RANG; 33747 ID_MODIFY_POINT_MOVE_EXP; 33748 "
         "ID_MODIFY_POINT_MOVE_HORI; 33749 ID_MODIFY_POINT_MOVE_VERT"},
        {171, u"整列",
         "33766 ID_MODIFY_ALIGN_LEFT; 33767 ID_MODIFY_ALIGN_CENTER; 33768 ID_MODIFY_ALIGN_RIGHT; "
         "33769 ID_MODIFY_ALIGN_TOP; 33770 ID_MODIFY_ALIGN_MIDDLE; 33771 ID_MODIFY_ALIGN_BOTTOM"},
        {173, u"表示順",
         "34030 ID_DISP_ORDER_FRONT; 34031 ID_DISP_ORDER_END; 34032 ID_DISP_ORDER_ENT_FRONT; "
         "34033 ID_DISP_ORDER_ENT_END"},
    };
    return groups;
}

// A command's position in this list is its image index, so an id inserted in the middle shifts the
// images of all that follow. Each piece of the literal needs its trailing blank: without the one
// after 33394, the last two ids would be read as the single number 3339433742, which still fits 32
// bits.
const char kImageOrder[] =
    "57600 57601 57603 33302 33303 57607 57609 57635 33351 33388 57637 33389 33754 57643 57644 "
    "33384 33385 33613 33390 33851 33852 33853 33854 33847 33838 33801 33803 33808 33804 33785 "
    "33782 33780 33783 33784 33700 33703 33701 33702 33732 33386 33753 33756 33740 33387 33764 "
    "33763 33765 33762 33737 33738 33800 33805 33522 33521 33523 33524 33526 33525 33532 33527 "
    "33529 33560 33561 33562 33563 33564 33565 33571 33566 33567 33569 33570 33568 33540 33541 "
    "33542 33543 33544 33545 33546 33547 33548 33549 33550 33590 33591 33592 33593 33594 33595 "
    "33596 33601 33597 33598 33600 33664 33662 33663 33668 33666 33667 33665 33669 33670 33690 "
    "33580 33581 33528 33611 33612 33610 33530 33487 33488 33454 33455 33456 33462 33463 33481 "
    "33483 33457 33453 33458 33460 33491 33376 33377 33378 33379 33380 33382 33381 33383 57634 "
    "33359 33358 33355 33354 33356 33357 33353 33352 33369 33368 33366 33365 33367 33363 33364 "
    "33743 33744 33745 33746 33748 33749 33747 33755 33761 33751 33750 33752 34028 33758 33759 "
    "33760 33391 33392 33766 33767 33768 33769 33770 33771 33602 33603 33604 33393 33772 33531 "
    "34023 34026 33620 33621 33622 33623 33624 33625 33626 34030 34031 34032 34033 34029 33614 "
    "33394 "
    // The line-type change's, after the strips' 196.
    "33742";

std::vector<uint32_t> ImageOrder()
{
    std::vector<uint32_t> ids;
    std::stringstream in(kImageOrder);
    // Extraction skips the blanks between the ids and fails at the end of the text, which ends the
    // loop without adding a value.
    for (uint32_t id; in >> id;)
        ids.push_back(id);
    return ids;
}

// Compares two button lists position by position, separators included. The fatal size check leaves
// this helper before an index can run past the shorter list; the calling test carries on with its
// next bar, and the bar id in the message tells which one failed.
void ExpectSameButtons(std::span<const ToolbarDescriptor> actual,
                       const std::vector<ToolbarDescriptor>& expected, uint32_t bar)
{
    ASSERT_EQ(actual.size(), expected.size()) << "bar " << bar;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].command, expected[i].command) << "bar " << bar << " button " << i;
        EXPECT_EQ(actual[i].flags, expected[i].flags) << "bar " << bar << " button " << i;
    }
}

} // namespace

TEST(ToolbarLayout, DefaultToolbarsInCreationOrderWithTheirButtons)
{
    const auto bars = DefaultToolbars();
    const auto& expected = ExpectedBars();
    // The loop below indexes both lists with one counter, so differing lengths must stop the test
    // here.
    ASSERT_EQ(bars.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ExpectedBar& e = expected[i];
        EXPECT_EQ(bars[i].id, e.id);
        EXPECT_EQ(std::u16string(bars[i].title), e.title) << e.id;
        EXPECT_EQ(bars[i].side, e.side) << e.id;
        EXPECT_EQ(bars[i].dockAfter, e.dockAfter) << e.id;
        // The two bars that hold combo boxes, 143 and 144, are expected to have 0xA000; the others
        // have 0xF000, which adds the bits 0x5000.
        EXPECT_EQ(bars[i].dockingSides, e.id == 143 || e.id == 144 ? 0xA000u : 0xF000u) << e.id;
        EXPECT_EQ(bars[i].buttons.size(), e.count) << e.id;
        ExpectSameButtons(bars[i].buttons, Parse(e.buttons), e.id);
        // Comparing addresses demands that the search return the table's own entry, not a copy,
        // and that repeated calls of DefaultToolbars expose the same storage.
        EXPECT_EQ(FindDefaultToolbar(e.id), &bars[i]);
    }
    // 151 is the first id after the highest toolbar and must be reported as not found.
    EXPECT_EQ(FindDefaultToolbar(151), nullptr);
    // The old-file conversion button is followed by two separators in a row.
    const auto edit = FindDefaultToolbar(140)->buttons;
    EXPECT_EQ(edit[3].command, 34029u);
    EXPECT_EQ(edit[4].command, 0u);
    EXPECT_EQ(edit[5].command, 0u);
}

TEST(ToolbarLayout, FlyoutGroupsInCreationOrderWithTheirButtons)
{
    const auto groups = FlyoutGroups();
    const auto& expected = ExpectedGroups();
    // The loop runs over the expected list, so this number and ExpectedGroups have to change
    // together when a group is added or removed.
    ASSERT_EQ(groups.size(), 13u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(groups[i].id, expected[i].id);
        EXPECT_EQ(std::u16string(groups[i].title), expected[i].title) << expected[i].id;
        ExpectSameButtons(groups[i].buttons, Parse(expected[i].buttons), expected[i].id);
        EXPECT_EQ(FindFlyoutGroup(expected[i].id), &groups[i]);
    }
    EXPECT_EQ(FindFlyoutGroup(174), nullptr);
    // Every group button of the toolbars names one of the groups, whose first
    // button is the group button's own command.
    for (const DefaultToolbar& bar : DefaultToolbars())
        for (const ToolbarDescriptor& d : bar.buttons)
            if (d.flags & 0x40) {
                // The top byte gives back the group id: 0xAD000040 shifted right by 24 is 173.
                // That group starts with 34030, the command of the toolbar button pointing to it.
                // The assertion below must come before the group is dereferenced.
                const FlyoutGroup* g = FindFlyoutGroup(d.flags >> 24);
                ASSERT_NE(g, nullptr) << d.command;
                EXPECT_EQ(g->buttons[0].command, d.command);
            }
}

TEST(ToolbarLayout, CommandImagesInStripOrderFoundByCommand)
{
    const std::vector<uint32_t> order = ImageOrder();
    // 196 ids from the strips and the one appended after them, 33742.
    ASSERT_EQ(order.size(), 197u);
    const auto table = CommandImageTable();
    ASSERT_EQ(table.size(), order.size());
    EXPECT_TRUE(std::equal(order.begin(), order.end(), table.begin()));
    // A naive search of the list gives every command's image.
    for (size_t i = 0; i < order.size(); ++i) {
        // Taking the first match means that, were an id listed twice, the lower index would be the
        // expected one.
        const auto first = std::find(order.begin(), order.end(), order[i]);
        EXPECT_EQ(CommandImageIndex(order[i]), int32_t(first - order.begin())) << order[i];
    }
    // Hand-counted positions, independent of the search above: the first id, the last one of the
    // strips at 195, and 33851 with nineteen ids before it.
    EXPECT_EQ(CommandImageIndex(57600), 0);
    EXPECT_EQ(CommandImageIndex(33394), 195);
    EXPECT_EQ(CommandImageIndex(33851), 19);
    // Ids without an image: the separator's 0, values just beside listed ids, such as 33301 below
    // 33302 and 57602 between 57601 and 57603, and the largest 32-bit value.
    for (uint32_t none : {0u, 1u, 33301u, 57602u, 99999u, 0xFFFFFFFFu})
        EXPECT_EQ(CommandImageIndex(none), -1) << none;
}

TEST(ToolbarLayout, ControlWidthsByRecordThenTheDefaultRecord)
{
    EXPECT_EQ(ControlWidth(33801), 100);
    EXPECT_EQ(ControlWidth(33803), 140);
    EXPECT_EQ(ControlWidth(33804), 100);
    // 46 is the fallback width; the factory test expects the same for 40001, which has no record
    // of its own.
    EXPECT_EQ(ControlWidth(33802), 46);
    EXPECT_EQ(ControlWidth(251), 46);
    const auto table = ControlWidthTable();
    // Calling back on an empty table would be undefined, so this check has to be fatal. Command 0
    // closes the table and therefore cannot serve as the id of a control with a width.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back().command, 0); // the end record
}

TEST(ToolbarLayout, ButtonFactoryDecisions)
{
    // The two booleans are handed to the factory: whether the command has an image and whether its
    // group's toolbar exists. The factory is told both, so a row can combine them freely, even
    // against the real tables.
    struct Case {
        ToolbarDescriptor d;
        bool image, group;
        ToolbarButtonType type;
        ComboButtonKind combo;
        int32_t width;
        uint32_t comboStyle;
        int32_t imageIndex;
        uint32_t groupId;
    };
    using T = ToolbarButtonType;
    using C = ComboButtonKind;
    // The combo rows show how flags become a style. 0x101 gives 0x10200003; adding 0x200 adds
    // 0x10; 0xC01, which lacks 0x100, ends in 0x142. The upper half does not affect the style:
    // 0x00160101 and 0x101 give the same one. Image indexes of plain buttons are positions in the
    // image list, such as 19 for 33851.
    const Case cases[] = {
        {{0, 0}, true, true, T::Separator, C::None, 0, 0, -1, 0},
        {{57600, 0}, true, false, T::Plain, C::None, 0, 0, 0, 0},
        // No image of its own: a separator carrying the id and image 3.
        {{40000, 0}, false, false, T::Separator, C::None, 0, 0, 3, 0},
        // Kinds 5 to 15 are plain buttons.
        {{33851, 0x0000000F}, true, false, T::Plain, C::None, 0, 0, 19, 0},
        {{33801, 0x00160101}, false, false, T::Combo, C::LineWidth, 100, 0x10200003, -1, 0},
        // Owner-drawn: 0x10 on top of the drop-down list.
        {{33803, 0x00160301}, false, false, T::Combo, C::LineType, 140, 0x10200013, -1, 0},
        {{33804, 0x00160301}, false, false, T::Combo, C::Layer, 100, 0x10200013, -1, 0},
        {{254, 0x101}, false, false, T::Combo, C::CommandBarMode, 46, 0x10200003, -1, 0},
        // Drop-down, sorted and scrolling; no width record: 46.
        {{40001, 0xC01}, false, false, T::Combo, C::Plain, 46, 0x10200142, -1, 0},
        {{40002, 0x2}, false, false, T::Edit, C::None, 46, 0, -1, 0},
        {{40003, 0x4}, false, false, T::Control, C::None, 0, 0, -1, 0},
        {{34030, 0xAD000040}, true, true, T::Group, C::None, 0, 0, -1, 173},
        // Missing group toolbar: a separator.
        {{34030, 0xAD000040}, true, false, T::Separator, C::None, 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        const ToolbarButtonChoice s = CreateToolbarButton(c.d, c.image, c.group);
        SCOPED_TRACE(testing::Message() << c.d.command << " flags " << std::hex << c.d.flags);
        EXPECT_EQ(s.type, c.type);
        // Command and flags must come through unchanged, even where the factory turns the button
        // into a separator.
        EXPECT_EQ(s.command, c.d.command);
        EXPECT_EQ(s.flags, c.d.flags);
        EXPECT_EQ(s.combo, c.combo);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.comboStyle, c.comboStyle);
        EXPECT_EQ(s.imageIndex, c.imageIndex);
        EXPECT_EQ(s.groupId, c.groupId);
        // The combos with a kind of their own get a drop-down height of 500; a plain combo and
        // everything that is not a combo get 0.
        EXPECT_EQ(s.dropDownHeight, c.combo != C::None && c.combo != C::Plain ? 500 : 0);
        EXPECT_EQ(s.editStyle, c.type == T::Edit ? 0x80u : 0u);
    }
}

TEST(ToolbarLayout, LabelButtonTexts)
{
    // Kind 3 makes a label whose text depends on the command. 251 and 252 have texts of their own
    // and are 46 wide.
    const ToolbarButtonChoice line = CreateToolbarButton({251, 3}, false, false);
    EXPECT_EQ(line.type, ToolbarButtonType::Label);
    std::u16string expected = u"コマンドライン";
    // The padding is part of the expected text: seven characters, nine full-width spaces and five
    // ordinary ones make 21 UTF-16 units. Trimming the label or swapping one kind of space for the
    // other fails the comparison.
    expected.append(9, u'\u3000');
    expected.append(5, u' ');
    EXPECT_EQ(line.label, expected);
    EXPECT_EQ(line.width, 46);
    const ToolbarButtonChoice prompt = CreateToolbarButton({252, 3}, false, false);
    EXPECT_EQ(prompt.label, u"D>");
    EXPECT_EQ(prompt.width, 46);
    // Another command of the same kind gets the dashes and width 0, although it is said to have an
    // image.
    const ToolbarButtonChoice other = CreateToolbarButton({40000, 3}, true, false);
    EXPECT_EQ(other.label, u"----");
    EXPECT_EQ(other.width, 0);
}

TEST(ToolbarLayout, TrailingGroupButtonWithoutItsGroupIsASeparator)
{
    const ToolbarDescriptor list[] = {{57600, 0}, {34030, 0xAD000040}};
    std::vector<ToolbarButtonChoice> made;
    // The image is looked up in the real table, where 34030 is listed, while the group is reported
    // missing. Having an image therefore does not turn the group button into a plain one, and
    // being last in the list does not change the outcome.
    for (const ToolbarDescriptor& d : list)
        made.push_back(CreateToolbarButton(d, CommandImageIndex(d.command) >= 0, false));
    EXPECT_EQ(made.front().type, ToolbarButtonType::Plain);
    EXPECT_EQ(made.back().type, ToolbarButtonType::Separator);
}

TEST(ToolbarLayout, ButtonSizesGrowFrom150Percent)
{
    // 149 and 150 lie on either side of the threshold. The buttons do not grow by a common factor:
    // small ones gain 6 pixels each way, large ones 12 and extra large ones 14, so each size is
    // checked by itself.
    const ToolbarSizes normal = ToolbarSizesFor(149);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(normal.smallButton, (ToolbarSize{23, 22}));
    EXPECT_EQ(normal.largeButton, (ToolbarSize{34, 34}));
    EXPECT_EQ(normal.extraButton, (ToolbarSize{69, 69}));
    const ToolbarSizes scaled = ToolbarSizesFor(150);
    EXPECT_EQ(scaled.smallButton, (ToolbarSize{29, 28}));
    EXPECT_EQ(scaled.smallImage, (ToolbarSize{16, 16}));
    EXPECT_EQ(scaled.largeButton, (ToolbarSize{46, 46}));
    EXPECT_EQ(scaled.largeImage, (ToolbarSize{24, 24}));
    EXPECT_EQ(scaled.extraButton, (ToolbarSize{83, 83}));
    EXPECT_EQ(scaled.extraImage, (ToolbarSize{48, 48}));
}

class ToolbarStateStore : public ::testing::Test {
protected:
    // Declared before the profile, whose path is built from it. Members are destroyed in reverse
    // order, so the folder also outlives the store.
    ScratchFolder folder;
    ProfileStore profile{folder / "Tessmarline.ini"};
    // The fixed-position flag is held outside the profile and the fixture, so it would carry over
    // into later tests if it were not put back to 0.
    void TearDown() override { SetToolbarFixPos(0); }
};

TEST_F(ToolbarStateStore, StateComesBackOnlyWithTheLayoutVersion)
{
    // Longer than one stored value holds, with every byte value.
    std::vector<uint8_t> state(5000);
    // Because 7 is odd, any 256 consecutive steps produce each byte value once; for example, index
    // 37 gives 259, stored as 3. Zero bytes and high bytes are thus part of the round trip.
    for (size_t i = 0; i < state.size(); ++i)
        state[i] = uint8_t(i * 7);
    EXPECT_FALSE(LoadToolbarState(profile).has_value()); // nothing saved
    ASSERT_TRUE(SaveToolbarState(profile, state));
    // Saving stamps the version along with the state. The default of 0 makes a missing stamp fail
    // the comparison.
    EXPECT_EQ(profile.getInt(u"LastState", u"Version", 0), 20130610);
    const auto loaded = LoadToolbarState(profile);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, state);
    EXPECT_EQ(profile.getString(u"LastState", u"Toolbar-ReadingID"), u"0");
    // A shorter state leaves nothing of the longer one.
    const std::vector<uint8_t> small = {1, 2, 3};
    // The long state needs more than one stored value, so pieces left over from it could be read
    // as a tail of these three bytes. Equality with the short vector rules that out, and an empty
    // result would be unequal too.
    ASSERT_TRUE(SaveToolbarState(profile, small));
    EXPECT_EQ(LoadToolbarState(profile), small);
}

TEST_F(ToolbarStateStore, AnotherLayoutVersionIsIgnoredUntilSavedAgain)
{
    const std::vector<uint8_t> old = {9, 9, 9};
    ASSERT_TRUE(SaveToolbarState(profile, old));
    // Just the stamp changes while the three saved bytes stay in place, so the refusal that
    // follows comes from the version and not from lost data.
    ASSERT_TRUE(profile.writeInt(u"LastState", u"Version", 20100401));
    EXPECT_FALSE(LoadToolbarState(profile).has_value());
    // A missing stamp is treated like a foreign one: the state is not loaded.
    ASSERT_TRUE(profile.deleteKey(u"LastState", u"Version"));
    EXPECT_FALSE(LoadToolbarState(profile).has_value());
    // The default layout, saved once, is stamped and read from then on.
    const std::vector<uint8_t> fresh = {4, 5};
    ASSERT_TRUE(SaveToolbarState(profile, fresh));
    EXPECT_EQ(profile.getInt(u"LastState", u"Version", 0), 20130610);
    EXPECT_EQ(LoadToolbarState(profile), fresh);
}

TEST_F(ToolbarStateStore, FixPosRoundTripAndMissingKey)
{
    // Starts from 1 so that a load which wrongly wrote a default of 0 would be noticed. With the
    // key missing, the load returns false and leaves the flag as it is.
    SetToolbarFixPos(1);
    EXPECT_FALSE(LoadFixPos(profile));
    EXPECT_EQ(ToolbarFixPos(), 1); // unchanged when missing
    ASSERT_TRUE(SaveFixPos(profile));
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(profile.getInt(u"MFCToolBarParameters", u"FixPos", -1), 1);
    // Clearing the flag first means that the 1 seen after the load can have come from the profile
    // alone.
    SetToolbarFixPos(0);
    EXPECT_TRUE(LoadFixPos(profile));
    EXPECT_EQ(ToolbarFixPos(), 1);
}
