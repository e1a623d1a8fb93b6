// The sheet's fill and hatch page through the scripted host: what each
// stored pattern shows and where, what OK writes into each boundary's
// parameter block (hand-written blocks, in the stored order), what it
// refuses, and that untouched fields and untouched fills stay as they are.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/prop_page_fill.h"
#include "dialogs/model/prop_sheet.h"
#include "entities/fill.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/model/prop_sheet_bench.h"

namespace {

class PlainSite : public PropSheetSite {
public:
    tagDVT2D SheetToDisplay(tagDVT2D p) const override { return p; }
    tagDVT2D DisplayToSheet(tagDVT2D q) const override { return q; }
    double LengthToDisplay(double mm) const override { return mm; }
    double DisplayToLength(double shown) const override { return shown; }
    void CoordinateRange(double& lower, double& upper) const override
    {
        lower = 0.127;
        upper = 1e6;
    }
    int32_t LayerCount() const override { return 2; }
    std::u16string LayerName(int32_t) const override { return u"L"; }
    int32_t LayerColor(int32_t) const override { return 0; }
    void PageSize(int32_t& width, int32_t& height) const override
    {
        width = 200;
        height = 100;
    }
    bool BeginChange(const std::vector<uint32_t>&) override
    {
        ++begun;
        return true;
    }
    void EndChange(bool changed, const DBox&) override { ends.push_back(changed); }

    int begun = 0;
    std::vector<bool> ends;
};

// A fill of `boundaries` squares, each with the pattern and block given.
std::unique_ptr<CKRVFill> Fill(int32_t pattern, std::vector<double> params, int boundaries = 1)
{
    auto fill = std::make_unique<CKRVFill>();
    for (int i = 0; i < boundaries; ++i) {
        auto region = std::make_unique<CKRVFillSub>();
        region->patternType = pattern;
        region->params = params;
        const double x = 10.0 * i;
        region->vertices = {{x, 0}, {x + 5, 0}, {x + 5, 5}, {x, 5}};
        fill->boundaries.push_back(std::move(region));
    }
    return fill;
}

// An exchange over plain fields and edits that the test types into
// without leaving them, as a key press that changes the pattern does.
class HeldExchange : public DataExchange {
public:
    HeldExchange(ExchangeMode mode, std::map<std::string, FieldValue>& fields,
                 std::map<std::string, std::unique_ptr<CjxEdit>>& edits)
        : DataExchange(mode), fields_(fields), edits_(edits)
    {}
    CjxEdit* Edit(std::string_view field) override
    {
        const std::string name(field);
        if (name.starts_with("fill.value") && !name.ends_with(".apply")) {
            auto& edit = edits_[name];
            if (!edit)
                edit = std::make_unique<CjxEdit>(name);
            return edit.get();
        }
        return nullptr;
    }

protected:
    std::optional<FieldValue> Read(std::string_view field) override
    {
        const auto it = fields_.find(std::string(field));
        return it == fields_.end() ? std::nullopt : std::optional<FieldValue>(it->second);
    }
    bool Modified(std::string_view) override { return false; }
    void Write(std::string_view field, const FieldValue& value) override
    {
        fields_[std::string(field)] = value;
    }

private:
    std::map<std::string, FieldValue>& fields_;
    std::map<std::string, std::unique_ptr<CjxEdit>>& edits_;
};

class FillPageTest : public PropSheetBenchOn<PlainSite> {
protected:
    void SetUp() override
    {
        PropSheetBenchOn::SetUp();
        // Option values that tell each field apart.
        HatchOptions& h = Options().Hatch;
        h.SL_A = 31, h.SL_S = 5.5;
        h.SC_A0 = 32, h.SC_A1 = 132, h.SC_S0 = 6.5, h.SC_S1 = 7.5;
        h.CY_A = 33, h.CY_S = 2.5, h.CY_F = 1.25;
        h.ST_A = 40;
    }
    void TearDown() override
    {
        PropSheetBenchOn::TearDown();
        ResetOptionValues();
    }
    std::map<std::string, FieldValue> Loaded() const
    {
        return host.Loaded(DialogKind::PropSheet).at(0);
    }
    bool SaidRange(size_t before) const
    {
        return messages.messages().size() > before &&
               messages.messages().back().text.find(u"数値の入力範囲は") != std::u16string::npos;
    }
};

std::vector<double> Block(const CKRVFill& fill, size_t boundary = 0)
{
    return fill.boundaries.at(boundary)->params;
}

} // namespace

