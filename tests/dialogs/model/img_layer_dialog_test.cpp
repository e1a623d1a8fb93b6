// The image layer settings dialog's model through the scripted host, as a
// user fills it: paging, the two views, the active layer by number and by
// the list, on and off, colours and names, Cancel and the refusals while a
// correction runs. A stand-in site records what the dialog asks of the
// drawing.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_img_layer.h"
#include "platform/ui.h"

namespace {

constexpr char16_t kEmptyName[] = u"レイヤ名が空白になっています";
constexpr char16_t kLongName[] = u"レイヤ名の文字数は半角40文字以内にしてください";

class FakeSite : public ImgLayerSite {
public:
    uint32_t operation = 0;
    int32_t current = 70; // the interpreter's layer: raster layer = 70 + layer
    std::vector<int32_t> madeCurrent;
    std::vector<int32_t> restored;

    uint32_t CurrentOperation() const override { return operation; }
    int32_t CurrentRasterLayer() const override { return current; }
    void MakeRasterLayerCurrent(int32_t layer) override
    {
        madeCurrent.push_back(layer);
        current = 70 + layer;
    }
    void RestoreRasterLayer(int32_t rasterLayer) override
    {
        restored.push_back(rasterLayer);
        current = rasterLayer;
    }
    void DrawThumbnail(DeviceContext&, const DcRect&, int32_t) override {}
};

std::vector<ImgLayerEntry> layers(int32_t count)
{
    std::vector<ImgLayerEntry> entries;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = "LAYER" + std::to_string(i + 1);
        entries.push_back({1, 2 * (i % 8), std::u16string(name.begin(), name.end()), false});
    }
    return entries;
}

using Fields = ScriptedDialogHost::Answer::Fields;

class ImgLayerDialogTest : public testing::Test {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    ScriptedDialogHost host;
    FakeSite site;
    CDlgImgLayer::View savedView = CDlgImgLayer::View::ImageList;

    void SetUp() override
    {
        previousUi = installUiServices(&messages);
        savedView = CDlgImgLayer::RememberedView();
        CDlgImgLayer::RememberedView() = CDlgImgLayer::View::ImageList;
    }
    void TearDown() override
    {
        CDlgImgLayer::RememberedView() = savedView;
        installUiServices(previousUi);
    }

    int run(CDlgImgLayer& model, Fields fields, std::vector<std::string> presses = {},
            int end = kIdOk)
    {
        host.Queue(DialogKind::ImgLayer, {std::move(fields), end, std::move(presses)});
        return host.Show(model);
    }
    std::vector<std::u16string> texts() const
    {
        std::vector<std::u16string> t;
        for (const auto& m : messages.messages())
            t.push_back(m.text);
        return t;
    }
};

} // namespace

// Layer table codes against shown codes, by hand: 18 … 29 in pairs on
// 277 … 282, the rest as they are.
TEST_F(ImgLayerDialogTest, ColourCodesMapInPairs)
{
    const struct {
        int32_t code, shown, back;
    } cases[] = {{0, 0, 0},     {17, 17, 17},    {18, 277, 18},   {19, 277, 18},
                 {20, 278, 20}, {21, 278, 20},   {28, 282, 28},   {29, 282, 28},
                 {30, 30, 30},  {283, 283, 283}, {284, 284, 284}, {-1, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CDlgImgLayer::ShownColour(c.code), c.shown) << c.code;
        EXPECT_EQ(CDlgImgLayer::StoredColour(c.shown), c.back) << c.code;
    }
}

