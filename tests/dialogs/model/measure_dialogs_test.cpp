// The scale and coordinate-management dialogs through the scripted host:
// the stored scale against hand-computed ratios and a naive search, the
// range checks that keep a dialog open, the buttons' end codes and the
// origin reset.
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_measure.h"
#include "dialogs/model/jx_edit.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"

namespace {

constexpr const char16_t* kScaleTermRange = u": \n\n数値の入力範囲は 1 から 32000 まで。";
constexpr const char16_t* kScaleRange = u": \n\n数値の入力範囲は 0.1 から 32000 まで。";

using MeasureDialogsTest = ModelDialogTest;

// A face whose edits hold whatever text a test puts in them, unchecked: what
// a save finds when the field's own check has not run.
class UncheckedFields : public DataExchange {
public:
    UncheckedFields(ExchangeMode mode, std::map<std::string, std::unique_ptr<CjxEdit>>& edits)
        : DataExchange(mode), edits_(edits)
    {}

    CjxEdit* Edit(std::string_view field) override
    {
        auto it = edits_.find(std::string(field));
        if (it == edits_.end())
            it = edits_.emplace(std::string(field), std::make_unique<CjxEdit>(std::string(field)))
                     .first;
        return it->second.get();
    }

protected:
    std::optional<FieldValue> Read(std::string_view) override { return std::nullopt; }
    bool Modified(std::string_view) override { return false; }
    void Write(std::string_view, const FieldValue&) override {}

private:
    std::map<std::string, std::unique_ptr<CjxEdit>>& edits_;
};

// Loads `dialog`, types `text` into `field` without leaving it, and saves.
bool SaveTyped(CjxDialog& dialog, const std::string& field, std::u16string_view text)
{
    std::map<std::string, std::unique_ptr<CjxEdit>> edits;
    UncheckedFields load(ExchangeMode::Load, edits);
    (void)dialog.UpdateData(load);
    edits.at(field)->OnTextChanged(text);
    UncheckedFields save(ExchangeMode::Save, edits);
    return dialog.UpdateData(save);
}

// The simplest a / b within the relative tolerance found by trying every
// denominator in turn, else the smallest error any terms within the limit
// reach.
struct Naive {
    bool within = false;
    int32_t a = 0, b = 0;
    double error = std::numeric_limits<double>::infinity();
};

Naive NaiveScaleRatio(double numerator, double denominator, double tolerance)
{
    const double x = numerator / denominator;
    Naive best;
    for (int32_t q = 1; q <= kMaxScaleTerm; ++q) {
        // The smallest numerator within the tolerance lies at the lower end
        // of the interval; the nearest next to x · q.
        const double lowest = std::ceil(x * (1 - tolerance) * q);
        const double near = std::floor(x * q);
        for (const double p : {lowest - 1, lowest, lowest + 1, near, near + 1}) {
            if (p < 1 || p > kMaxScaleTerm)
                continue;
            const double error = std::fabs(p / q - x);
            if (error <= tolerance * x && (!best.within || p < best.a))
                best = {true, static_cast<int32_t>(p), q, error};
            if (!best.within && error < best.error)
                best = {false, static_cast<int32_t>(p), q, error};
        }
        if (best.within)
            return best;
    }
    return best;
}

} // namespace

// OK stores the ratio typed in its exact smallest terms: 3 / 7 stays 3/7
// (not 10/23), 1 / 1.5 is 2/3.
TEST_F(MeasureDialogsTest, SetMeasureStoresExactRatios)
{
    struct Case {
        double numerator, denominator;
        int32_t a, b;
    };
    const Case cases[] = {
        {1, 2, 1, 2}, {2, 3, 2, 3}, {1, 1.5, 2, 3},    {3, 1, 3, 1},
        {1, 7, 1, 7}, {3, 7, 3, 7}, {0.5, 50, 1, 100}, {32000, 0.1, 32000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + " / " + std::to_string(c.denominator));
        CDlgSetMeasure dialog(1, 1);
        host.Queue(DialogKind::SetMeasure,
                   {{{"numerator", c.numerator}, {"denominator", c.denominator}}, kIdOk});
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_FALSE(dialog.measure);
        int32_t a = 0, b = 0;
        dialog.StoredScale(a, b);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    EXPECT_TRUE(messages.messages().empty());
}

// The scale opens as given; "測定" ends the dialog as cancelled with the
// measure flag; a term outside 0.1 … 32000 is refused with the range
// message and the dialog stays open.
TEST_F(MeasureDialogsTest, SetMeasureButtonsAndRange)
{
    CDlgSetMeasure shown(1, 100);
    host.Queue(DialogKind::SetMeasure, {{}, kIdCancel, {"measure"}});
    EXPECT_EQ(host.Show(shown), kIdCancel);
    EXPECT_TRUE(shown.measure);
    EXPECT_EQ(loadedText(DialogKind::SetMeasure, "numerator"), u"1");
    EXPECT_EQ(loadedText(DialogKind::SetMeasure, "denominator"), u"100");

    for (const double typed : {0.05, 32000.5}) {
        SCOPED_TRACE(typed);
        messages.reset();
        CDlgSetMeasure dialog(1, 100);
        host.Queue(DialogKind::SetMeasure, {{{"denominator", typed}}, kIdOk});
        ASSERT_EQ(host.Show(dialog), kIdOk) << "the field took back what it held";
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, kScaleRange);
        EXPECT_EQ(dialog.denominator, 100);
    }

    // Text that does not evaluate is no scale; it used to count as 1.
    CDlgSetMeasure unreadable(2, 100);
    messages.reset();
    EXPECT_FALSE(SaveTyped(unreadable, "numerator", u"abc"));
    EXPECT_EQ(unreadable.numerator, 2);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, kScaleRange);
}

