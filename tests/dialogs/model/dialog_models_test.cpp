// The dialogs' models through the scripted host: each model's range checks
// and enable rules against hand-made tables, and the host's answers,
// records and exchange modes.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_img_layer_select.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/model/dlg_modify_text.h"
#include "dialogs/model/dlg_new_file.h"
#include "dialogs/model/dlg_resize_new.h"
#include "dialogs/model/file_dialog_new.h"
#include "dialogs/model/text_settings.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"

namespace {

class DialogModelsTest : public ModelDialogTest {
protected:
    DialogHost* previousHost = nullptr;

    void SetUp() override
    {
        ModelDialogTest::SetUp();
        previousHost = installDialogHost(&host);
    }
    void TearDown() override
    {
        (void)installDialogHost(previousHost);
        ModelDialogTest::TearDown();
    }
};

// A scan of 787 × 394 pixels at 200 dpi on the custom paper: 100 × 50 mm.
ResizeSettings customScan()
{
    ResizeSettings r;
    r.widthPixels = 787;
    r.heightPixels = 394;
    r.rowDpi = r.columnDpi = 200;
    r.paperIndex = kPaperUser;
    r.keepAspect = false;
    r.aspect = 394.0 / 787;
    return r;
}

// One field typed, then OK: the end code the dialog gives (a refused field
// keeps it open, and without another answer it is cancelled).
TEST_F(DialogModelsTest, RangeChecksOfEveryModel)
{
    using Make = std::function<std::unique_ptr<CjxDialog>()>;
    const Make newFile = [] { return std::make_unique<CDlgNewFile>(NewFileSettings{}); };
    const Make inputDpi = [] { return std::make_unique<CDlgInputDPI>(300); };
    const Make text = [] {
        textSettings().fixedSize = true; // the size box takes input
        return std::make_unique<CDlgModifyText>(u"A", LogFont{});
    };
    const Make resize = [] { return std::make_unique<CDlgResizeNew>(customScan()); };
    // A new file in a folder that does not exist: nothing to ask about.
    const Make save = [] {
        return std::make_unique<CKFileDialogNew>(false, u"", "/nonexistent/plan", 0,
                                                 std::filesystem::path());
    };
    struct Case {
        const char* name;
        Make make;
        const char* field;
        FieldValue typed;
        int end;
    };
    const Case cases[] = {
        // The resolution fields check themselves as they lose the focus: a
        // refused entry is reported and the field shows its value again,
        // which OK then takes.
        {"new file, coarsest", newFile, "dpi", 30.0, kIdOk},
        {"new file, too coarse", newFile, "dpi", 29.0, kIdOk},
        {"new file, an expression", newFile, "dpi", std::u16string(u"2*150"), kIdOk},
        {"new file, finest", newFile, "dpi", 2000.0, kIdOk},
        {"new file, too fine", newFile, "dpi", 2001.0, kIdOk},
        {"new file, text for a number", newFile, "dpi", std::u16string(u"x"), kIdOk},
        {"PDF, coarsest", inputDpi, "dpi", 30.0, kIdOk},
        {"PDF, too coarse", inputDpi, "dpi", 29.5, kIdOk},
        {"PDF, no number", inputDpi, "dpi", std::u16string(u"abc"), kIdOk},
        {"PDF, finest", inputDpi, "dpi", 2000.0, kIdOk},
        {"PDF, too fine", inputDpi, "dpi", 2400.0, kIdOk},
        {"text, lowest", text, "size", 0.0, kIdOk},
        {"text, too low", text, "size", -0.5, kIdCancel},
        {"text, highest", text, "size", 10000.0, kIdOk},
        {"text, too high", text, "size", 10000.5, kIdCancel},
        {"resize, coarsest", resize, "resolution", 30.0, kIdOk},
        {"resize, too coarse", resize, "resolution", 29.0, kIdCancel},
        {"resize, finest", resize, "resolution", 2000.0, kIdOk},
        {"resize, too fine", resize, "resolution", 2001.0, kIdCancel},
        {"resize, not whole", resize, "resolution", 200.5, kIdCancel},
        {"resize, scale 0", resize, "scaleNumerator", 0.0, kIdCancel},
        {"resize, scale 32000", resize, "scaleDenominator", 32000.0, kIdOk},
        {"resize, scale 32001", resize, "scaleDenominator", 32001.0, kIdCancel},
        {"resize, side 1 mm", resize, "width", 1.0, kIdOk},
        {"resize, side under 1 mm", resize, "width", 0.5, kIdCancel},
        {"resize, largest sheet", resize, "width", 515.0, kIdOk},
        {"resize, past the largest sheet", resize, "width", 516.0, kIdCancel},
        {"resize, A3 offered", resize, "paper", 2.0, kIdOk},
        {"resize, A2 not offered", resize, "paper", 3.0, kIdCancel},
        {"resize, no such paper", resize, "paper", 13.0, kIdCancel},
        {"save, any filter", save, "filter", 7.0, kIdOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CjxDialog> dialog = c.make();
        host.Queue(dialog->Kind(), {{{c.field, c.typed}}, kIdOk});
        EXPECT_EQ(dialogHost().Show(*dialog), c.end);
    }
    // The sheet past the largest says so once; the resolution fields name
    // their range each time they refuse; the spin fields refuse silently.
    size_t sheet = 0, range = 0;
    for (const auto& m : messages.messages()) {
        sheet += m.text == u"サポート外の用紙サイズです。";
        range += m.text.find(u"数値の入力範囲は 30 から 2000 まで。") != std::u16string::npos;
    }
    EXPECT_EQ(sheet, 1u);
    EXPECT_EQ(range, 6u);
    EXPECT_EQ(messages.messages().size(), sheet + range);
}

// Which fields take input: the resize dialog's custom size and keep-aspect
// with the custom paper, its orientation with a paper of the table; every
// field of the other dialogs always. Typing into a disabled field is the
// script's fault.
TEST_F(DialogModelsTest, EnableRules)
{
    ResizeSettings a4 = customScan();
    a4.paperIndex = 1;
    const CDlgResizeNew onA4(a4), custom(customScan());
    struct Case {
        const char* field;
        bool onA4, custom;
    };
    const Case cases[] = {
        {"paper", true, true},          {"orientation", true, false},
        {"width", false, true},         {"height", false, true},
        {"keepAspect", false, true},    {"resolution", true, true},
        {"scaleNumerator", true, true}, {"scaleDenominator", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(onA4.FieldEnabled(c.field), c.onA4) << c.field;
        EXPECT_EQ(custom.FieldEnabled(c.field), c.custom) << c.field;
    }
    NewFileSettings customPaper;
    customPaper.paperIndex = kPaperUser;
    const CDlgNewFile newFile{NewFileSettings{}}, newCustom{customPaper};
    for (const char* field : {"width", "height"}) {
        EXPECT_FALSE(newFile.FieldEnabled(field)) << field;
        EXPECT_TRUE(newCustom.FieldEnabled(field)) << field;
    }
    const CDlgModifyText text{u"A", LogFont{}};
    const CDlgInputDPI dpi{300};
    const CKFileDialogNew save{false, u"", "/nonexistent/plan", 0, std::filesystem::path()};
    const CDlgImgLayerSelect layers({u"A", u"B"}, {});
    for (const CjxDialog* d :
         std::initializer_list<const CjxDialog*>{&newFile, &text, &dpi, &save, &layers})
        for (const char* field : {"dpi", "paper", "text", "name", "layer.0"})
            EXPECT_TRUE(d->FieldEnabled(field)) << field;

    // The paper typed first enables the size typed after it.
    CDlgResizeNew resize(a4);
    host.Queue(DialogKind::Resize, {{{"paper", 12.0}, {"width", 120.0}}, kIdOk});
    ASSERT_EQ(host.Show(resize), kIdOk);
    EXPECT_EQ(resize.customWidthMm, 120);
    CDlgResizeNew refused(a4);
    host.Queue(DialogKind::Resize, {{{"width", 120.0}}, kIdOk});
    EXPECT_THROW(host.Show(refused), std::logic_error);
}

// No layer left: Yes to choosing again keeps the dialog open for the next
// answer; No ends it as cancelled. The command's flags past the list stay.
TEST_F(DialogModelsTest, LayerChoiceAsksAndAnswersTheFlags)
{
    std::array<int32_t, 255> prepared{};
    prepared.fill(1);
    CDlgImgLayerSelect dialog({u"A", u"B", u"C"}, prepared);
    host.Queue(DialogKind::LayerChoice,
               {{{"layer.0", 0.0}, {"layer.1", 0.0}, {"layer.2", 0.0}}, kIdOk});
    host.Queue(DialogKind::LayerChoice, {{{"layer.1", 1.0}}, kIdOk});
    messages.queueAnswer(MessageAnswer::Yes);
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.Choice()[0], 0);
    EXPECT_EQ(dialog.Choice()[1], 1);
    EXPECT_EQ(dialog.Choice()[2], 0);
    EXPECT_EQ(dialog.Choice()[3], 1);
    ASSERT_EQ(messages.messages().size(), 1u);

    CDlgImgLayerSelect none({u"A"}, prepared);
    host.Queue(DialogKind::LayerChoice, {{{"layer.0", 0.0}}, kIdOk});
    host.Queue(DialogKind::LayerChoice, {{{"layer.0", 1.0}}, kIdOk}); // never reached
    messages.queueAnswer(MessageAnswer::No);
    EXPECT_EQ(host.Show(none), kIdCancel);
    EXPECT_EQ(none.Choice(), prepared);
}

// Answers are taken in order per kind, then the standing one; without
// either the dialog is cancelled. The records keep each model as shown
// and the fields it loaded.
TEST_F(DialogModelsTest, ScriptedHostAnswersAndRecords)
{
    CDlgInputDPI first(300);
    EXPECT_EQ(host.Show(first), kIdCancel) << "nothing scripted";
    host.Queue(DialogKind::InputDpi, {{{"dpi", 400.0}}, kIdOk});
    host.Queue(DialogKind::NewFile, {{{"dpi", 100.0}}, kIdOk}); // another kind's
    host.Always(DialogKind::InputDpi, {{{"dpi", 600.0}}, kIdOk});
    CDlgInputDPI second(300), third(300), fourth(300);
    ASSERT_EQ(host.Show(second), kIdOk);
    EXPECT_EQ(second.dpi, 400);
    ASSERT_EQ(host.Show(third), kIdOk);
    EXPECT_EQ(third.dpi, 600);
    host.Queue(DialogKind::InputDpi, {{{"dpi", 700.0}}, kIdCancel});
    EXPECT_EQ(host.Show(fourth), kIdCancel);
    EXPECT_EQ(fourth.dpi, 300) << "Cancel leaves the values";
    host.Never(DialogKind::InputDpi);
    CDlgInputDPI fifth(300);
    EXPECT_EQ(host.Show(fifth), kIdCancel);

    ASSERT_EQ(host.ShownCount(DialogKind::InputDpi), 5u);
    EXPECT_EQ(host.ShownCount(DialogKind::NewFile), 0u);
    EXPECT_EQ(host.Shown<CDlgInputDPI>(DialogKind::InputDpi, 1).dpi, 300) << "as shown";
    const auto loaded = host.Loaded(DialogKind::InputDpi);
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded[0].at("dpi"), FieldValue(std::u16string(u"300")));

    // The text edit dialog's fields as they load: lines as the entity
    // keeps them, the shared fixed text size (3 mm at the start).
    ResetTextSettings();
    LogFont font;
    font.setFaceName(u"Face");
    font.height = -20;
    CDlgModifyText textDialog(u"A\r\nB", font);
    EXPECT_EQ(host.Show(textDialog), kIdCancel);
    const std::map<std::string, FieldValue> want = {
        {"text", std::u16string(u"A\r\nB")}, {"size", std::u16string(u"3")}, {"fixedSize", 0.0}};
    EXPECT_EQ(host.Loaded(DialogKind::Text).at(0), want);
}

// The exchange modes: a load fills every field, -2 only those the user has
// not modified; a save reads them back.
TEST_F(DialogModelsTest, ExchangeModes)
{
    class Fields : public DataExchange {
    public:
        Fields(ExchangeMode mode, std::map<std::string, FieldValue>& f,
               std::map<std::string, bool> modified)
            : DataExchange(mode), f_(f), modified_(std::move(modified))
        {}

    protected:
        std::optional<FieldValue> Read(std::string_view field) override
        {
            const auto it = f_.find(std::string(field));
            return it == f_.end() ? std::nullopt : std::optional<FieldValue>(it->second);
        }
        bool Modified(std::string_view field) override { return modified_[std::string(field)]; }
        void Write(std::string_view field, const FieldValue& value) override
        {
            f_[std::string(field)] = value;
        }

    private:
        std::map<std::string, FieldValue>& f_;
        std::map<std::string, bool> modified_;
    };
    CKFileDialogNew dialog(false, u"", "/a/plan", 2, std::filesystem::path());
    std::map<std::string, FieldValue> fields = {{"name", std::u16string(u"typed")}};
    for (ExchangeMode mode : {ExchangeMode::Load, ExchangeMode::LoadRemember}) {
        std::map<std::string, FieldValue> loaded;
        Fields load(mode, loaded, {{"name", true}});
        ASSERT_TRUE(dialog.UpdateData(load));
        EXPECT_EQ(loaded.at("name"), FieldValue(std::u16string(u"/a/plan")));
        EXPECT_EQ(loaded.at("filter"), FieldValue(2.0));
    }
    Fields unmodified(ExchangeMode::LoadUnmodified, fields, {{"name", true}});
    ASSERT_TRUE(dialog.UpdateData(unmodified));
    EXPECT_EQ(fields.at("name"), FieldValue(std::u16string(u"typed"))) << "modified: kept";
    EXPECT_EQ(fields.at("filter"), FieldValue(2.0));
    fields["filter"] = 5.0;
    Fields save(ExchangeMode::Save, fields, {});
    ASSERT_TRUE(dialog.UpdateData(save));
    EXPECT_EQ(dialog.name, u"typed");
    EXPECT_EQ(dialog.filterIndex, 5);
}

} // namespace
