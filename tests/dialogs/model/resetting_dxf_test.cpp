// The DXF append's re-settings without a display: what comes back on OK
// and on "ファイルを開く", the limits of every number field, and the layer
// field that takes input only while the layer check is on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_resetting_dxf.h"
#include "platform/ui.h"

namespace {

// Drives the DXF re-settings dialog with queued answers instead of a window. Each test queues an
// answer on the scripted host, runs DoModal, then reads the dialog's public members for what was
// taken over. The headless UI collects the messages the dialog raises, so a refusal can be told
// from an accepted entry. Both are installed globally before each test, and the previous ones are
// put back afterwards, because the fixture's own objects die with the test.
class ResettingDxfTest : public testing::Test {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    DialogHost* previousHost = nullptr;
    ScriptedDialogHost host;

    void SetUp() override
    {
        previousUi = installUiServices(&messages);
        previousHost = installDialogHost(&host);
    }
    void TearDown() override
    {
        (void)installDialogHost(previousHost);
        (void)installUiServices(previousUi);
    }
    // The layer check is off here and the layer is 1, so the layer field is disabled until an
    // answer turns "layerGiven" on.
    static CDlgResettingDXF Standing() { return CDlgResettingDXF(0, 1, false, false, 1, true); }
};

TEST_F(ResettingDxfTest, OkAndOpenFileHandTheTypedValuesBack)
{
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open file" : "OK");
        CDlgResettingDXF dialog = Standing();
        // Every value differs from the standing one, so a field that was not handed back would
        // show. "layerGiven" comes before "layer" because the layer refuses input while its check
        // is off; "3+4" is worked out to 7.
        ScriptedDialogHost::Answer answer({{"rotation", std::u16string(u"-90")},
                                           {"scale", std::u16string(u"2.5")},
                                           {"group", 1.0},
                                           {"layerGiven", 1.0},
                                           {"layer", std::u16string(u"3+4")},
                                           {"skipHidden", 0.0}},
                                          open ? kIdCancel : kIdOk);
        // The button press ends the dialog with kOpenFile, so the answer's kIdCancel must not
        // become the result.
        if (open)
            answer.presses = {"openFile"};
        host.Queue(DialogKind::ResettingDxf, answer);
        EXPECT_EQ(dialog.DoModal(), open ? CDlgResettingDXF::kOpenFile : kIdOk);
        EXPECT_EQ(dialog.rotation, -90);
        EXPECT_EQ(dialog.scale, 2.5);
        EXPECT_TRUE(dialog.group);
        EXPECT_TRUE(dialog.layerGiven);
        EXPECT_EQ(dialog.layer, 7);
        EXPECT_FALSE(dialog.skipHidden);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ResettingDxfTest, ValuesOutsideTheLimitsAreRefused)
{
    struct Case {
        const char* field;
        std::u16string typed;
        // The member's value after OK: the typed number if accepted, otherwise the starting 10, 2
        // or 5.
        double kept;
    };
    const Case cases[] = {
        {"rotation", u"360", 360},  {"rotation", u"-360", -360},  {"rotation", u"360.5", 10},
        {"rotation", u"abc", 10},   {"scale", u"0.000001", 1e-6}, {"scale", u"0", 2},
        {"scale", u"10000", 10000}, {"scale", u"10001", 2},       {"scale", u"x", 2},
        {"layer", u"255", 255},     {"layer", u"256", 5},         {"layer", u"0", 5},
        {"layer", u"200+55", 255},
    };
    // A refused entry says the range and shows the value before it again,
    // which OK then keeps.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::string(c.typed.begin(), c.typed.end()));
        // The layer check starts on, or the layer cases would throw instead of testing the range.
        CDlgResettingDXF dialog(10, 2, false, true, 5, true);
        const size_t before = messages.messages().size();
        host.Queue(DialogKind::ResettingDxf, {{{c.field, c.typed}}, kIdOk});
        EXPECT_EQ(dialog.DoModal(), kIdOk);
        const std::string field = c.field;
        const double kept = field == "rotation" ? dialog.rotation
                            : field == "scale"  ? dialog.scale
                                                : dialog.layer;
        EXPECT_EQ(kept, c.kept);
        // No accepted case equals its starting value, so keeping that value means refusal: scale
        // 10001 leaves 2 and expects one message, while layer "200+55" gives 255 and expects none.
        const bool refused = c.kept == (field == "rotation" ? 10 : field == "scale" ? 2 : 5);
        ASSERT_EQ(messages.messages().size(), before + (refused ? 1 : 0));
        if (refused)
            EXPECT_NE(messages.messages().back().text.find(u"数値の入力範囲は"),
                      std::u16string::npos);
    }
}

TEST_F(ResettingDxfTest, TheLayerTakesInputOnlyWhileItsCheckIsOn)
{
    CDlgResettingDXF dialog = Standing();
    EXPECT_FALSE(dialog.FieldEnabled("layer"));
    EXPECT_TRUE(dialog.FieldEnabled("rotation"));
    host.Queue(DialogKind::ResettingDxf, {{{"layer", std::u16string(u"9")}}, kIdOk});
    // Typing into a disabled field is an error of the script, which the host reports by throwing.
    EXPECT_THROW((void)dialog.DoModal(), std::logic_error);

    // Checked first, the layer field takes what is typed next.
    host.Queue(DialogKind::ResettingDxf,
               {{{"layerGiven", 1.0}, {"layer", std::u16string(u"9")}}, kIdOk});
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(dialog.FieldEnabled("layer"));
    EXPECT_EQ(dialog.layer, 9);
}

} // namespace