// Worked by hand: the simplest ratio within the tolerance, the nearest the
// terms reach beyond it, and no answer for what is no positive number.
TEST_F(MeasureDialogsTest, SimplestScaleRatioByHand)
{
    struct Case {
        double numerator, denominator, tolerance;
        int32_t a, b;
    };
    const Case cases[] = {
        {10.0017, 1000, 1e-3, 1, 100}, // 1/99 is 1 % off
        {1000, 10, 1e-9, 100, 1},
        {3.14159265, 1, 1e-3, 22, 7}, // 19/6 is 0.8 % off
        {355, 113, 1e-9, 355, 113},
        {2, 5, 0.2, 1, 3}, // 1/2 is 25 % off, 1/3 16.7 %
        {0.4, 1, 0, 2, 5},
        {50000, 1, 1e-9, 32000, 1}, // beyond the terms
        {1, 50000, 1e-9, 1, 32000},
        {40000, 3, 1e-9, 26667, 2}, // 13333.5: 40000/3 needs a larger term
        {1, 3.0000001, 1e-6, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + " : " + std::to_string(c.denominator));
        int32_t a = -1, b = -1;
        ASSERT_TRUE(SimplestScaleRatio(c.numerator, c.denominator, c.tolerance, a, b));
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double refused[][2] = {{0, 1}, {1, 0}, {-1, 2}, {2, -1}, {nan, 1}, {1, inf}};
    for (const auto& r : refused) {
        SCOPED_TRACE(std::to_string(r[0]) + " : " + std::to_string(r[1]));
        int32_t a = 7, b = 9;
        EXPECT_FALSE(SimplestScaleRatio(r[0], r[1], 1e-9, a, b));
        EXPECT_EQ(a, 7);
        EXPECT_EQ(b, 9);
    }
}

// Against a search through every denominator: the same simplest ratio
// within the tolerance, else a ratio as near as the nearest there is.
TEST_F(MeasureDialogsTest, SimplestScaleRatioMatchesNaiveSearch)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> tenths(1, 320000);
    const double tolerances[] = {0, 1e-9, 1e-6, 1e-3, 1e-2};
    for (int i = 0; i < 200; ++i) {
        const double numerator = tenths(random) / 10.0;
        const double denominator =
            i % 3 == 0 ? tenths(random) % 2000 / 10.0 + 0.1 : tenths(random) / 10.0;
        const double tolerance = tolerances[i % 5];
        SCOPED_TRACE(std::to_string(numerator) + " : " + std::to_string(denominator) + " ± " +
                     std::to_string(tolerance));
        const Naive naive = NaiveScaleRatio(numerator, denominator, tolerance);
        int32_t a = 0, b = 0;
        ASSERT_TRUE(SimplestScaleRatio(numerator, denominator, tolerance, a, b));
        if (naive.within) {
            EXPECT_EQ(a, naive.a);
            EXPECT_EQ(b, naive.b);
        } else {
            EXPECT_EQ(std::fabs(double(a) / b - numerator / denominator), naive.error);
        }
    }
}

