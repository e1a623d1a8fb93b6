// The exchange helpers over edit fields without windows: typed text to
// the variable of each type, variables back to text, the range helpers'
// short form, limits and defaults, and the load modes. Expected values are
// worked out by hand.
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/jx_edit.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

// One dialog's fields: edits by name, and plain fields for the rest.
class Fields : public DataExchange {
public:
    Fields(ExchangeMode mode, std::map<std::string, std::unique_ptr<CjxEdit>>& edits,
           std::map<std::string, FieldValue>& plain)
        : DataExchange(mode), edits_(edits), plain_(plain)
    {}

    CjxEdit* Edit(std::string_view field) override
    {
        const auto it = edits_.find(std::string(field));
        return it == edits_.end() ? nullptr : it->second.get();
    }

protected:
    std::optional<FieldValue> Read(std::string_view field) override
    {
        const auto it = plain_.find(std::string(field));
        return it == plain_.end() ? std::nullopt : std::optional<FieldValue>(it->second);
    }
    bool Modified(std::string_view) override { return false; }
    void Write(std::string_view field, const FieldValue& value) override
    {
        plain_[std::string(field)] = value;
    }

private:
    std::map<std::string, std::unique_ptr<CjxEdit>>& edits_;
    std::map<std::string, FieldValue>& plain_;
};

class JxDdxTest : public testing::Test {
protected:
    HeadlessUi ui_;
    UiServices* previous_ = nullptr;
    std::map<std::string, std::unique_ptr<CjxEdit>> edits;
    std::map<std::string, FieldValue> plain;

    void SetUp() override
    {
        previous_ = installUiServices(&ui_);
        edits["f"] = std::make_unique<CjxEdit>("f");
    }
    void TearDown() override { (void)installUiServices(previous_); }

    CjxEdit& field() { return *edits.at("f"); }
    Fields Exchange(ExchangeMode mode) { return Fields(mode, edits, plain); }
    const std::vector<HeadlessUi::Message>& messages() const { return ui_.messages(); }
};

constexpr const char16_t* kByteRange = u": \n\n数値の入力範囲は 0 から 255 まで。";
constexpr const char16_t* kIntRange = u": \n\n数値の入力範囲は -2147483648 から 2147483647 まで。";
constexpr const char16_t* kUIntRange = u": \n\n数値の入力範囲は 0 から 4294967295 まで。";

// Typed text saved into a variable of each type: the value, or a refused
// exchange with the range message of the type (none for a text that is
// not a number).
TEST_F(JxDdxTest, CalcSavesEveryType)
{
    enum Type { Byte, Int, UInt, Double };
    struct Case {
        Type type;
        const char16_t* typed;
        bool saved;
        double value;            // when saved
        const char16_t* message; // when refused; null: none
    };
    const Case cases[] = {
        {Byte, u"200", true, 200, nullptr},
        {Byte, u"2*100+55", true, 255, nullptr},
        {Byte, u"255.9", true, 255, nullptr},
        {Byte, u"300", false, 0, kByteRange},
        {Byte, u"256", false, 0, kByteRange},
        {Byte, u"-1", false, 0, kByteRange},
        {Byte, u"10 30 0", true, 10, nullptr},
        {Byte, u"3:4", true, 53, nullptr},
        {Int, u"-2.9", true, -2, nullptr},
        {Int, u"2^31-1", true, 2147483647, nullptr},
        {Int, u"-2^31", true, -2147483648.0, nullptr},
        {Int, u"2^31", false, 0, kIntRange},
        {Int, u"1e12", false, 0, kIntRange},
        {Int, u"-1e300", false, 0, kIntRange},
        {UInt, u"4294967295", true, 4294967295.0, nullptr},
        {UInt, u"-0.5", true, 0, nullptr},
        {UInt, u"4294967296", false, 0, kUIntRange},
        {UInt, u"-1", false, 0, kUIntRange},
        {Double, u"10 30 0", true, 10.5, nullptr},
        {Double, u"-10 30 0", true, -10.5, nullptr},
        // Seven significant digits: 10 + 30/60 + 20/3600 = 10.505555…
        {Double, u"10 30 20", true, 10.50556, nullptr},
        // atan(4/3) in degrees to twelve decimals.
        {Double, u"3:4", true, 53.130102354156, nullptr},
        {Double, u"(1+2)*3", true, 9, nullptr},
        {Double, u"  2^-1", true, 0.5, nullptr},
        {Double, u"1e300*1e300", false, 0, nullptr},
        {Double, u"abc", false, 0, nullptr},
        {Double, u"", false, 0, nullptr},
        {Double, u"10 20 30 40", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << toUtf8(c.typed));
        field().OnTextChanged(c.typed);
        const size_t before = messages().size();
        Fields save = Exchange(ExchangeMode::Save);
        double got = -99;
        switch (c.type) {
        case Byte: {
            uint8_t v = 7;
            DDX_CalcByte(save, "f", v);
            got = v;
            break;
        }
        case Int: {
            int32_t v = 7;
            DDX_CalcInt(save, "f", v);
            got = v;
            break;
        }
        case UInt: {
            uint32_t v = 7;
            DDX_CalcUInt(save, "f", v);
            got = v;
            break;
        }
        case Double: {
            double v = 7;
            DDX_CalcDouble(save, "f", v);
            got = v;
            break;
        }
        }
        EXPECT_EQ(save.Failed(), !c.saved);
        EXPECT_DOUBLE_EQ(got, c.saved ? c.value : 7) << "a refused value is never kept";
        EXPECT_EQ(field().Text(), c.typed) << "the typed text stays";
        if (c.message) {
            ASSERT_EQ(messages().size(), before + 1);
            EXPECT_EQ(messages().back().text, c.message);
        } else {
            EXPECT_EQ(messages().size(), before);
        }
    }
}

