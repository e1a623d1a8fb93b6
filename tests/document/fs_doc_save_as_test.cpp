// Save, Save As and the save question: the start name and filter Save As
// proposes, the name a typed name becomes, the command rules, and the save
// question's loop scripted through the headless UI and frame.
#include "tests/document/fs_doc_save_support.h"

#include <deque>

#include "environment/option_values.h"

namespace {

constexpr char16_t kRvkQuestion[] = u"ベクトル情報(*.RVK)を保存していません。\n保存しますか？";
constexpr char16_t kModifiedQuestion[] = u"修正後のデータを保存していません。\n保存しますか？";

// Save dialogs answered from a queue (none: Cancel).
class ScriptedSaveDialogs : public ValueAnswers {
public:
    std::deque<std::optional<std::pair<std::filesystem::path, int32_t>>> answers;
    int Show(CjxDialog& dialog) override
    {
        if (dialog.Kind() == DialogKind::FileDialogNew) {
            saveDialogAnswer.reset();
            if (!answers.empty()) {
                saveDialogAnswer = answers.front();
                answers.pop_front();
            }
        }
        return ValueAnswers::Show(dialog);
    }
};

class FsDocSaveAs : public SaveTest {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        previousWork = Options().General.workDirectory;
        Options().General.workDirectory = u"/w/";
    }
    void TearDown() override
    {
        Options().General.workDirectory = previousWork;
        SaveTest::TearDown();
    }
    std::u16string previousWork;
};

} // namespace

TEST_F(FsDocSaveAs, StartNameAndFilterFollowThePathAndTheRememberedFilter)
{
    struct Case {
        const char* pathName;
        int32_t remembered;
        int32_t forceRvk;
        const char* startName;
        int32_t filter;
        int32_t rememberedAfter;
    };
    const Case cases[] = {
        // The first unnamed drawing: ".tif" stripped, the TIFF filter.
        {"", -1, 0, "/w/*", 1, 1},
        // After a save as .rvk.
        {"", 3, 0, "/w/*.rvk", 3, 3},
        // The save question forces .rvk; a remembered filter still wins.
        {"/d/a.tif", -1, 1, "/d/a.rvk", 3, 3},
        {"/d/a.tif", 1, 1, "/d/a.rvk", 1, 1},
        {"/d/a.rvk", 5, 0, "/d/a.rvi", 5, 5},
        {"/d/a.PDF", -1, 0, "/d/a", 11, 11},
        // An extension not in the list: swapped for the remembered one, or
        // kept when .rvk is forced.
        {"/d/a.bmp", 3, 0, "/d/a.rvk", 3, 3},
        {"/d/a.bmp", -1, 0, "/d/a", 0, -1},
        {"/d/a.bmp", -1, 1, "/d/a.bmp", 0, -1},
        {"/d/a", 4, 0, "/d/a", 4, 4},
        {"/d/a", -1, 1, "/d/a", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pathName) + " remembered " + std::to_string(c.remembered) +
                     " force " + std::to_string(c.forceRvk));
        doc->SetPathName(c.pathName);
        RememberedSaveAsFilter() = c.remembered;
        doc->forceRvk = c.forceRvk;
        dialogs.saveDialogs.clear();
        doc->OnFileSaveAs(); // the headless dialog cancels
        ASSERT_EQ(dialogs.saveDialogs.size(), 1u);
        const FileDialogShown& shown = dialogs.saveDialogs[0];
        EXPECT_EQ(shown.startName, std::filesystem::path(c.startName));
        EXPECT_EQ(shown.filterIndex, c.filter);
        EXPECT_EQ(RememberedSaveAsFilter(), c.rememberedAfter);
        EXPECT_EQ(
            shown.filters.rfind(u"TIFF ファイル(*.tif)|*.tif|TIFF ファイル(*.tiff)|*.tiff|", 0),
            0u);
        EXPECT_TRUE(shown.filters.ends_with(u"|PDF ファイル (*.pdf)|*.pdf||"));
        EXPECT_EQ(frame.lastCommand, ID_FILE_SAVE_AS);
        EXPECT_EQ(doc->PathName(), std::filesystem::path(c.pathName)) << "Cancel changes nothing";
    }
}