// Scale terms, offsets as they open; offsets take expressions; the unit
// stays as given.
TEST_F(MeasureDialogsTest, SetMeasure2TakesTheValues)
{
    CoordinateValues start;
    start.numerator = 1;
    start.denominator = 500;
    start.unit = 3;
    start.offsetX = -12;
    start.offsetY = 34;
    CDlgSetMeasure2 dialog(start);
    host.Queue(DialogKind::SetMeasure2,
               {{{"numerator", 2.0}, {"denominator", 250.0}, {"offsetX", std::u16string(u"10*3")}},
                kIdOk});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::SetMeasure2, "numerator"), u"1");
    EXPECT_EQ(loadedText(DialogKind::SetMeasure2, "denominator"), u"500");
    EXPECT_EQ(loadedText(DialogKind::SetMeasure2, "offsetX"), u"-12");
    EXPECT_EQ(loadedText(DialogKind::SetMeasure2, "offsetY"), u"34");
    EXPECT_EQ(dialog.values.numerator, 2);
    EXPECT_EQ(dialog.values.denominator, 250);
    EXPECT_EQ(dialog.values.unit, 3);
    EXPECT_EQ(dialog.values.offsetX, 30);
    EXPECT_EQ(dialog.values.offsetY, 34);
    EXPECT_TRUE(messages.messages().empty());
}

// Each pointing button takes the fields, then ends with its code; a scale
// term the field refuses as they are taken fails the exchange, which keeps
// the dialog open with the range message. "原点初期化" takes nothing.
TEST_F(MeasureDialogsTest, SetMeasure2ButtonsTakeTheFieldsFirst)
{
    struct Case {
        const char* button;
        int code;
    };
    const Case cases[] = {{"measure", CDlgSetMeasure2::kMeasureCode},
                          {"pick", CDlgSetMeasure2::kPickCode},
                          {"threePoints", CDlgSetMeasure2::kThreePointsCode}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CDlgSetMeasure2 taken(CoordinateValues{});
        host.Queue(DialogKind::SetMeasure2, {{{"denominator", 200.0}}, kIdCancel, {c.button}});
        EXPECT_EQ(host.Show(taken), c.code);
        EXPECT_EQ(taken.values.denominator, 200);
        EXPECT_TRUE(taken.ButtonTakesFields(c.button));
    }
    EXPECT_FALSE(CDlgSetMeasure2(CoordinateValues{}).ButtonTakesFields("resetOrigin"));

    for (const char16_t* typed : {u"0", u"32001", u"abc"}) {
        SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
        messages.reset();
        CoordinateValues start;
        start.denominator = 100;
        CDlgSetMeasure2 refused(start);
        EXPECT_FALSE(SaveTyped(refused, "denominator", typed));
        EXPECT_EQ(refused.values.denominator, 100);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, kScaleTermRange);
    }

    // A term typed outside the limits is put back as the field is left.
    for (const double typed : {0.0, 32001.0}) {
        SCOPED_TRACE(typed);
        messages.reset();
        CDlgSetMeasure2 dialog(CoordinateValues{});
        host.Queue(DialogKind::SetMeasure2, {{{"numerator", typed}}, kIdOk});
        ASSERT_EQ(host.Show(dialog), kIdOk);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, kScaleTermRange);
        EXPECT_EQ(dialog.values.numerator, 1);
    }
}

// "原点初期化" asks first: Cancel changes nothing; OK puts the origin at
// the layer's bottom left (its height in whole mm), clears the offsets and
// rotation, sets the flip flag, stores them at once and shows "0" in both
// offset boxes, which OK then takes.
TEST_F(MeasureDialogsTest, SetMeasure2ResetsTheOrigin)
{
    CoordinateValues start;
    start.denominator = 500;
    start.offsetX = 120;
    start.offsetY = -45;
    start.originX = 10.5;
    start.originY = 20.25;
    start.rotation = 0.3;
    start.flip = 0;

    std::vector<CoordinateValues> stored;
    CDlgSetMeasure2 declined(start);
    declined.layerHeightMm = 297.9;
    declined.storeOrigin = [&](const CoordinateValues& v) { stored.push_back(v); };
    messages.queueAnswer(MessageAnswer::Cancel);
    host.Queue(DialogKind::SetMeasure2, {{}, kIdOk, {"resetOrigin"}});
    ASSERT_EQ(host.Show(declined), kIdOk);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, u"測量原点を初期化しますか？");
    EXPECT_EQ(messages.messages()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(messages.messages()[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(declined.values.offsetX, 120);
    EXPECT_EQ(declined.values.offsetY, -45);
    EXPECT_EQ(declined.values.originX, 10.5);
    EXPECT_EQ(declined.values.originY, 20.25);
    EXPECT_EQ(declined.values.rotation, 0.3);
    EXPECT_EQ(declined.values.flip, 0);

    CDlgSetMeasure2 reset(start);
    reset.layerHeightMm = 297.9;
    reset.storeOrigin = [&](const CoordinateValues& v) { stored.push_back(v); };
    host.Queue(DialogKind::SetMeasure2, {{{"numerator", 2.0}}, kIdOk, {"resetOrigin"}});
    ASSERT_EQ(host.Show(reset), kIdOk);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].offsetX, 0);
    EXPECT_EQ(stored[0].offsetY, 0);
    EXPECT_EQ(stored[0].originX, 0);
    EXPECT_EQ(stored[0].originY, 297);
    EXPECT_EQ(stored[0].rotation, 0);
    EXPECT_EQ(stored[0].flip, 1);
    EXPECT_EQ(reset.values.offsetX, 0) << "the box showed 0 when OK took it";
    EXPECT_EQ(reset.values.offsetY, 0);
    EXPECT_EQ(reset.values.numerator, 2);
    EXPECT_EQ(reset.values.denominator, 500);
}