// An expression longer than any fixed buffer evaluates whole.
TEST_F(JxDdxTest, LongExpression)
{
    std::u16string typed = u"0";
    for (int i = 0; i < 40; ++i)
        typed += u"+1"; // 81 characters, 40
    typed += u"*2";     // the last term only: 41
    field().OnTextChanged(typed);
    double v = 0;
    Fields save = Exchange(ExchangeMode::Save);
    ASSERT_EQ(EvaluateControlExpression(save, "f", v), 1);
    EXPECT_EQ(v, 41);
}

// Variables loaded as text, in decimal and the double's fifteen digits,
// into edit and plain fields alike.
TEST_F(JxDdxTest, CalcLoadsEveryType)
{
    uint8_t b = 44;
    int32_t i = -7;
    uint32_t u = 4000000000u;
    double d = 1.0 / 3, tenth = 0.1;
    Fields load = Exchange(ExchangeMode::Load);
    edits["i"] = std::make_unique<CjxEdit>("i");
    DDX_CalcByte(load, "f", b);
    DDX_CalcInt(load, "i", i);
    DDX_CalcUInt(load, "u", u);
    DDX_CalcDouble(load, "d", d);
    DDX_CalcDouble(load, "t", tenth);
    EXPECT_EQ(field().Text(), u"44");
    EXPECT_FALSE(field().Modified());
    EXPECT_EQ(edits.at("i")->Text(), u"-7");
    EXPECT_EQ(plain.at("u"), FieldValue(std::u16string(u"4000000000")));
    EXPECT_EQ(plain.at("d"), FieldValue(std::u16string(u"0.333333333333333")));
    EXPECT_EQ(plain.at("t"), FieldValue(std::u16string(u"0.1")));
    // And back: a plain field saves through the same expression path.
    plain["u"] = std::u16string(u"4294967295");
    Fields save = Exchange(ExchangeMode::Save);
    DDX_CalcUInt(save, "u", u);
    EXPECT_FALSE(save.Failed());
    EXPECT_EQ(u, 4294967295u);
}

// A save first checks the field as it stands: a field that refuses its
// text fails the exchange silently and keeps the text.
TEST_F(JxDdxTest, CalcSaveOfARefusedField)
{
    field().SetRange(JxEditKind::kByte, 0, 100);
    field().OnTextChanged(u"300");
    uint8_t v = 5;
    Fields save = Exchange(ExchangeMode::Save);
    DDX_CalcByte(save, "f", v);
    EXPECT_TRUE(save.Failed());
    EXPECT_EQ(v, 5);
    EXPECT_EQ(field().Text(), u"300");
    EXPECT_TRUE(messages().empty());
}

