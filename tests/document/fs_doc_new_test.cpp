// New, close, command routing and file locks of the document.
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "platform/text.h"
#include "tests/document/fs_doc_object_support.h"

namespace {

// The new-file dialog as the test answers it, remembering what it showed.
class NewFileDialogAnswers : public ValueAnswers {
public:
    std::optional<NewFileSettings> shown;
    int Show(CjxDialog& dialog) override
    {
        if (dialog.Kind() == DialogKind::NewFile)
            shown = static_cast<CDlgNewFile&>(dialog).settings;
        return ValueAnswers::Show(dialog);
    }
};

NewFileSettings a4Landscape()
{
    NewFileSettings s;
    s.dpi = 200;
    s.paperIndex = 1;
    s.orientation = 1;
    s.scaleNumerator = 1;
    s.scaleDenominator = 500;
    return s;
}

// Whether another open file description may take a write lock on the file:
// what a writer that asks is told.
bool writerMayLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool granted = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    ::close(fd); // drops the lock with the description
    return granted;
}

void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

} // namespace

class FsDocNew : public DocObjectTest {};

TEST_F(FsDocNew, FirstNewCreatesNothingAndTheSecondAsks)
{
    dialogs.newFileAnswer = a4Landscape();
    CFsDoc first;
    EXPECT_FALSE(first.OnNewDocument());
    EXPECT_FALSE(first.HasLayerTable());
    EXPECT_EQ(dialogs.newFileDialogs, 0);
    EXPECT_EQ(imagesHeld(), 0);

    CFsDoc second;
    EXPECT_TRUE(second.OnNewDocument());
    EXPECT_EQ(dialogs.newFileDialogs, 1);
    EXPECT_EQ(second.layerCount, 255);
}

// A4 landscape at 200 dpi with the page setup's 10 mm side and 5 mm top
// and bottom margins:
// 277 mm × 7.874 px/mm = 2181.1 and 200 mm × 7.874 = 1574.8, which the
// engine rounds to 2181 × 1575 pixels.
TEST_F(FsDocNew, A4LandscapeFromTheDialog)
{
    NewFileDialogAnswers dialog;
    dialog.newFileAnswer = a4Landscape();
    (void)installDialogHost(&dialog);
    docApp().firstNewDone = true;
    Options().DefaultDpi = 300;
    Options().PageSetup.settings[0] = 3;
    Options().PageSetup.settings[3] = 0;
    const double margins[4] = {10, 5, 10, 5};
    std::copy(std::begin(margins), std::end(margins), Options().PageSetup.margins);

    CFsDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    (void)installDialogHost(&dialogs);

    // The dialog opened on the defaults and scale 1/1.
    ASSERT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.shown->dpi, 300);
    EXPECT_EQ(dialog.shown->paperIndex, 3);
    EXPECT_EQ(dialog.shown->orientation, 0);
    EXPECT_EQ(dialog.shown->margins[1], 5) << "in the display unit, mm";
    EXPECT_EQ(dialog.shown->scaleDenominator, 1);
    // Its answer became the defaults and the document's page.
    EXPECT_EQ(Options().DefaultDpi, 200);
    EXPECT_EQ(Options().PageSetup.settings[0], 1);
    EXPECT_EQ(Options().PageSetup.settings[3], 1);
    EXPECT_EQ(Options().PageSetup.margins[1], 5) << "the dialog does not change them";
    EXPECT_EQ(doc.sheetWidth, 297);
    EXPECT_EQ(doc.sheetHeight, 210);
    EXPECT_EQ(doc.resolutionX, 200);
    EXPECT_EQ(doc.scaleDenominator, 500);
    EXPECT_EQ(doc.survey.offsetY, 210);
    EXPECT_EQ(doc.survey.flip, 1);

    EXPECT_EQ(doc.layerCount, 255);
    EXPECT_EQ(doc.activeLayer, 0);
    const int32_t colours[7] = {0, 2, 4, 6, 8, 10, 12};
    for (int32_t i = 0; i < 255; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.LayerName(i), u"LAYER" + toUtf16(std::to_string(i + 1)));
        EXPECT_EQ(doc.Layer(i).colorIndex, colours[i % 7]);
    }
    for (int32_t i : {0, 1, 254}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(imageSize(doc, i), std::make_pair(2181.0, 1575.0));
    }
    int32_t w = 0, h = 0;
    doc.GetSheetSize(w, h);
    EXPECT_EQ(w, 277);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(frame.placedViews, std::vector<uint32_t>{CMD_ZOOM_RESET});
    EXPECT_EQ(operations(doc).started, std::vector<uint32_t>{CMD_SELECT});
}

