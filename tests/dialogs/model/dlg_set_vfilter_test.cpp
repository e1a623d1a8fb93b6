// The vector element filter dialog through the scripted host, over a small
// drawing whose candidate values and filter outcomes are worked out by
// hand: the check lists' shared rule, the layer number syntax, what the
// dialog shows of the stored filter, and what OK, Cancel and a refused
// OK leave in the document and in the selection.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_set_vfilter.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "support/layered_document.h"

namespace {

// Rows 0 … n−1 of the values 10, 11, …
FilterCheckList rowsOf(int n)
{
    // The values start at 10 so that a row index can't be mistaken for a value: row 1 holds 11.
    FilterCheckList list;
    std::vector<int32_t> values;
    for (int i = 0; i < n; ++i)
        values.push_back(10 + i);
    list.Fill(values, FilterNumberText);
    return list;
}

// One character per row, '1' for checked, so that a failure shows the whole list at once.
std::string marks(const FilterCheckList& list)
{
    std::string s;
    for (const FilterCheckRow& r : list.rows)
        s += r.checked ? '1' : '0';
    return s;
}

TEST(FilterCheckListRule, SelectedRowsFollowTheClickedOne)
{
    // The clicks run in order on one list, and each starts from the selection the one before it
    // left. In the fourth row the click on 0 selects row 0, so the click on 9 falls outside, moves
    // the selection to 9 and leaves the mark on 0.
    struct Case {
        const char* what;
        std::vector<size_t> selected;
        std::vector<std::pair<size_t, bool>> clicks;
        const char* marks;
        std::vector<size_t> selectedAfter;
    } cases[] = {
        {"a click inside the selection marks all of it",
         {2, 3, 4, 5},
         {{3, true}},
         "0011110000",
         {2, 3, 4, 5}},
        {"a click outside makes its row the selection",
         {2, 3, 4, 5},
         {{7, true}},
         "0000000100",
         {7}},
        {"clearing inside clears all of it",
         {2, 3, 4, 5},
         {{3, true}, {4, false}},
         "0000000000",
         {2, 3, 4, 5}},
        {"no selection: the row alone", {}, {{0, true}, {9, true}}, "1000000001", {9}},
        {"a mark that does not change does nothing", {1, 2}, {{1, false}}, "0000000000", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilterCheckList list = rowsOf(10);
        // The selection has to be set before the clicks, since it decides whether a click reaches
        // one row or the whole group.
        list.Select(c.selected);
        for (const auto& [row, on] : c.clicks)
            list.ClickCheck(row, on);
        EXPECT_EQ(marks(list), c.marks);
        EXPECT_EQ(list.SelectedRows(), c.selectedAfter);
    }
}

TEST(FilterCheckListRule, ActiveOnlyWithSomeButNotAllChecked)
{
    // With none or all of the three rows checked the list would let every candidate through, so it
    // reports itself inactive; one of three makes it active.
    FilterCheckList list = rowsOf(3);
    EXPECT_FALSE(list.Active());
    list.ClickCheck(1, true);
    EXPECT_TRUE(list.Active());
    // Gives the values of the checked rows, not their indices: row 1 comes back as 11.
    EXPECT_EQ(list.CheckedValues(), (std::vector<int32_t>{11}));
    list.SetAll(true);
    EXPECT_FALSE(list.Active());
    EXPECT_EQ(list.rows[0].text, u"10");
}

TEST(FilterCheckListRule, SizesGrowInWholeSteps)
{
    // a = 18 + trunc(7 (dpi/96 − 1)); widths 140 + trunc(60 (…)), 80 + trunc(40 (…)).
    struct Case {
        // At 120 dpi the scale adds a quarter: 7 × 0.25 = 1.75 is cut to 1, giving 19, while 60 ×
        // 0.25 = 15 gives 155. At 144 dpi 3.5 is cut to 3, giving 21; rounding would give 22.
        int32_t dpi, side, width, widthsWidth;
    } cases[] = {{96, 18, 140, 80}, {120, 19, 155, 90}, {144, 21, 170, 100}, {192, 25, 200, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(FilterRowButtonSide(c.dpi), c.side);
        EXPECT_EQ(FilterListWidth(c.dpi, false), c.width);
        EXPECT_EQ(FilterListWidth(c.dpi, true), c.widthsWidth);
    }
    // Width classes count from 0 but are shown from 1, so class 11 reads W12. Plain numbers are
    // shown as they are, padded to two digits and left longer when they need more.
    EXPECT_EQ(FilterWidthText(0), u"W01");
    EXPECT_EQ(FilterWidthText(11), u"W12");
    EXPECT_EQ(FilterNumberText(4), u"04");
    EXPECT_EQ(FilterNumberText(284), u"284");
}

// Catches the parser's refusal messages in a headless service of its own, without opening a
// document or a dialog.
class LayerNumbers : public testing::Test {
protected:
    void SetUp() override { previous = installUiServices(&messages); }
    // The installed service is a member of this fixture, so the earlier one has to be put back
    // before the fixture is destroyed.
    void TearDown() override { (void)installUiServices(previous); }
    HeadlessUi messages;
    UiServices* previous = nullptr;
};

TEST_F(LayerNumbers, ParsedAgainstHandMadeFlags)
{
    const std::u16string format = u"レイヤ:\n書式が正しくありません。";
    const std::u16string range = u"レイヤ:\n数値の入力範囲は 1≦ｎ≦8 です。";
    // An open range followed by a comma and a number ends at that number: "5-,7" flags 5 to 7,
    // whereas "5-," runs to the last layer, 8. A reversed range such as "3-1" is accepted and
    // flags nothing. A number too long for 32 bits is refused for its range, not for its format.
    struct Case {
        std::u16string text;
        const char* flags; // layers 1 … 8; null: refused with `message`
        std::u16string message;
    } cases[] = {
        {u"2,5-", "01001111", {}},
        {u"3-1", "00000000", {}},
        {u"-3", "11100000", {}},
        {u"5-,7", "00001110", {}},
        {u"5-,", "00001111", {}},
        {u"1-2,4,8", "11010001", {}},
        {u"0", nullptr, range},
        {u"9", nullptr, range},
        {u"2-9", nullptr, range},
        {u"-0", nullptr, range},
        {u"99999999999999", nullptr, range},
        {u"1, 3", nullptr, format},
        {u",1", nullptr, format},
        {u"1,,2", nullptr, format},
        {u"1,", nullptr, format},
        {u"1-2-3", nullptr, format},
        {u"-", nullptr, format},
        {u"--2", nullptr, format},
        {u"2a", nullptr, format},
        {u"5-,x", nullptr, format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // The messages pile up over the rows, so each row is measured against the count before its
        // own call.
        const size_t shown = messages.messages().size();
        std::vector<bool> flags;
        const bool parsed = ParseLayerNumberList(c.text, 8, flags);
        // Has to stop on a mismatch: the branches below compare with c.flags, which is null in the
        // refused rows, or read the last message.
        ASSERT_EQ(parsed, c.flags != nullptr);
        if (parsed) {
            std::string got;
            for (bool f : flags)
                got += f ? '1' : '0';
            // The string has one character per layer, so this also checks that exactly eight flags
            // come back.
            EXPECT_EQ(got, c.flags);
            EXPECT_EQ(messages.messages().size(), shown);
            continue;
        }
        // Exactly one message for each refusal, even where a text has more than one fault, as in
        // "--2".
        ASSERT_EQ(messages.messages().size(), shown + 1);
        const HeadlessUi::Message& m = messages.messages().back();
        EXPECT_EQ(m.text, c.message);
        EXPECT_EQ(m.caption, u"ベクタ要素 フィルタ");
        EXPECT_EQ(m.icon, MessageIcon::Warning);
    }
}

TEST(LayerNumberRangesText, RunsAreOneBased)
{
    // The input is zero-based layer indices, the text one-based numbers. Two neighbours already
    // form a run, so 3 and 4 become "4-5". An empty list gives "1", not an empty text.
    EXPECT_EQ(LayerNumberRanges({}), u"1");
    EXPECT_EQ(LayerNumberRanges({7}), u"8");
    EXPECT_EQ(LayerNumberRanges({0, 1, 2, 4}), u"1-3,5");
    EXPECT_EQ(LayerNumberRanges({1, 3, 4, 9, 10, 11}), u"2,4-5,10-12");
}

// The drawing: four layers "Walls", "doors", "hidden" (not shown) and
// "notes".
//   0 line       pen 2,   type 1, width 3, layer 0   kind 1
//   1 circle     pen 300, type 0, width 0, layer 1   kind 2
//   2 text       pen 4,                    layer 3   kind 5
//   3 constr.    pen 50                              left out
//   4 line, grouped, pen 16, type 2, width 0, layer 1  kind 999
// Candidates: kinds 1 2 5 999; colours 2 4 16 (standard order) then 300;
// line types 0 1 2; widths 0 3.
class VectorFilterDialog : public ActiveLayeredDocument {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the Add calls below need its document. The option
        // and the switch are globals, so their values are saved here for TearDown to restore.
        ActiveLayeredDocument::SetUp();
        previousUi = installUiServices(&messages);
        previousHost = installDialogHost(&host);
        savedKeep = Options().General.keepFilterMarks;
        savedSwitch = SelectionFilterSwitch;
        // The order of the Add calls fixes the root indices 0 to 4 that the expected picks refer
        // to, so a new entity belongs at the end.
        auto line = std::make_unique<CKRVLine>();
        line->end = {10, 0};
        line->pen = 2;
        line->lineType = 1;
        line->widthClass = 3;
        Add(std::move(line), 0);
        // Line type and width are left at their defaults, from which the candidates get line type
        // 0 and width 0.
        auto circle = std::make_unique<CKRVCircle>();
        circle->radius = 3;
        circle->pen = 300;
        Add(std::move(circle), 1);
        auto text = std::make_unique<CKRVText>();
        text->text = u"T";
        text->textWidth = 4;
        text->height = 2;
        text->pen = 4;
        Add(std::move(text), 3);
        // Pen 50 is used by no other entity, so it would show among the colours if construction
        // lines were gathered.
        auto cline = std::make_unique<CKRVCline>();
        cline->second = {5, 5};
        cline->pen = 50;
        Add(std::move(cline), 0);
        auto grouped = std::make_unique<CKRVLine>();
        grouped->end = {0, 10};
        grouped->pen = 16;
        grouped->lineType = 2;
        // The status bit alone makes this line a group for the filter: its kind is 999 instead of
        // 1.
        grouped->OrStatus(kStatusGroupHead);
        Add(std::move(grouped), 1);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. The host and the message service are members of the
        // fixture, so they are uninstalled before it goes, and the base comes last.
        SelectionFilterSwitch = savedSwitch;
        Options().General.keepFilterMarks = savedKeep;
        (void)installDialogHost(previousHost);
        (void)installUiServices(previousUi);
        ActiveLayeredDocument::TearDown();
    }

    // The root's indices SelectAll picks with the filter switch on.
    std::vector<uint32_t> selectedWithFilter()
    {
        // The document and its selection are reused from case to case. The first call runs with
        // the switch at 0, so the filter under test has no part in it; the second runs with the
        // switch at 1 and gives the picks.
        SelectionFilterSwitch = 0;
        (void)doc.root.SelectAll(1, &doc.selection);
        SelectionFilterSwitch = 1;
        (void)doc.root.SelectAll(0, &doc.selection);
        std::vector<uint32_t> picked;
        // The picks are read from each entity's status bit, in root order, so the result is
        // ascending and compares directly with the expected list.
        for (int32_t i = 0; i < doc.root.Count(); ++i)
            if (doc.root.At(i)->GetStatus() & kStatusSelected)
                picked.push_back(static_cast<uint32_t>(i));
        // Back to 0, so that the next dialog edit doesn't run with the filter switched on.
        SelectionFilterSwitch = 0;
        return picked;
    }

    // The host keeps what it loaded for each showing; this takes the latest, so a dialog must have
    // been shown before the call.
    std::map<std::string, FieldValue> lastLoaded() const
    {
        return host.Loaded(DialogKind::VectorFilter).back();
    }

    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    ScriptedDialogHost host;
    DialogHost* previousHost = nullptr;
    int32_t savedKeep = 1;
    int32_t savedSwitch = 0;
};

TEST_F(VectorFilterDialog, CandidatesOfTheDrawing)
{
    const VectorFilterCandidates c = GatherFilterCandidates(doc.root);
    // These lists fix the row numbers used in the field names below: "kind.3" is the group, kind
    // 999, and "colour.3" is pen 300.
    EXPECT_EQ(c.kinds, (std::vector<int32_t>{1, 2, 5, 999}));
    EXPECT_EQ(c.colours, (std::vector<int32_t>{2, 4, 16, 300}));
    EXPECT_EQ(c.lineTypes, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(c.widths, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(FilterKindLabel(999), u"グループ");
    EXPECT_EQ(FilterKindLabel(2), u"円(弧)");
    // A kind without a label gives an empty text rather than a failure.
    EXPECT_EQ(FilterKindLabel(3), u"");
}

TEST_F(VectorFilterDialog, ShowsTheStoredFilterOnlyWhenKept)
{
    // A reference to the document's own filter, so the checks after the dialog see any change made
    // to it.
    SelectionFilter& f = doc.root.filter;
    f.pens = {300};
    f.penEnabled = 1;
    f.kinds = {5, 7}; // 7 has no row: nothing shows it
    f.kindEnabled = 1;
    // Both widths are stored but widthEnabled isn't set here; the rows are still expected as
    // checked, so the marks follow the stored values and not the switch.
    f.widths = {0, 3};
    f.value = 1;
    f.layerByIndex = 1;
    // Indices 0, 2 and 3 appear as the numbers "1,3-4".
    f.layerIndices = {0, 2, 3};
    // The name text is stored as well, but with layerByIndex set the edit shows the numbers
    // instead.
    f.text = u"Walls";
    f.layerEnabled = 1;
    // A copy, since f itself would change along with the document.
    const SelectionFilter before = f;

    struct Case {
        int32_t keep;
        // The whole map is compared, so a field that is added to the dialog or left out of it
        // fails here too. The number in a key is the row, not the value.
        std::map<std::string, FieldValue> expected;
    } cases[] = {
        {1,
         {{"kind.0", 0.0},
          {"kind.1", 0.0},
          {"kind.2", 1.0},
          {"kind.3", 0.0},
          {"colour.0", 0.0},
          {"colour.1", 0.0},
          {"colour.2", 0.0},
          {"colour.3", 1.0},
          {"lineType.0", 0.0},
          {"lineType.1", 0.0},
          {"lineType.2", 0.0},
          {"width.0", 1.0},
          {"width.1", 1.0},
          {"layer", 1.0},
          {"byNumber", 1.0},
          {"layerText", u"1,3-4"}}},
        {0,
         {{"kind.0", 0.0},
          {"kind.1", 0.0},
          {"kind.2", 0.0},
          {"kind.3", 0.0},
          {"colour.0", 0.0},
          {"colour.1", 0.0},
          {"colour.2", 0.0},
          {"colour.3", 0.0},
          {"lineType.0", 0.0},
          {"lineType.1", 0.0},
          {"lineType.2", 0.0},
          {"width.0", 0.0},
          {"width.1", 0.0},
          {"layer", 0.0},
          {"byNumber", 0.0},
          {"layerText", u""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        // With 0 the same stored filter opens as an empty dialog.
        Options().General.keepFilterMarks = c.keep;
        host.Queue(DialogKind::VectorFilter, {{}, kIdCancel});
        EXPECT_FALSE(EditVectorFilter(doc));
        EXPECT_EQ(lastLoaded(), c.expected);
        // Cancel stores nothing.
        EXPECT_EQ(f.pens, before.pens);
        // With keep at 0 this matters most: the dialog showed no marks, and cancelling it must not
        // store that empty state. The 7 without a row has to survive as well.
        EXPECT_EQ(f.kinds, before.kinds);
        EXPECT_EQ(f.layerIndices, before.layerIndices);
        EXPECT_EQ(f.value, 1);
    }
}

// One answer each; the record OK stores, field by field, and what
// SelectAll then picks (index 3, the construction line, never passes;
// hidden layer 2 holds nothing).
TEST_F(VectorFilterDialog, OkStoresExactlyWhatWasChecked)
{
    using Fields = ScriptedDialogHost::Answer::Fields;
    // After the typed fields and the presses come the stored lists, then their switches. A list
    // can be stored in full with its switch at 0: both widths checked give {0, 3} and widthOn 0,
    // because such a list excludes nothing.
    struct Case {
        const char* what;
        Fields typed;
        // The buttons act after the typed fields: in the last row "allOff" clears the colour and
        // the layer check typed just before.
        std::vector<std::string> presses;
        std::vector<int32_t> kinds, pens, lineTypes, widths;
        int32_t kindOn, penOn, lineTypeOn, widthOn;
        // Names are split at commas and trimmed, and empty pieces are dropped, so " wall, ,NOTES "
        // gives two. A part of the name is enough and case doesn't count: "wall" finds "Walls".
        std::vector<std::u16string> names;
        std::vector<int32_t> layers;
        // Checked against value, layerByIndex and layerEnabled. The check and the filter differ
        // for "3-1": the layer check is stored as 1, but with no layer flagged the filter stays
        // off.
        int32_t layerCheck, byNumber, layerOn;
        // An entity has to pass every active list. With kinds 5 and 999 and width 0 the text
        // passes by kind but has no width to match, so only the grouped line, index 4, remains.
        std::vector<uint32_t> picked;
    } cases[] = {
        {"nothing checked: nothing filters",
         {},
         {},
         {},
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {},
         {},
         0,
         0,
         0,
         {0, 1, 2, 4}},
        {"colours 2 and 300",
         {{"colour.0", 1.0}, {"colour.3", 1.0}},
         {},
         {},
         {2, 300},
         {},
         {},
         0,
         1,
         0,
         0,
         {},
         {},
         0,
         0,
         0,
         {0, 1}},
        {"line type 0: the text has none",
         {{"lineType.0", 1.0}},
         {},
         {},
         {},
         {0},
         {},
         0,
         0,
         1,
         0,
         {},
         {},
         0,
         0,
         0,
         {1}},
        {"kinds group and text, width 0",
         {{"kind.2", 1.0}, {"kind.3", 1.0}, {"width.0", 1.0}},
         {},
         {5, 999},
         {},
         {},
         {0},
         1,
         0,
         0,
         1,
         {},
         {},
         0,
         0,
         0,
         {4}},
        {"every width checked is no width filter",
         {{"width.0", 1.0}, {"width.1", 1.0}},
         {},
         {},
         {},
         {},
         {0, 3},
         0,
         0,
         0,
         0,
         {},
         {},
         0,
         0,
         0,
         {0, 1, 2, 4}},
        {"layer names, trimmed, any case",
         {{"layer", 1.0}, {"layerText", u" wall, ,NOTES "}},
         {},
         {},
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {u"wall", u"NOTES"},
         {},
         1,
         0,
         1,
         {0, 2}},
        {"layer numbers 2 and 4-",
         {{"layer", 1.0}, {"byNumber", 1.0}, {"layerText", u"2,4-"}},
         {},
         {},
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {},
         {1, 3},
         1,
         1,
         1,
         {1, 2, 4}},
        {"3-1 flags no layer: no layer filter",
         {{"layer", 1.0}, {"byNumber", 1.0}, {"layerText", u"3-1"}},
         {},
         {},
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {},
         {},
         1,
         1,
         0,
         {0, 1, 2, 4}},
        {"all on, then one layer name",
         {{"layer", 1.0}, {"layerText", u"door"}},
         {"allOn"},
         {1, 2, 5, 999},
         {2, 4, 16, 300},
         {0, 1, 2},
         {0, 3},
         0,
         0,
         0,
         0,
         {u"door"},
         {},
         1,
         0,
         1,
         {1, 4}},
        {"all off after checks",
         {{"colour.1", 1.0}, {"layer", 1.0}},
         {"allOff"},
         {},
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {},
         {},
         0,
         0,
         0,
         {0, 1, 2, 4}},
    };
    // Each dialog opens without marks, so the stored record comes from the typed answer alone.
    Options().General.keepFilterMarks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous row stored; a field the dialog failed to write would otherwise
        // pass on an old value.
        doc.root.filter = SelectionFilter{};
        host.Queue(DialogKind::VectorFilter, {c.typed, kIdOk, c.presses});
        ASSERT_TRUE(EditVectorFilter(doc));
        const SelectionFilter& f = doc.root.filter;
        EXPECT_EQ(f.kinds, c.kinds);
        EXPECT_EQ(f.pens, c.pens);
        EXPECT_EQ(f.lineTypes, c.lineTypes);
        EXPECT_EQ(f.widths, c.widths);
        EXPECT_EQ(f.kindEnabled, c.kindOn);
        EXPECT_EQ(f.penEnabled, c.penOn);
        EXPECT_EQ(f.lineTypeEnabled, c.lineTypeOn);
        EXPECT_EQ(f.widthEnabled, c.widthOn);
        EXPECT_EQ(f.layerNames, c.names);
        EXPECT_EQ(f.layerIndices, c.layers);
        EXPECT_EQ(f.value, c.layerCheck);
        EXPECT_EQ(f.layerByIndex, c.byNumber);
        EXPECT_EQ(f.layerEnabled, c.layerOn);
        // Checks the stored record by its effect as well: pens 2 and 300 pick the first line and
        // the circle, indices 0 and 1.
        EXPECT_EQ(selectedWithFilter(), c.picked);
        // No accepted answer may show a message, not even "3-1", which flags no layer.
        EXPECT_TRUE(messages.messages().empty());
    }
}

// A refused OK keeps the dialog open and the document's filter whole:
// neither the new colours nor anything else of the answer is stored.
TEST_F(VectorFilterDialog, RefusedLayerTextStoresNothing)
{
    SelectionFilter& f = doc.root.filter;
    // Differs from every answer below: the first would store {2} and the others {2, 300}, so a
    // partly stored answer shows up in the pens.
    f.pens = {300};
    f.penEnabled = 1;
    // The stored pen 300 opens checked, which is why the first row has to clear "colour.3"
    // explicitly.
    Options().General.keepFilterMarks = 1;
    // The upper limit in the range message is the drawing's layer count, 4, with the hidden layer
    // included. A blank text has its own message for each mode, asking for numbers or for names.
    struct Case {
        const char* what;
        ScriptedDialogHost::Answer::Fields typed;
        std::u16string message;
    } cases[] = {
        {"layer 9 of 4",
         {{"colour.3", 0.0},
          {"colour.0", 1.0},
          {"layer", 1.0},
          {"byNumber", 1.0},
          {"layerText", u"9"}},
         u"レイヤ:\n数値の入力範囲は 1≦ｎ≦4 です。"},
        {"a space inside",
         {{"colour.0", 1.0}, {"layer", 1.0}, {"byNumber", 1.0}, {"layerText", u"1, 3"}},
         u"レイヤ:\n書式が正しくありません。"},
        {"no numbers",
         {{"colour.0", 1.0}, {"layer", 1.0}, {"byNumber", 1.0}, {"layerText", u"  "}},
         u"レイヤ:\n入力値がありません。\n数値を記入してください。"},
        {"no names",
         {{"colour.0", 1.0}, {"layer", 1.0}, {"layerText", u""}},
         u"レイヤ:\n入力値がありません。\n名称を記入してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.Queue(DialogKind::VectorFilter, {c.typed, kIdOk});
        // A single OK is queued and it is refused, so the edit as a whole ends without storing.
        EXPECT_FALSE(EditVectorFilter(doc));
        ASSERT_FALSE(messages.messages().empty());
        // The messages aren't cleared between the rows, so the last one is this row's.
        EXPECT_EQ(messages.messages().back().text, c.message);
        EXPECT_EQ(messages.messages().back().caption, u"ベクタ要素 フィルタ");
        EXPECT_EQ(f.pens, (std::vector<int32_t>{300}));
        EXPECT_EQ(f.penEnabled, 1);
        // The layer check was typed as 1 in every row; a 0 here shows that the layer part wasn't
        // stored either.
        EXPECT_EQ(f.value, 0);
        EXPECT_TRUE(f.layerIndices.empty());
    }
}

// The edit keeps a text for each mode; the layer check gates both.
TEST_F(VectorFilterDialog, EachModeKeepsItsText)
{
    // Built directly, without the host, so that the mode can be switched back and forth before OK.
    CDlgSetVFilter dialog(GatherFilterCandidates(doc.root), SelectionFilter{}, 1, 4);
    EXPECT_FALSE(dialog.FieldEnabled("layerText"));
    dialog.SetLayerCheck(true);
    EXPECT_TRUE(dialog.FieldEnabled("layerText"));
    EXPECT_TRUE(dialog.FieldEnabled("byNumber"));
    dialog.SetLayerText(u" Walls ");
    dialog.ChooseByNumber(true);
    // The number text starts empty and doesn't take over the name typed before the switch.
    EXPECT_EQ(dialog.LayerText(), u"");
    dialog.SetLayerText(u"2-3");
    dialog.ChooseByNumber(false);
    // The name comes back trimmed, without the spaces it was set with.
    EXPECT_EQ(dialog.LayerText(), u"Walls");
    dialog.ChooseByNumber(true);
    EXPECT_EQ(dialog.LayerText(), u"2-3");
    // The result is only read after an accepted OK; "2-3" becomes the zero-based indices 1 and 2.
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.Result().layerIndices, (std::vector<int32_t>{1, 2}));
    // The name text is kept in the result although the numbers are the active mode, so both texts
    // survive the OK.
    EXPECT_EQ(dialog.Result().text, u"Walls");
    // Clearing the layer check disables the choice of mode too, not only the text.
    dialog.SetLayerCheck(false);
    EXPECT_FALSE(dialog.FieldEnabled("byNumber"));
}

} // namespace