// Pages of eight start on a multiple of four; the last one of 255 layers
// starts at 248 and shows seven. The scroll bar's codes against a table.
TEST_F(ImgLayerDialogTest, PagesFollowTheScrollBar)
{
    CDlgImgLayer model(layers(255), 10, &site);
    EXPECT_EQ(model.LastFirstRow(), 248);
    EXPECT_EQ(model.FirstRow(), 8) << "the page of layer 10";
    EXPECT_TRUE(model.ScrollEnabled());
    const struct {
        const char* press;
        int32_t first;
    } steps[] = {{"top", 0},    {"lineDown", 4}, {"pageDown", 12},  {"lineUp", 8},    {"pageUp", 0},
                 {"lineUp", 0}, {"bottom", 248}, {"pageDown", 248}, {"lineDown", 248}};
    for (const auto& s : steps) {
        (void)model.OnButton(s.press);
        EXPECT_EQ(model.FirstRow(), s.first) << s.press;
    }
    EXPECT_EQ(model.SlotLayer(6), 254);
    EXPECT_EQ(model.SlotLayer(7), -1);
    EXPECT_FALSE(model.FieldEnabled("show.7"));

    // The thumb goes down to a multiple of four.
    ASSERT_EQ(run(model, {{"scroll", 13.0}}), kIdOk);
    EXPECT_EQ(model.FirstRow(), 12);
    EXPECT_EQ(host.Shown<CDlgImgLayer>(DialogKind::ImgLayer).FirstRow(), 248);

    // Eight layers or fewer: one page, no scrolling, empty slots.
    for (int32_t count : {3, 8}) {
        CDlgImgLayer small(layers(count), 1, &site);
        EXPECT_EQ(small.LastFirstRow(), 0) << count;
        EXPECT_FALSE(small.ScrollEnabled()) << count;
        EXPECT_FALSE(small.FieldEnabled("scroll"));
        EXPECT_EQ(small.FieldEnabled("show.3"), count > 3);
    }
    CDlgImgLayer nine(layers(9), 9, &site);
    EXPECT_EQ(nine.LastFirstRow(), 8);
    EXPECT_EQ(nine.FirstRow(), 8);
}

// The active layer by its number, by a thumbnail and by the list: each
// makes its raster layer current and shows its name; text that is no
// number keeps the layer, a number past the layers takes the first.
TEST_F(ImgLayerDialogTest, TheActiveLayerByNumberThumbnailAndList)
{
    CDlgImgLayer model(layers(12), 2, &site);
    EXPECT_EQ(site.madeCurrent.back(), 1);
    EXPECT_EQ(model.nameText, u"LAYER2");
    const struct {
        const char16_t* typed;
        int32_t active;
    } numbers[] = {{u"7", 7},  {u"x1", 7}, {u"", 7},   {u" 3 ", 3},
                   {u"99", 1}, {u"0", 1},  {u"12", 12}};
    for (const auto& n : numbers) {
        ASSERT_EQ(run(model, {{"number", std::u16string(n.typed)}}), kIdOk);
        EXPECT_EQ(model.activeNumber, n.active);
        EXPECT_EQ(site.current, 70 + n.active - 1);
    }
    EXPECT_EQ(model.nameText, u"LAYER12");
    EXPECT_EQ(model.FirstRow(), 0) << "the page stays where it was";

    (void)model.OnButton("lineDown");
    (void)model.OnButton("thumb.1"); // layer 6
    EXPECT_EQ(model.activeNumber, 6);
    EXPECT_EQ(model.nameText, u"LAYER6");

    ASSERT_EQ(run(model, {{"view", 0.0}, {"row.8.active", 1.0}}), kIdOk);
    EXPECT_EQ(model.activeNumber, 9);
    EXPECT_EQ(model.ListActiveRow(), 9);
    EXPECT_EQ(site.current, 78);
    EXPECT_EQ(CDlgImgLayer::RememberedView(), CDlgImgLayer::View::NameList);
}