// Each stored pattern shows as its choice, its values in the dialog's order
// of fields (cross: angle, spacing, angle 2, spacing 2; double and triple:
// angle, spacing, gap) and the unused slots closed.
TEST_F(FillPageTest, EachPatternShowsItsValuesInTheirFields)
{
    struct Case {
        int32_t stored;
        std::vector<double> block;
        double choice;
        std::vector<std::u16string> shown; // value1 …, as many as the pattern uses
        std::u16string thirdLabel;
    };
    const Case cases[] = {
        {0, {}, 0, {u"100"}, u"未定義"},
        {15, {25}, 0, {u"25"}, u"未定義"},
        {1, {30, 2.5}, 1, {u"30", u"2.5"}, u"未定義"},
        {2, {10, 100, 3, 4}, 2, {u"10", u"3", u"100", u"4"}, u"角度２(&R)"},
        {3, {20, 6, 1.5}, 3, {u"20", u"6", u"1.5"}, u"隙間(&G)"},
        {8, {-15, 16}, 8, {u"-15", u"16"}, u"未定義"},
        {10, {0, 2, 1.75}, 10, {u"0", u"2", u"1.75"}, u"間隔増加率(&G)"},
        {12, {5, 18, 28, 2, 3}, 12, {u"5", u"18", u"28", u"2", u"3"}, u"ブロック幅(&W)"},
        {13, {-5, 8, 9, 1, 0.5}, 13, {u"-5", u"8", u"9", u"1", u"0.5"}, u"ブロック幅(&W)"},
        {14, {15, 7, 0.5}, 14, {u"15", u"7", u"0.5"}, u"隙間(&G)"},
        {4, {}, 4, {}, u"未定義"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        owned.clear();
        host = ScriptedDialogHost{};
        Add(Fill(c.stored, c.block));
        auto sheet = Sheet();
        sheet->BuildPages();
        ASSERT_EQ(sheet->Pages().front()->Prefix(), "fill");
        const auto& page = static_cast<const CDlgPropFill&>(*sheet->Pages().front());
        EXPECT_EQ(page.LabelText(2), c.thirdLabel);
        (void)Run({{}, kIdCancel});
        EXPECT_EQ(std::get<double>(Loaded().at("fill.pattern")), c.choice);
        EXPECT_EQ(std::get<double>(Loaded().at("fill.pattern.apply")), 1.0);
        for (int s = 0; s < CDlgPropFill::kSlots; ++s) {
            const std::string field = "fill.value" + std::to_string(s + 1);
            EXPECT_EQ(sheet->FieldEnabled(field), size_t(s) < c.shown.size()) << field;
            EXPECT_EQ(std::get<double>(Loaded().at(field + ".apply")), 0.0) << field;
            if (size_t(s) < c.shown.size())
                EXPECT_EQ(std::get<std::u16string>(Loaded().at(field)), c.shown[size_t(s)])
                    << field;
        }
    }
}

// Typed values go to their places in every boundary of every fill; the
// fields not typed keep their exact stored values.
TEST_F(FillPageTest, TypedValuesGoToTheirPlacesInEveryBoundary)
{
    struct Case {
        int32_t stored;
        std::vector<double> block;
        ScriptedDialogHost::Answer::Fields typed;
        std::vector<double> written;
    };
    const Case cases[] = {
        {1, {30, 2.123456789}, {{"fill.value1", u"-45"}}, {-45, 2.123456789}},
        {2, {10, 100, 3, 4}, {{"fill.value2", 9.0}, {"fill.value3", 120.0}}, {10, 120, 9, 4}},
        {3, {20, 6, 1.5}, {{"fill.value3", 2.25}}, {20, 6, 2.25}},
        {10, {0, 2, 1.75}, {{"fill.value2", 3.0}, {"fill.value3", u"1"}}, {0, 3, 1}},
        {14, {15, 7, 0.5}, {{"fill.value2", 8.0}}, {15, 8, 0.5}},
        {13, {-5, 8, 9, 1, 0.5}, {{"fill.value5", 4.0}}, {-5, 8, 9, 1, 4}},
        {15, {25}, {{"fill.value1", 60.0}}, {60}},
        // A stored solid 0 is opaque; its box alone stores it as 15.
        {0, {}, {{"fill.value1.apply", 1.0}}, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        owned.clear();
        host = ScriptedDialogHost{};
        CKRVFill& first = Add(Fill(c.stored, c.block, 2));
        CKRVFill& second = Add(Fill(c.stored, c.block));
        EXPECT_EQ(Run({c.typed}), kIdOk);
        for (const CKRVFill* fill : {&first, &second})
            for (size_t b = 0; b < fill->boundaries.size(); ++b) {
                EXPECT_EQ(fill->boundaries[b]->patternType, c.stored == 0 ? 15 : c.stored);
                EXPECT_EQ(Block(*fill, b), c.written);
            }
    }
}

// Fills of different patterns leave the pattern box off and show the first
// one's pattern with the options' values. OK alone changes nothing; a
// typed spacing, with the angle's box off, goes to the fills of that
// pattern only.
TEST_F(FillPageTest, MixedPatternsWriteOnlyWhatWasTypedToTheirOwnPattern)
{
    CKRVFill& single = Add(Fill(1, {30, 2}));
    CKRVFill& cross = Add(Fill(2, {10, 100, 3, 4}));
    EXPECT_EQ(Run({{}}), kIdOk);
    EXPECT_EQ(std::get<double>(Loaded().at("fill.pattern")), 1.0);
    EXPECT_EQ(std::get<double>(Loaded().at("fill.pattern.apply")), 0.0);
    EXPECT_EQ(std::get<std::u16string>(Loaded().at("fill.value1")), u"31");
    EXPECT_EQ(std::get<std::u16string>(Loaded().at("fill.value2")), u"5.5");
    EXPECT_EQ(site.begun, 0);
    EXPECT_EQ(Block(single), (std::vector<double>{30, 2}));

    EXPECT_EQ(Run({{{"fill.value2", 8.0}}}), kIdOk);
    EXPECT_EQ(site.begun, 1);
    EXPECT_EQ(single.boundaries[0]->patternType, 1);
    EXPECT_EQ(Block(single), (std::vector<double>{30, 8}));
    EXPECT_EQ(cross.boundaries[0]->patternType, 2);
    EXPECT_EQ(Block(cross), (std::vector<double>{10, 100, 3, 4}));
}

// A chosen pattern goes to every fill with the values shown for it; one
// without values leaves no block.
TEST_F(FillPageTest, AChosenPatternGoesToEveryFill)
{
    struct Case {
        ScriptedDialogHost::Answer::Fields typed;
        int32_t pattern;
        std::vector<double> written;
    };
    const Case cases[] = {
        {{{"fill.pattern", 10.0}}, 10, {33, 2.5, 1.25}},
        {{{"fill.pattern", 10.0}, {"fill.value3", 1.5}}, 10, {33, 2.5, 1.5}},
        {{{"fill.pattern", 2.0}}, 2, {32, 132, 6.5, 7.5}},
        {{{"fill.pattern", 4.0}}, 4, {}},
        {{{"fill.pattern", 0.0}}, 15, {40}},
        // The pattern box set by hand gives the shown pattern.
        {{{"fill.pattern.apply", 1.0}}, 1, {31, 5.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        owned.clear();
        host = ScriptedDialogHost{};
        CKRVFill& single = Add(Fill(1, {30, 2}, 2));
        CKRVFill& cross = Add(Fill(2, {10, 100, 3, 4}));
        EXPECT_EQ(Run({c.typed}), kIdOk);
        for (const CKRVFill* fill : {&single, &cross})
            for (size_t b = 0; b < fill->boundaries.size(); ++b) {
                EXPECT_EQ(fill->boundaries[b]->patternType, c.pattern);
                if (c.pattern == 1 && fill == &single)
                    EXPECT_EQ(Block(*fill, b), (std::vector<double>{30, 2}));
                else
                    EXPECT_EQ(Block(*fill, b), c.written);
            }
    }
}

// Two fills of one pattern: the typed angle goes to both, each keeps its
// own spacing.
TEST_F(FillPageTest, OnlyTheTypedValueGoesToFillsSharingThePattern)
{
    CKRVFill& a = Add(Fill(1, {30, 2}));
    CKRVFill& b = Add(Fill(1, {60, 9}));
    EXPECT_EQ(Run({{{"fill.value1", 15.0}}}), kIdOk);
    EXPECT_EQ(Block(a), (std::vector<double>{15, 2}));
    EXPECT_EQ(Block(b), (std::vector<double>{15, 9}));
}

// Values typed for a pattern are still there after choosing another and
// coming back, even when the choice is the first thing to take the fields.
TEST_F(FillPageTest, TypedValuesAreKeptPerPattern)
{
    CKRVFill& fill = Add(Fill(10, {0, 2, 1.75}));
    EXPECT_EQ(Run({{{"fill.value2", 3.5}, {"fill.pattern", 1.0}, {"fill.pattern", 10.0}}}), kIdOk);
    EXPECT_EQ(fill.boundaries[0]->patternType, 10);
    EXPECT_EQ(Block(fill), (std::vector<double>{0, 3.5, 1.75}));

    owned.clear();
    auto& again = Add(Fill(10, {0, 2, 1.75}));
    (void)again;
    auto sheet = Sheet();
    sheet->BuildPages();
    auto& page = static_cast<CDlgPropFill&>(*sheet->Pages().front());
    std::map<std::string, FieldValue> fields;
    std::map<std::string, std::unique_ptr<CjxEdit>> edits;
    HeldExchange load(ExchangeMode::Load, fields, edits);
    ASSERT_TRUE(sheet->UpdateData(load));
    edits.at("fill.value3")->OnTextChanged(u"2.5"); // typed, not left
    fields["fill.pattern"] = 1.0;
    HeldExchange away(ExchangeMode::Save, fields, edits);
    ASSERT_TRUE(sheet->UpdateData(away));
    EXPECT_EQ(page.pattern, 1);
    fields["fill.pattern"] = 10.0;
    HeldExchange back(ExchangeMode::Save, fields, edits);
    ASSERT_TRUE(sheet->UpdateData(back));
    EXPECT_EQ(page.pattern, 10);
    EXPECT_EQ(page.values[2], 2.5);
}

// Values outside their limits, or no number at all, are refused with the
// range message; the fill keeps its block.
TEST_F(FillPageTest, ValuesOutOfRangeAreRefused)
{
    struct Case {
        int32_t stored;
        std::vector<double> block;
        const char* field;
        std::u16string typed;
    };
    const Case cases[] = {
        {10, {0, 2, 1.75}, "fill.value3", u"0.5"},
        {1, {30, 2}, "fill.value1", u"181"},
        {1, {30, 2}, "fill.value2", u"0"},
        {15, {25}, "fill.value1", u"101"},
        {15, {25}, "fill.value1", u"-1"},
        {1, {30, 2}, "fill.value1", u"abc"},
        {12, {5, 18, 28, 2, 3}, "fill.value4", u"-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        owned.clear();
        host = ScriptedDialogHost{};
        const size_t said = messages.messages().size();
        CKRVFill& fill = Add(Fill(c.stored, c.block));
        (void)Run({{{c.field, c.typed}}});
        EXPECT_TRUE(SaidRange(said));
        EXPECT_EQ(Block(fill), c.block);
    }
}

// Text that is no number, taken with the fields while the user is still
// typing (no check on leaving the field), is refused rather than read as
// a value within the limits.
TEST_F(FillPageTest, TextThatIsNoNumberIsRefusedWhenTaken)
{
    struct Case {
        int32_t stored;
        std::vector<double> block;
        const char* field;
    };
    const Case cases[] = {
        {1, {30, 2}, "fill.value1"},
        {1, {30, 2}, "fill.value2"},
        {15, {25}, "fill.value1"},
        {10, {0, 2, 1.75}, "fill.value3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        owned.clear();
        Add(Fill(c.stored, c.block));
        auto sheet = Sheet();
        sheet->BuildPages();
        std::map<std::string, FieldValue> fields;
        std::map<std::string, std::unique_ptr<CjxEdit>> edits;
        HeldExchange load(ExchangeMode::Load, fields, edits);
        ASSERT_TRUE(sheet->UpdateData(load));
        edits.at(c.field)->OnTextChanged(u"x");
        const size_t said = messages.messages().size();
        HeldExchange take(ExchangeMode::Save, fields, edits);
        EXPECT_FALSE(sheet->UpdateData(take));
        EXPECT_TRUE(SaidRange(said));
    }
}