TEST_F(FsDocNew, CancelCreatesNothing)
{
    docApp().firstNewDone = true;
    Options().DefaultDpi = 300;
    CFsDoc doc;
    EXPECT_FALSE(doc.OnNewDocument());
    EXPECT_EQ(dialogs.newFileDialogs, 1);
    EXPECT_FALSE(doc.HasLayerTable());
    EXPECT_EQ(imagesHeld(), 0);
    EXPECT_EQ(Options().DefaultDpi, 300) << "the defaults stay";
    EXPECT_TRUE(operations(doc).started.empty());
}

// The active document's layer 0 holds 600 × 450 pixels at 300 dpi:
// 50.8 × 38.1 mm, taken as 51 × 38; the new layer 0 is 51 × 11.811 =
// 602.4 by 38 × 11.811 = 448.8 pixels, rounded.
TEST_F(FsDocNew, SilentOpenCopiesTheActiveDocument)
{
    CFsDoc active;
    ASSERT_TRUE(active.AllocLayerTable());
    ASSERT_EQ(active.Layer(0).CreateBlankImage(600, 450, 300, 300), 1);
    ASSERT_TRUE(active.CreateMissingLayers());
    active.paperIndex = 12;
    active.userWidth = 70;
    active.userHeight = 50;
    active.orientation = 0;
    active.margins[3] = 4;
    active.screenFactor = 2.5;
    active.scaleNumerator = 2;
    active.scaleDenominator = 250;
    active.Layer(5).colorIndex = 9;
    std::copy_n(u"主曲線", 4, active.Layer(5).name);
    active.Layer(254).colorIndex = 3;
    docApp().active = &active;
    docApp().silentOpen = true;

    CFsDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(dialogs.newFileDialogs, 0);
    EXPECT_EQ(doc.paperIndex, 12);
    EXPECT_EQ(doc.userWidth, 70);
    EXPECT_EQ(doc.userHeight, 50);
    EXPECT_EQ(doc.orientation, 0);
    EXPECT_EQ(doc.margins[3], 4);
    EXPECT_EQ(doc.screenFactor, 2.5);
    EXPECT_EQ(doc.scaleDenominator, 250);
    EXPECT_EQ(doc.sheetWidth, 51);
    EXPECT_EQ(doc.sheetHeight, 38);
    EXPECT_EQ(doc.resolutionX, 300);
    EXPECT_EQ(doc.resolutionY, 300);
    EXPECT_EQ(imageSize(doc, 0), std::make_pair(602.0, 449.0));
    EXPECT_EQ(imageSize(doc, 200), std::make_pair(602.0, 449.0));
    EXPECT_EQ(doc.layerCount, 255);
    for (int32_t i : {0, 5, 6, 254}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.LayerName(i), active.LayerName(i));
        EXPECT_EQ(doc.Layer(i).colorIndex, active.Layer(i).colorIndex);
    }
    EXPECT_EQ(doc.LayerName(5), u"主曲線");
    EXPECT_EQ(doc.Layer(254).colorIndex, 3);
    EXPECT_EQ(frame.placedViews, std::vector<uint32_t>{CMD_ZOOM_RESET});
    EXPECT_EQ(operations(doc).started, std::vector<uint32_t>{CMD_SELECT});

    docApp().active = nullptr;
    CFsDoc orphan;
    EXPECT_FALSE(orphan.OnNewDocument()) << "no active document";
    EXPECT_FALSE(orphan.HasLayerTable());
}

// A backup builds from the page as it stands: user size 40 × 30 mm,
// 314.96 × 236.2 pixels at 200 dpi, rounded, and asks nothing.
TEST_F(FsDocNew, BackupBuildsFromThePageWithoutAsking)
{
    docApp().backupRunning = true;
    CFsDoc doc;
    doc.paperIndex = kPaperUser;
    doc.userWidth = 40;
    doc.userHeight = 30;
    doc.orientation = 1;
    std::fill(std::begin(doc.margins), std::end(doc.margins), 0.0);
    doc.UpdateSheetSize();
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(dialogs.newFileDialogs, 0);
    EXPECT_FALSE(docApp().firstNewDone);
    EXPECT_EQ(doc.layerCount, 255);
    EXPECT_EQ(doc.LayerName(0), u"LAYER1");
    EXPECT_EQ(imageSize(doc, 0), std::make_pair(315.0, 236.0));
    EXPECT_EQ(imageSize(doc, 9), std::make_pair(315.0, 236.0));
}