TEST_F(FsDocSaveAs, TypedNameKeepsAListedExtensionOrGetsTheFilters)
{
    struct Case {
        const char* typed;
        int32_t filter;
        const char* saved;
    };
    const Case cases[] = {
        {"b", 3, "b.rvk"},
        {"b.rvk", 3, "b.rvk"},
        {"b.dat", 3, "b.dat.rvk"},
        {"c.TIFF", 3, "c.TIFF"},
        {"d.TIFF", 11, "d.TIFF"},
        {"e.Rvi", 3, "e.Rvi"},
        {"f.rvk", 1, "f.rvk"},
        {"g.tiffx", 2, "g.tiffx.tiff"},
        {"h.x.rvj", 5, "h.x.rvj"},
        {"k", 0, "k"},
        {"m.pdf.dat", 10, "m.pdf.dat.rvx"},
    };
    BitModel raster(kHeight, kWidth);
    fillRect(raster, 5, 25, 20, 35);
    paint(0, raster);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        doc->SetModifiedFlag(1);
        dialogs.saveDialogAnswer = std::make_pair(dir / c.typed, c.filter);
        doc->OnFileSaveAs();
        const std::filesystem::path saved = dir / c.saved;
        EXPECT_TRUE(std::filesystem::exists(saved));
        EXPECT_EQ(doc->PathName(), saved);
        EXPECT_EQ(doc->IsModified(), 0);
        EXPECT_EQ(RememberedSaveAsFilter(), c.filter);
        ASSERT_FALSE(frame.recentFiles.empty());
        EXPECT_EQ(frame.recentFiles.back(), saved);
    }
    // The drawing's own b.rvk, written over by the second case, is asked
    // about (and answered Yes); nothing else is said.
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text,
              (dir / "b.rvk").u16string() + u" は既に存在します。\n上書きしますか?");
    EXPECT_EQ(ui.waitCursorDepth(), 0);
}

// Save writes a drawing's own existing file in place (a single-page TIFF
// is replaced, not merged into); a read-only drawing, or one without a
// file, goes to Save As.
TEST_F(FsDocSaveAs, SaveWritesTheOwnFileOrAsksForAName)
{
    BitModel raster(kHeight, kWidth);
    fillRect(raster, 5, 25, 20, 35);
    paint(0, raster);

    doc->SetModifiedFlag(1);
    doc->OnFileSave();
    EXPECT_EQ(dialogs.saveDialogs.size(), 1u) << "no name yet";
    EXPECT_EQ(doc->IsModified(), 1);

    const std::filesystem::path own = dir / "own.tif";
    writePages(own, {BitModel(kHeight, kWidth)}, kDpi);
    doc->SetPathName(own);
    doc->OnFileSave();
    EXPECT_EQ(dialogs.saveDialogs.size(), 1u);
    EXPECT_EQ(frame.lastCommand, ID_FILE_SAVE);
    EXPECT_FALSE(docApp().plainSave);
    EXPECT_EQ(readPages(own), std::vector<BitModel>{raster});
    EXPECT_EQ(logLines().size(), 1u) << "finished, not merged";
    EXPECT_EQ(doc->IsModified(), 0);

    doc->readOnly = 1;
    doc->OnFileSave();
    EXPECT_EQ(dialogs.saveDialogs.size(), 2u);
    doc->readOnly = 0;

    doc->SetPathName(dir / "gone.rvk");
    doc->OnFileSave();
    EXPECT_EQ(dialogs.saveDialogs.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.rvk"));
}

TEST_F(FsDocSaveAs, UpdateRulesAndRouting)
{
    EXPECT_FALSE(doc->OnUpdateFileSave().enabled);
    doc->SetPathName(dir / "p.rvk");
    EXPECT_TRUE(doc->OnUpdateFileSave().enabled);
    EXPECT_TRUE(doc->OnUpdateFileSaveAs().enabled);
    frame.waitCursors = 1;
    EXPECT_FALSE(doc->OnUpdateFileSaveAs().enabled);
    frame.waitCursors = 0;

    doc->SetPathName({});
    EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE));
    EXPECT_EQ(dialogs.saveDialogs.size(), 1u) << "Save of an unnamed drawing asks a name";
    EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE_AS));
    EXPECT_EQ(dialogs.saveDialogs.size(), 2u);
    operations().operationCommands.push_back(ID_FILE_SAVE_AS);
    EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE_AS));
    EXPECT_EQ(dialogs.saveDialogs.size(), 2u) << "the operation manager took it";
}

