// The toolbar combos through the real CMainFrame, offscreen: the layer
// combo follows the active document and chooses its active layer, the
// width and type combos set the current pen and give it to the selection
// with one undo step, and without a document every combo is disabled.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include <QTest>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_combo.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// A user's choice is imitated by emitting a combo's activated signal, and the result is read back
// from the document, the options and the toolbar manager. SetUp replaces the frame's openDocument
// hook, so open() gets a drawing built in memory, whatever the file holds. The current pen lives
// in Options(), outside the frame and the documents, so it is set back to 0 before a test relies
// on it. Combos and commands are addressed by number, and the frame must exist before manager() or
// combo() is used.
constexpr std::u16string_view kLayerNames[] = {u"base", u"walls", u"notes"};

class ToolbarComboTest : public MainFrameFixture {
protected:
    // Pointed at a folder under the fixture's own directory before the frame is made from it.
    SettingsPaths paths;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        std::filesystem::create_directories(dir / "settings");
        setSettingsFolder(dir / "settings");
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        Options().MparamDrawSettings.widthClass = 0;
        Options().MparamDrawSettings.lineType = 0;
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
        // Three named layers, the second active, and one line.
        mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path&) {
            build(doc, 787, 394);
            for (size_t i = 0; i < std::size(kLayerNames); ++i) {
                char16_t(&name)[IMG_LAYER_NAME_SIZE] = doc.Layer(int32_t(i)).name;
                // The copy below brings no terminator, so the array is cleared first: after "base"
                // the fifth character is already zero.
                std::ranges::fill(name, u'\0');
                std::ranges::copy(kLayerNames[i], name);
            }
            // Not 0, so that a combo merely resting on its first entry would fail the test.
            doc.activeLayer = 1;
            doc.vectorMode = 1;
            auto line = std::make_unique<CKRVLine>();
            line->start = {10, 10};
            line->end = {90, 10};
            return doc.Root().AppendEntity(std::move(line), 1) != 0 ? 1 : 0;
        };
    }

    CTmToolBarMgr& manager() { return *mainFrame->ToolBarManager(); }
    QtComboBox& combo(uint32_t id)
    {
        QtComboBox* box = manager().Combo(id);
        EXPECT_NE(box, nullptr) << id;
        return *box;
    }
    CFsDoc& open()
    {
        std::ofstream(dir / "plan.rvk") << "x"; // the hook reads nothing
        DocumentWindow* window = mainFrame->OpenDocumentWindow(dir / "plan.rvk");
        EXPECT_NE(window, nullptr);
        QTest::qWait(0);
        return window->Document();
    }
    // The pen of the drawing's only line.
    static std::pair<int32_t, int32_t> pen(CFsDoc& doc)
    {
        // -1 is no pen the tests expect, so a call that fills in nothing cannot pass for {0, 0}.
        int32_t type = -1, width = -1;
        EXPECT_EQ(doc.Root().Count(), 1);
        EXPECT_TRUE(doc.Root().At(0)->GetLineAttr(type, width));
        return {type, width};
    }
};

TEST_F(ToolbarComboTest, LayerComboListsTheActiveDocumentsLayersAndChoosesItsActiveLayer)
{
    EXPECT_EQ(combo(33804).count(), 0);
    CFsDoc& doc = open();
    QtComboBox& layers = combo(33804);
    // Every layer of the document has an entry, not just the three named here; only those three
    // names are compared.
    ASSERT_EQ(layers.count(), doc.layerCount);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(layers.itemText(i).toStdU16String(), kLayerNames[i]) << i;
    EXPECT_EQ(manager().ComboSelection(33804), 1);
    EXPECT_EQ(layers.currentText(), QStringLiteral("walls"));

    // The user's choice becomes the active layer.
    emit layers.activated(2);
    EXPECT_EQ(doc.activeLayer, 2);
    // Emitting the signal does not move the combo by itself, so the 2 has to come from the code
    // that handles it.
    EXPECT_EQ(manager().ComboSelection(33804), 2);
    // A change made elsewhere shows in the combo.
    doc.SetActiveLayer(0, 0);
    EXPECT_EQ(manager().ComboSelection(33804), 0);
    EXPECT_EQ(layers.currentText(), QStringLiteral("base"));

    // Closing the drawing leaves the combo empty.
    (void)mainFrame->OnCommand(ID_FILE_CLOSE);
    QTest::qWait(0);
    EXPECT_EQ(layers.count(), 0);
}