// Mode -1 makes the loaded value, put within the limits, the restore
// value; mode -2 leaves modified fields alone.
TEST_F(JxDdxTest, LoadModes)
{
    field().SetRange(JxEditKind::kInt, 1, 10);
    int32_t v = 25;
    Fields remember = Exchange(ExchangeMode::LoadRemember);
    DDX_CalcInt(remember, "f", v);
    EXPECT_EQ(field().Text(), u"25") << "the field still shows the value";
    EXPECT_TRUE(field().RestoreValid());
    EXPECT_EQ(field().RestoreValue(), 1);

    field().OnTextChanged(u"3");
    Fields unmodified = Exchange(ExchangeMode::LoadUnmodified);
    DDX_CalcInt(unmodified, "f", v);
    EXPECT_EQ(field().Text(), u"3");
    std::u16string text = u"loaded";
    DDX_EditText(unmodified, "f", text);
    EXPECT_EQ(field().Text(), u"3");
    double d = 8;
    EXPECT_EQ(DDX_RangeDouble(unmodified, "f", d, 0, 10, -1, 1), 1);
    EXPECT_EQ(field().Text(), u"3") << "the range helpers keep the typed text too";
    EXPECT_EQ(d, 8);

    field().SetModified(false);
    DDX_CalcInt(unmodified, "f", v);
    EXPECT_EQ(field().Text(), u"25");
    DDX_EditText(unmodified, "f", text);
    EXPECT_EQ(field().Text(), u"loaded");
    EXPECT_FALSE(unmodified.Failed());

    // Text both ways.
    field().OnTextChanged(u"typed");
    Fields save = Exchange(ExchangeMode::Save);
    DDX_EditText(save, "f", text);
    EXPECT_EQ(text, u"typed");
}