// The view switch: each view's fields take input only in it, and the
// choice outlives the dialog.
TEST_F(ImgLayerDialogTest, TheViewDecidesWhichFieldsTakeInput)
{
    CDlgImgLayer model(layers(4), 1, &site);
    EXPECT_THROW(run(model, {{"row.1.visible", 0.0}}), std::logic_error);
    ASSERT_EQ(run(model, {{"view", 0.0}, {"row.1.visible", 0.0}}), kIdOk);
    EXPECT_EQ(model.Items()[1].visible, 0);
    EXPECT_THROW(run(model, {{"show.2", 0.0}}), std::logic_error);

    CDlgImgLayer again(layers(4), 1, &site);
    EXPECT_EQ(again.CurrentView(), CDlgImgLayer::View::NameList);
    ASSERT_EQ(run(again, {{"view", 1.0}, {"show.2", 0.0}}), kIdOk);
    EXPECT_EQ(again.Items()[2].visible, 0);
    EXPECT_EQ(again.Items()[1].visible, 1);
}

// On and off in both views: the active layer stays shown whatever is
// cleared; "全非表示" leaves it alone shown, "反転表示" turns every other.
// A page's checks never write back over the list's changes.
TEST_F(ImgLayerDialogTest, TheActiveLayerAlwaysStaysShown)
{
    auto entries = layers(10);
    entries[4].visible = 0;
    CDlgImgLayer model(entries, 2, &site);
    const auto shown = [&] {
        std::string s;
        for (const tagLAYERITEM& item : model.Items())
            s += item.visible ? '1' : '0';
        return s;
    };
    EXPECT_EQ(shown(), "1111011111");
    ASSERT_EQ(run(model, {{"show.1", 0.0}, {"show.3", 0.0}}), kIdOk);
    EXPECT_EQ(shown(), "1110011111");
    EXPECT_TRUE(model.checks[1]);
    (void)model.OnButton("hideAll");
    EXPECT_EQ(shown(), "0100000000");
    (void)model.OnButton("invert");
    EXPECT_EQ(shown(), "1111111111") << "the active layer forced on again";
    (void)model.OnButton("hideAll");
    (void)model.OnButton("showAll");
    EXPECT_EQ(shown(), "1111111111");

    ASSERT_EQ(run(model, {{"view", 0.0}, {"row.1.visible", 0.0}, {"row.7.visible", 0.0}}), kIdOk);
    EXPECT_EQ(shown(), "1111111011");
    ASSERT_EQ(run(model, {{"view", 1.0}}), kIdOk);
    EXPECT_EQ(shown(), "1111111011") << "the page's checks wrote nothing back";

    // A thumbnail makes its hidden layer active, and so shown.
    EXPECT_FALSE(model.checks[7]);
    (void)model.OnButton("thumb.7");
    EXPECT_EQ(model.activeNumber, 8);
    EXPECT_EQ(shown(), "1111111111");
    EXPECT_TRUE(model.checks[7]);
}

// Colours as shown: a layer whose colour was left keeps its code, 19
// included; a chosen one goes back through the pair rule.
TEST_F(ImgLayerDialogTest, ColoursComeBackAsChosen)
{
    auto entries = layers(4);
    entries[0].colour = 19;
    entries[1].colour = 21;
    entries[2].colour = 283;
    CDlgImgLayer model(entries, 2, &site);
    EXPECT_EQ(model.Items()[0].colour, 277);
    EXPECT_EQ(model.Items()[1].colour, 278);
    ASSERT_EQ(run(model, {{"colour", 280.0}, {"view", 0.0}, {"row.3.colour", 277.0}}), kIdOk);
    const std::vector<ImgLayerEntry> result = model.Result();
    EXPECT_EQ(result[0].colour, 19) << "left alone";
    EXPECT_EQ(result[1].colour, 24);
    EXPECT_EQ(result[2].colour, 283);
    EXPECT_EQ(result[3].colour, 18);
}