TEST_F(FsDocNew, CloseReleasesImagesAndLocks)
{
    const std::string file = path("a.rvk");
    touch(file);
    {
        CFsDoc doc;
        build(doc, 40, 30);
        doc.SetPathName(file);
        doc.LockFiles();
        ASSERT_FALSE(writerMayLock(file));
        ASSERT_EQ(imagesHeld(), 255);
        doc.OnCloseDocument();
        EXPECT_EQ(imagesHeld(), 0);
        EXPECT_TRUE(writerMayLock(file));
        EXPECT_EQ(frame.layerComboRefreshes, 1);
        EXPECT_EQ(frame.lastCommand, ID_FILE_CLOSE);
    }
    EXPECT_EQ(imagesHeld(), 0) << "nothing closed twice or left behind";
}

// A command the operation manager takes never reaches the document's
// handler of the same id.
TEST_F(FsDocNew, OperationsComeFirstInRouting)
{
    CFsDoc doc;
    operations(doc).operationCommands = {CMD_TOGGLE_COLOR_R, ID_SELECT_FILTERSET};
    EXPECT_TRUE(doc.OnCmdMsg(CMD_TOGGLE_COLOR_R));
    EXPECT_TRUE(doc.OnCmdMsg(ID_SELECT_FILTERSET));
    EXPECT_EQ(Options().RasterSystemColor, 0);
    EXPECT_TRUE(frame.viewUpdates.empty());
    EXPECT_TRUE(frame.sent.empty());

    operations(doc).operationCommands.clear();
    EXPECT_TRUE(doc.OnCmdMsg(CMD_TOGGLE_COLOR_R));
    EXPECT_EQ(Options().RasterSystemColor, 1);
    EXPECT_TRUE(doc.OnCmdMsg(ID_SELECT_FILTERSET));
    EXPECT_EQ(frame.sent, std::vector<uint32_t>{CMD_OPEN_FILTER});
    EXPECT_FALSE(doc.OnCmdMsg(CMD_ZOOM_RESET)) << "nobody's";
}

// The document file, and the .rvr beside an .rvd, refuse writers that ask
// while the document holds them; a read-only document holds nothing.
TEST_F(FsDocNew, LocksRefuseWritersThatAsk)
{
    struct Case {
        const char* name;
        const char* file;
        bool siblingHeld;
    };
    const Case cases[] = {
        {"rvk", "a.rvk", false},
        {"rvd", "b.rvd", true},
        {"RVD", "c.RVD", true},
        {"mixed case", "d.Rvd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.file);
        std::filesystem::path sibling = file;
        sibling.replace_extension(".rvr");
        touch(file);
        touch(sibling.string());
        CFsDoc doc;
        doc.SetPathName(file);
        doc.LockFiles();
        EXPECT_FALSE(writerMayLock(file));
        EXPECT_EQ(writerMayLock(sibling.string()), !c.siblingHeld);
        doc.UnlockFiles();
        EXPECT_TRUE(writerMayLock(file));
        EXPECT_TRUE(writerMayLock(sibling.string()));
        // A given path wins over the document's.
        doc.LockFiles(sibling);
        EXPECT_FALSE(writerMayLock(sibling.string()));
        EXPECT_TRUE(writerMayLock(file));
    }

    const std::string file = path("ro.rvd");
    touch(file);
    CFsDoc readOnly;
    readOnly.readOnly = 1;
    readOnly.LockFiles(file);
    EXPECT_TRUE(writerMayLock(file));

    // A file someone else holds locked is not held, and no message shows.
    const int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    CFsDoc late;
    late.LockFiles(file);
    ::close(other);
    EXPECT_TRUE(writerMayLock(file));
    EXPECT_TRUE(headlessUi().messages().empty());
    late.LockFiles(path("missing.rvk")); // nothing to hold, nothing to say
}