// The measured length shows to 6 decimals with its unit, and the real
// length starts as the measured one unless one is given; OK wants a
// positive number.
TEST_F(MeasureDialogsTest, Measure2PTakesThePositiveRealLength)
{
    CDlgMeasure2P offered(12.3456789, 0);
    EXPECT_DOUBLE_EQ(offered.measured, 12.345679);
    host.Queue(DialogKind::Measure2P, {{}, kIdOk});
    ASSERT_EQ(host.Show(offered), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::Measure2P, "measured"), u"12.345679 mm");
    EXPECT_EQ(loadedText(DialogKind::Measure2P, "real"), u"12.345679");
    EXPECT_DOUBLE_EQ(offered.real, 12.345679);

    CDlgMeasure2P typed(10, 0);
    host.Queue(DialogKind::Measure2P, {{{"real", 1000.0}}, kIdOk});
    ASSERT_EQ(host.Show(typed), kIdOk);
    EXPECT_EQ(typed.real, 1000);
    EXPECT_EQ(CDlgMeasure2P(10, 250).real, 250);

    struct Case {
        std::u16string text;
        bool said; // "値が無効です"
    };
    const Case refused[] = {{u"", false}, {u"abc", true}, {u"0", true}, {u"-3", true}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        messages.reset();
        CDlgMeasure2P dialog(10, 0);
        EXPECT_FALSE(SaveTyped(dialog, "real", c.text));
        EXPECT_EQ(dialog.real, 10);
        ASSERT_EQ(messages.messages().size(), c.said ? 1u : 0u);
        if (c.said) {
            EXPECT_EQ(messages.messages()[0].text, u"値が無効です");
            EXPECT_EQ(messages.messages()[0].icon, MessageIcon::Error);
        }
    }
    CDlgMeasure2P plain(10, 0);
    EXPECT_TRUE(SaveTyped(plain, "real", u"1500"));
    EXPECT_EQ(plain.real, 1500);
}

namespace {

ScaledDrawing* scaledDrawing = nullptr;

} // namespace

// The measured length shows in the display unit and the real length
// offered is it at the drawing's measuring ratio, so taking it keeps the
// scale: cm at 1/50, 20 mm shows 2.000000 cm and offers 100 (cm).
TEST_F(MeasureDialogsTest, Measure2PSpeaksTheDisplayUnitAtTheScale)
{
    struct Case {
        int32_t unit;
        int32_t numerator, denominator; // 0: no drawing
        double mm;
        const char16_t* shown;
        const char16_t* offered;
        double measured, real;
    };
    const Case cases[] = {
        {1, 1, 50, 20, u"2.000000 cm", u"100", 2, 100},
        {2, 1, 100, 1234.5, u"1.234500 m", u"123.45", 1.2345, 123.45},
        {3, 0, 0, 50.8, u"2.000000 inch", u"2", 2, 2},
        {0, 2, 1, 7.0000004, u"7.000000 mm", u"3.5", 7, 3.5},
    };
    ScaledDrawing drawing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        ResetOptionValues();
        Options().DisplayUnit = c.unit;
        if (c.numerator) {
            drawing.numerator = c.numerator;
            drawing.denominator = c.denominator;
            scaledDrawing = &drawing;
            SetActiveDocumentLookup([]() -> DocumentServices* { return scaledDrawing; });
        } else {
            SetActiveDocumentLookup(nullptr);
        }
        CDlgMeasure2P dialog(c.mm, 0);
        host.Queue(DialogKind::Measure2P, {{}, kIdOk});
        const size_t showing = host.Loaded(DialogKind::Measure2P).size();
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_EQ(loadedText(DialogKind::Measure2P, "measured", showing), c.shown);
        EXPECT_EQ(loadedText(DialogKind::Measure2P, "real", showing), c.offered);
        EXPECT_EQ(dialog.UnitText(), std::u16string_view(c.shown).substr(9));
        EXPECT_DOUBLE_EQ(dialog.measured, c.measured);
        EXPECT_DOUBLE_EQ(dialog.real, c.real);
    }
    SetActiveDocumentLookup(nullptr);
    scaledDrawing = nullptr;
    ResetOptionValues();
}