// Names: the list's editor takes at most 40 characters and no empty name,
// and the row keeps its name when refused; the image view's edit keeps 40
// as it is left, and refuses longer text on Enter.
TEST_F(ImgLayerDialogTest, NamesKeepWithinFortyCharacters)
{
    const std::u16string forty(40, u'a'), fortyOne(41, u'b');
    CDlgImgLayer model(layers(4), 1, &site);
    ASSERT_EQ(run(model, {{"view", 0.0},
                          {"row.1.name", forty},
                          {"row.2.name", fortyOne},
                          {"row.3.name", std::u16string()}}),
              kIdOk);
    EXPECT_EQ(model.Items()[1].name, forty);
    EXPECT_EQ(model.Items()[2].name, u"LAYER3");
    EXPECT_EQ(model.Items()[3].name, u"LAYER4");
    EXPECT_EQ(texts(), (std::vector<std::u16string>{kLongName, kEmptyName}));

    ASSERT_EQ(run(model, {{"view", 1.0}, {"name", std::u16string(45, u'c')}}), kIdOk);
    EXPECT_EQ(model.Items()[0].name, std::u16string(40, u'c'));
    ASSERT_EQ(run(model, {{"name", std::u16string()}}), kIdOk);
    EXPECT_EQ(model.Items()[0].name, std::u16string(40, u'c'));
    EXPECT_EQ(model.nameText, std::u16string(40, u'c')) << "the stored name back";
    EXPECT_FALSE(model.NameEditEnter(fortyOne));
    EXPECT_TRUE(model.NameEditEnter(u"roads"));
    EXPECT_EQ(model.Items()[0].name, u"roads");
    EXPECT_EQ(texts().size(), 4u);
    EXPECT_EQ(texts()[3], kLongName);
}

// Cancel puts back the interpreter's layer of the opening, however many
// layers were made active meanwhile; OK leaves the chosen one.
TEST_F(ImgLayerDialogTest, CancelPutsTheInterpretersLayerBack)
{
    site.current = 42;
    CDlgImgLayer model(layers(6), 1, &site);
    EXPECT_EQ(model.OpeningRasterLayer(), 42);
    ASSERT_EQ(run(model, {{"number", std::u16string(u"5")}, {"number", std::u16string(u"3")}},
                  {"top"}, kIdCancel),
              kIdCancel);
    EXPECT_EQ(model.activeNumber, 3);
    EXPECT_EQ(site.restored, std::vector<int32_t>{42});
    EXPECT_EQ(site.current, 42);

    CDlgImgLayer accepted(layers(6), 1, &site);
    ASSERT_EQ(run(accepted, {{"number", std::u16string(u"5")}}), kIdOk);
    EXPECT_EQ(site.restored.size(), 1u);
    EXPECT_EQ(site.current, 74);
}

// While a multi-point correction runs no layer becomes active; while a
// grid correction runs only layers with raster do.
TEST_F(ImgLayerDialogTest, CorrectionsHoldTheActiveLayer)
{
    auto entries = layers(4);
    entries[2].blank = true;
    site.operation = CDlgImgLayer::kMultiPointCorrection;
    CDlgImgLayer held(entries, 1, &site);
    const size_t opening = texts().size(); // its own re-applications are refused too
    held.ChangeActiveLayer(3, CDlgImgLayer::Source::None);
    EXPECT_EQ(held.activeNumber, 1);
    ASSERT_EQ(texts().size(), opening + 1);
    EXPECT_EQ(texts().back(), u"多点補正コマンド実行中はアクティブレイヤを変更できません。");

    site.operation = CDlgImgLayer::kGridCorrection;
    CDlgImgLayer grid(entries, 1, &site);
    const size_t before = texts().size();
    grid.ChangeActiveLayer(2, CDlgImgLayer::Source::None);
    EXPECT_EQ(grid.activeNumber, 1);
    ASSERT_EQ(texts().size(), before + 1);
    EXPECT_EQ(
        texts().back(),
        u"方眼補正コマンド実行中はラスターデータの無いレイヤへアクティブレイヤを変更できません。");
    grid.ChangeActiveLayer(3, CDlgImgLayer::Source::None);
    EXPECT_EQ(grid.activeNumber, 4);
}