// The save question asks until the drawing is clean or the user says No
// or Cancel; a cancelled Save As asks again.
TEST_F(FsDocSaveAs, SaveQuestionLoops)
{
    ScriptedSaveDialogs scripted;
    (void)installDialogHost(&scripted);
    BitModel raster(kHeight, kWidth);
    fillRect(raster, 5, 25, 20, 35);
    paint(0, raster);
    addLine(1, 1, 5, 1);

    // Saved as TIFF with entities: 50201; Yes opens Save As with .rvk.
    doc->SetModifiedFlag(1);
    const std::filesystem::path tif = dir / "x.tif";
    ASSERT_EQ(doc->OnSaveDocument(tif), 1);
    ASSERT_EQ(doc->IsModified(), 2);
    const std::u16string prefix = u"x.tif 図面は\n";

    struct Case {
        const char* name;
        std::vector<MessageAnswer> answers;
        int dialogs;     // answered with Cancel until the last, which saves
        bool saveAtLast; // the last dialog saves as y.rvk
        int result;
        int questions;
    };
    const Case cases[] = {
        {"no", {MessageAnswer::No}, 0, false, 1, 1},
        {"cancel", {MessageAnswer::Cancel}, 0, false, 0, 1},
        {"yes, dialog cancelled, cancel",
         {MessageAnswer::Yes, MessageAnswer::Cancel},
         1,
         false,
         0,
         2},
        {"yes, dialog cancelled, no", {MessageAnswer::Yes, MessageAnswer::No}, 1, false, 1, 2},
        {"yes, dialog cancelled, yes, saved",
         {MessageAnswer::Yes, MessageAnswer::Yes},
         2,
         true,
         1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.reset();
        scripted.saveDialogs.clear();
        scripted.answers.clear();
        for (int i = 0; i < c.dialogs; ++i)
            scripted.answers.emplace_back(std::nullopt);
        if (c.saveAtLast)
            scripted.answers.back() = std::make_pair(dir / "y", 3);
        for (MessageAnswer a : c.answers)
            ui.queueAnswer(a);
        EXPECT_EQ(doc->SaveModified(), c.result);
        ASSERT_EQ(static_cast<int>(ui.messages().size()), c.questions);
        for (const HeadlessUi::Message& m : ui.messages()) {
            EXPECT_EQ(m.text, prefix + kRvkQuestion);
            EXPECT_EQ(m.buttons, MessageButtons::YesNoCancel);
            EXPECT_EQ(m.icon, MessageIcon::Warning);
        }
        ASSERT_EQ(static_cast<int>(scripted.saveDialogs.size()), c.dialogs);
        for (const FileDialogShown& r : scripted.saveDialogs) {
            EXPECT_EQ(r.startName, dir / "x.rvk");
            EXPECT_EQ(r.filterIndex, 3);
        }
        EXPECT_EQ(doc->forceRvk, 0);
        EXPECT_EQ(doc->IsModified(), c.saveAtLast ? 0 : 2);
        RememberedSaveAsFilter() = -1;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "y.rvk"));
    EXPECT_EQ(doc->SaveModified(), 1) << "clean: no question";

    // Modified: 50202; Yes runs Save on the drawing's own file.
    ui.reset();
    doc->SetModifiedFlag(1);
    EXPECT_EQ(doc->AskToSave(), 1);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, u"y.rvk 図面は\n" + std::u16string(kModifiedQuestion));
    EXPECT_EQ(doc->IsModified(), 0);
    EXPECT_EQ(scripted.saveDialogs.size(), 2u) << "no dialog for the own file";
    (void)installDialogHost(&dialogs);
}