// The range helpers: the short form, the value at full precision, the
// default for a text that is not a number, and an entry outside the limits
// that never reaches the variable.
TEST_F(JxDdxTest, RangeHelpers)
{
    double d = 5;
    Fields load = Exchange(ExchangeMode::Load);
    EXPECT_EQ(DDX_RangeDouble(load, "f", d, 0, 10000, -1, 1), 1);
    EXPECT_EQ(field().Text(), u"5");
    EXPECT_EQ(field().Kind(), JxEditKind::kDouble);

    struct Case {
        const char16_t* typed;
        int valid;
        double value;          // the variable afterwards
        const char16_t* shown; // the field afterwards
        bool message;
    };
    const Case cases[] = {
        {u"1/3", 1, 1.0 / 3, u"0.333333", false},
        {u"2*3", 1, 6, u"6", false},
        // Refused: the variable keeps 6, the field the restore value 5.
        {u"20000", 0, 6, u"5", true},
        {u"abc", 0, 6, u"5", true}, // the default -1 lies outside
        {u"10000", 1, 10000, u"10000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.typed));
        field().OnTextChanged(c.typed);
        const size_t before = messages().size();
        Fields save = Exchange(ExchangeMode::Save);
        EXPECT_EQ(DDX_RangeDouble(save, "f", d, 0, 10000, -1, 1), c.valid);
        EXPECT_FALSE(save.Failed()) << "the exchange goes on";
        EXPECT_EQ(d, c.value);
        EXPECT_EQ(field().Text(), c.shown);
        EXPECT_EQ(messages().size(), before + (c.message ? 1 : 0));
        if (c.message) {
            EXPECT_EQ(messages().back().text, u": \n\n数値の入力範囲は 0 から 10000 まで。");
        }
    }

    // Without validation the value is taken as it is.
    field().OnTextChanged(u"20000");
    Fields save = Exchange(ExchangeMode::Save);
    EXPECT_EQ(DDX_RangeDouble(save, "f", d, 0, 10000, -1, 0), 1);
    EXPECT_EQ(d, 20000);

    // Integers: truncated, the field keeps the short form of the entry.
    edits["n"] = std::make_unique<CjxEdit>("n");
    int32_t n = 4;
    EXPECT_EQ(DDX_RangeInt(load, "n", n, 0, 5, -1), 1);
    edits.at("n")->OnTextChanged(u"2.7");
    EXPECT_EQ(DDX_RangeInt(save, "n", n, 0, 5, -1), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(edits.at("n")->Text(), u"2.7");
    edits.at("n")->OnTextChanged(u"1e12");
    EXPECT_EQ(DDX_RangeInt(save, "n", n, 0, 5, -1), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(edits.at("n")->Text(), u"4") << "the restore value from the load";

    // No such edit: 0 and nothing changed.
    EXPECT_EQ(DDX_RangeInt(save, "none", n, 0, 5, -1), 0);
    EXPECT_EQ(n, 2);
}

// A field on a file dialog's child template, both ways: the template
// takes the file dialog's caption, which begins the range message; modes
// other than 0 read the field.
TEST_F(JxDdxTest, RangeDoubleInChild)
{
    class Template : public JxEditOwner {
    public:
        std::u16string caption;
        std::u16string Caption() const override { return caption; }
    } child;
    class ChildFields : public Fields {
    public:
        ChildFields(ExchangeMode mode, std::map<std::string, std::unique_ptr<CjxEdit>>& edits,
                    std::map<std::string, FieldValue>& plain, Template& child)
            : Fields(mode, edits, plain), child_(child)
        {}
        void TakeParentCaption() override { child_.caption = u"名前を付けて保存"; }

    private:
        Template& child_;
    };
    field().SetOwner(&child);
    const auto exchange = [&](ExchangeMode mode, double& value) {
        ChildFields dx(mode, edits, plain, child);
        DDX_RangeDoubleInChild(dx, "f", value, 0, 10, -1);
        EXPECT_FALSE(dx.Failed());
    };

    double d = 2.5;
    exchange(ExchangeMode::Load, d);
    EXPECT_EQ(field().Text(), u"2.5");
    EXPECT_EQ(field().Kind(), JxEditKind::kDouble);
    EXPECT_EQ(field().Lower(), 0);
    EXPECT_EQ(field().Upper(), 10);
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(messages().empty());

    struct Case {
        ExchangeMode mode;
        const char16_t* typed;
        double value;          // the variable afterwards (before: 7)
        const char16_t* shown; // the field afterwards
        bool message;
    };
    const Case cases[] = {
        {ExchangeMode::Save, u"1/4", 0.25, u"0.25", false},
        {ExchangeMode::Save, u"20", 7, u"2.5", true},  // restore value of the load
        {ExchangeMode::Save, u"abc", 7, u"2.5", true}, // the default -1 lies outside
        {ExchangeMode::LoadRemember, u"3*2", 6, u"6", false},
        {ExchangeMode::LoadUnmodified, u"4", 4, u"4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.typed));
        field().OnTextChanged(c.typed);
        const size_t before = messages().size();
        double v = 7;
        exchange(c.mode, v);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(field().Text(), c.shown);
        ASSERT_EQ(messages().size(), before + (c.message ? 1 : 0));
        if (c.message) {
            EXPECT_EQ(messages().back().text,
                      u"名前を付けて保存: \n\n数値の入力範囲は 0 から 10 まで。");
        }
    }

    // No such field: nothing happens.
    double none = 7;
    ChildFields dx(ExchangeMode::Save, edits, plain, child);
    DDX_RangeDoubleInChild(dx, "none", none, 0, 10, -1);
    EXPECT_EQ(none, 7);
}

// The first exchange may meet a field without a restore value: a refused
// entry never becomes it.
TEST_F(JxDdxTest, RefusedEntryIsNotRestored)
{
    double d = 5;
    Fields load = Exchange(ExchangeMode::Load);
    (void)DDX_RangeDouble(load, "f", d, 0, 10000, -1, 1);
    field().OnTextChanged(u"20000");
    Fields save = Exchange(ExchangeMode::Save);
    EXPECT_EQ(DDX_RangeDouble(save, "f", d, 0, 10000, -1, 1), 0);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(field().Text(), u"5");
    EXPECT_TRUE(field().Modified());
}

// The scripted host shows the helpers' fields as edits: what a script
// types is checked as the face checks it when the field is left.
TEST_F(JxDdxTest, ScriptedHostTypesIntoEdits)
{
    class Sizes : public CjxDialog {
    public:
        Sizes() : CjxDialog(DialogKind::Text) {}
        double length = 5;
        int32_t count = 3;
        std::u16string name = u"a";
        std::unique_ptr<CjxDialog> Clone() const override { return std::make_unique<Sizes>(*this); }
        void DoDataExchange(DataExchange& dx) override
        {
            (void)DDX_RangeDouble(dx, "length", length, 0, 10000, -1, 1);
            (void)DDX_RangeInt(dx, "count", count, 1, 9, -1);
            DDX_EditText(dx, "name", name);
        }
    };
    ScriptedDialogHost host;
    host.Queue(
        DialogKind::Text,
        {{{"length", std::u16string(u"2*3")}, {"count", 7.0}, {"name", std::u16string(u"b")}},
         kIdOk});
    Sizes first;
    EXPECT_EQ(host.Show(first), kIdOk);
    EXPECT_EQ(first.length, 6);
    EXPECT_EQ(first.count, 7);
    EXPECT_EQ(first.name, u"b");
    EXPECT_TRUE(messages().empty());
    const std::map<std::string, FieldValue> loaded = {{"length", std::u16string(u"5")},
                                                      {"count", std::u16string(u"3")},
                                                      {"name", std::u16string(u"a")}};
    EXPECT_EQ(host.Loaded(DialogKind::Text).at(0), loaded);

    // Refused on leaving: the message, and the value as it was.
    host.Queue(DialogKind::Text, {{{"length", std::u16string(u"20000")}}, kIdOk});
    Sizes second;
    EXPECT_EQ(host.Show(second), kIdOk);
    EXPECT_EQ(second.length, 5);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u": \n\n数値の入力範囲は 0 から 10000 まで。");
}

} // namespace