TEST_F(ToolbarComboTest, PenCombosSetTheCurrentPenAndGiveItToTheSelection)
{
    // Each case changes one half of the pen and expects the other to stay 0: index 2 of 33801
    // gives {0, 2}, index 3 of 33803 gives {3, 0}. A combo that wrote the wrong half would show at
    // once.
    const struct {
        uint32_t combo;
        int index;
        std::pair<int32_t, int32_t> after; // line type, width class
    } cases[] = {
        {33801, 2, {0, 2}}, // W03
        {33803, 3, {3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        // Undo leaves the options alone, so the second case would otherwise start from width class
        // 2, left by the first.
        Options().MparamDrawSettings.widthClass = 0;
        Options().MparamDrawSettings.lineType = 0;
        manager().SelectCurrentLineWidth();
        manager().SelectCurrentLineType();
        CFsDoc& doc = open();
        ASSERT_EQ(pen(doc), (std::pair<int32_t, int32_t>{0, 0}));
        ASSERT_EQ(doc.SelectEntity(0), 1);
        // The pen it has already: nothing changes.
        emit combo(c.combo).activated(0);
        // Choosing index 0 for a line already at {0, 0} must not count as an edit, or the check
        // after the real choice would prove nothing.
        EXPECT_EQ(doc.IsModified(), 0);
        emit combo(c.combo).activated(c.index);
        EXPECT_EQ(Options().MparamDrawSettings.lineType, c.after.first);
        EXPECT_EQ(Options().MparamDrawSettings.widthClass, c.after.second);
        EXPECT_EQ(pen(doc), c.after);
        EXPECT_NE(doc.IsModified(), 0);
        // One undo step gives the old pen back.
        doc.OnEditUndo();
        EXPECT_EQ(pen(doc), (std::pair<int32_t, int32_t>{0, 0}));
        // The current pen stays as chosen.
        EXPECT_EQ(Options().MparamDrawSettings.lineType, c.after.first);
        EXPECT_EQ(Options().MparamDrawSettings.widthClass, c.after.second);
        // The edits touched the flag; cleared, it leaves the close with an unmodified drawing.
        doc.SetModifiedFlag(0);
        (void)mainFrame->OnCommand(ID_FILE_CLOSE);
        QTest::qWait(0);
    }
}

TEST_F(ToolbarComboTest, CombosAreEnabledOnlyWithADocument)
{
    const uint32_t combos[] = {33801, 33803, 33804};
    // 251 to 253 follow the same rule but are asked only through the frame's command check, not as
    // combos.
    const uint32_t ruled[] = {33801, 33803, 33804, 251, 252, 253};
    manager().UpdateCommandStates();
    for (uint32_t id : combos)
        EXPECT_FALSE(combo(id).isEnabled()) << id;
    for (uint32_t id : ruled)
        EXPECT_FALSE(mainFrame->IsCommandEnabled(id)) << id;
    EXPECT_EQ(combo(33804).count(), 0);

    CFsDoc& doc = open();
    manager().UpdateCommandStates();
    for (uint32_t id : combos)
        EXPECT_TRUE(combo(id).isEnabled()) << id;
    for (uint32_t id : ruled)
        EXPECT_TRUE(mainFrame->IsCommandEnabled(id)) << id;

    doc.SetModifiedFlag(0);
    (void)mainFrame->OnCommand(ID_FILE_CLOSE);
    QTest::qWait(0);
    manager().UpdateCommandStates();
    for (uint32_t id : combos)
        EXPECT_FALSE(combo(id).isEnabled()) << id;
    EXPECT_EQ(combo(33804).count(), 0);
}

TEST_F(ToolbarComboTest, DocumentFilledAfterItsWindowCameUpListsItsLayers)
{
    CFsDoc* doc = qtFrame->CreateDocumentWindow();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(combo(33804).count(), 0);
    ASSERT_NO_FATAL_FAILURE(build(*doc, 200, 100));
    // Written straight to the field, without SetActiveLayer; the update below has to find both the
    // new layers and the active one.
    doc->activeLayer = 3;
    manager().UpdateCommandStates();
    EXPECT_EQ(combo(33804).count(), doc->layerCount);
    EXPECT_EQ(manager().ComboSelection(33804), 3);
    EXPECT_TRUE(combo(33804).isEnabled());
}

} // namespace
