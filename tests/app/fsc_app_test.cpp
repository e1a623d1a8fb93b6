// The application commands on an offscreen main frame: the open with its
// remembered folder and pattern and the extension of the chosen filter,
// the recent files, close all, new and printer setup, the about box, the
// raster batch editor's rule, the web pages, the backup question and the
// clipboard.
//
// Dialogs are scripted through the application's seams; the frame opens
// files through a hook each test sets.
#include <fstream>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "app/about_dlg.h"
#include "app/fsc_app.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/qt_document_frame.h"
#include "document/doc_file.h"
#include "document/fs_view.h"
#include "entities/line.h"
#include "environment/color_table.h"
#include "environment/install_folder.h"
#include "platform/qt_ui.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

class FscAppTest : public MainFrameFixture {
protected:
    std::vector<OpenFileRequest> dialogs;                                  // as shown
    std::optional<std::pair<std::filesystem::path, int32_t>> dialogAnswer; // none: Cancel
    std::vector<std::filesystem::path> opened;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        app->runOpenDialog = [this](OpenFileRequest& request) {
            dialogs.push_back(request);
            if (!dialogAnswer)
                return false;
            request.chosen = dialogAnswer->first;
            request.filterIndex = dialogAnswer->second;
            return true;
        };
        app->openUrl = [](const QUrl&) -> bool { throw std::logic_error("unscripted URL"); };
        // Every name opens as an empty drawing unless a test says otherwise.
        mainFrame->openDocument = [this](CFsDoc& doc, const std::filesystem::path& path) {
            opened.push_back(path);
            build(doc, 100, 100);
            return 1;
        };
    }
    void TearDown() override
    {
        releaseFrame();
        SetInstallFolder({});
        DocObjectTest::TearDown();
    }

    // A drawing of 100 × 100 pixels with a black block in its image.
    std::unique_ptr<CFsDoc> scanDocument()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 100, 100);
        BitModel m(100, 100);
        fillRect(m, 10, 10, 29, 19);
        loadModel(doc->Layer(0), m, "scan.tif");
        return doc;
    }
    std::unique_ptr<CFsDoc> emptyDocument()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 100, 100);
        return doc;
    }
    void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }
};

TEST(OpenExtensionOfFilter, EveryFilterItsOwn)
{
    struct Case {
        int32_t filter;
        std::u16string_view extension;
    };
    const Case cases[] = {{0, u""},      {1, u".tif"},  {2, u".tiff"}, {3, u".rvk"},
                          {9, u".zuz"},  {13, u".cg4"}, {15, u".g4"},  {16, u".b4"},
                          {24, u".cit"}, {25, u".pdf"}, {26, u""},     {27, u""}};
    for (const Case& c : cases)
        EXPECT_EQ(OpenExtensionOfFilter(c.filter), c.extension) << c.filter;

    // The Qt dialog gets the 26 filters, the PDF one 25th, all files last.
    const QStringList filters = QtFileFilters(kOpenFilters);
    ASSERT_EQ(filters.size(), 26);
    EXPECT_EQ(filters[2], QStringLiteral("TessmarlineV11 ﾌｧｲﾙ (*.rvk)"));
    EXPECT_EQ(filters[24], QStringLiteral("PDF ﾌｧｲﾙ (*.pdf)"));
    EXPECT_EQ(filters[25], QStringLiteral("すべてのﾌｧｲﾙ (*.*)"));
}

// The first open proposes the work folder with "*.tif"; a name typed
// without extension under the third filter gets ".rvk", and the next open
// proposes the folder of that file with "*.rvk".
TEST_F(FscAppTest, OpenRemembersFolderAndPatternAndAppendsTheFilterExtension)
{
    Options().General.workDirectory = (dir / "work").u16string() + u"/";
    dialogAnswer = {dir / "plans" / "plan", 3};
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].initialName, (dir / "work").u16string() + u"/*.tif");
    EXPECT_EQ(dialogs[0].filters, kOpenFilters);
    EXPECT_EQ(dialogs[0].flags, 6u);
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{dir / "plans" / "plan.rvk"});
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_FILE_OPEN});
    ASSERT_EQ(mainFrame->DocumentWindows().size(), 1u);
    EXPECT_TRUE(headlessUi().messages().empty());

    // A name with its extension keeps it whatever the filter; the pattern
    // is its extension as typed. A file in the root proposes the pattern
    // alone.
    dialogAnswer = {"/SHEET.TIF", 3};
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].initialName, (dir / "plans").u16string() + u"/*.rvk");
    EXPECT_EQ(opened.back(), std::filesystem::path("/SHEET.TIF"));

    dialogAnswer.reset(); // Cancel: nothing opened, nothing remembered
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    EXPECT_EQ(dialogs.back().initialName, u"*.TIF");
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    EXPECT_EQ(dialogs.back().initialName, u"*.TIF");
    EXPECT_EQ(opened.size(), 2u);

    // The PDF filter appends ".pdf"; a later filter without an entry
    // appends nothing and remembers "*".
    dialogAnswer = {dir / "scan", 25};
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    EXPECT_EQ(opened.back(), dir / "scan.pdf");
    EXPECT_EQ(app->OpenPattern(), u"*.pdf");
    dialogAnswer = {dir / "scan", 26};
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    EXPECT_EQ(opened.back(), dir / "scan");
    EXPECT_EQ(app->OpenPattern(), u"*");
    EXPECT_EQ(app->OpenFolder(), dir.u16string() + u"/");
}

// The active drawing lets go of its selection before another file opens.
TEST_F(FscAppTest, OpenDocumentFileEscapesTheActiveSelection)
{
    DocumentWindow* first = mainFrame->AddDocumentWindow(emptyDocument());
    CFsDoc& doc = first->Document();
    doc.vectorMode = 1;
    auto line = std::make_unique<CKRVLine>();
    line->end = {5, 5};
    ASSERT_GT(doc.Root().AppendEntity(std::move(line), 1), 0);
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_FALSE(doc.Selection().indices.empty());

    CFsDoc* next = app->OpenDocumentFile(dir / "next.rvk");
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, &doc);
    EXPECT_TRUE(doc.Selection().indices.empty());
    EXPECT_EQ(doc.Selection().total, 0);
}

// Message 50015 only for a failure nobody reported; the document side's
// own message stands alone.
TEST_F(FscAppTest, OpenFailureIsReportedOnce)
{
    mainFrame->openDocument = [](CFsDoc&, const std::filesystem::path& path) {
        if (path.filename() == "says.rvk")
            (void)ui().messageBox(u"壊れています", u"", MessageButtons::Ok, MessageIcon::Error);
        return 0;
    };
    dialogAnswer = {dir / "silent.rvk", 3};
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, kOpenFailed);
    EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(headlessUi().messages()[0].buttons, MessageButtons::Ok);

    dialogAnswer = {dir / "says.rvk", 3};
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    ASSERT_EQ(headlessUi().messages().size(), 2u);
    EXPECT_EQ(headlessUi().messages()[1].text, u"壊れています");
    EXPECT_TRUE(mainFrame->DocumentWindows().empty());
    EXPECT_EQ(&ui(), &headlessUi()) << "the services are given back";
}

// Files that do not open, through File Open with the document's own open:
// each says what is wrong, once (the application adds no 50015 to a
// message of the document's), and nothing opens that was not asked for: no
// window, no new-file dialog, no recent-file entry.
TEST_F(FscAppTest, FailedOpensSayWhatIsWrongAndOpenNothing)
{
    (void)installDocumentFrame(&frame);
    ValueAnswers answers;
    const DialogHostScope scripted(answers);
    docApp().firstNewDone = true;
    answers.newFileAnswer = NewFileSettings{}; // a dialog, were one shown, would make a drawing
    mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path& path) {
        return doc.OnOpenDocument(path);
    };

    std::filesystem::create_directories(dir / "folder.tif");
    // A current header cut after its stamp.
    std::string damaged("II*\0\0\0\0\0", 8);
    for (int i = 0; i < 4; ++i)
        damaged.push_back(char(uint32_t(20240717) >> (8 * i)));
    damaged.resize(100, '\0');
    std::ofstream(dir / "damaged.rvk", std::ios::binary) << damaged;
    writeTiff(path("whole.tif"), BitModel(64, 96), 200, 200);
    std::ifstream whole(dir / "whole.tif", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(whole), {}};
    std::ofstream(dir / "half.tif", std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    struct Case {
        std::filesystem::path file;
        std::u16string message;
        MessageIcon icon;
    };
    const Case cases[] = {
        {dir / "missing.rvk", (dir / "missing.rvk").u16string() + kFileNotFound,
         MessageIcon::Warning},
        {dir / "missing.tif", (dir / "missing.tif").u16string() + kFileNotFound,
         MessageIcon::Warning},
        {dir / "folder.tif", kOpenFailed, MessageIcon::Error},
        {dir / "damaged.rvk", kCannotReadDocument, MessageIcon::Error},
        {dir / "half.tif", kCannotReadRaster, MessageIcon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        headlessUi().reset();
        dialogAnswer = {c.file, 1};
        ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
        ASSERT_EQ(headlessUi().messages().size(), 1u);
        EXPECT_EQ(headlessUi().messages()[0].text, c.message);
        EXPECT_EQ(headlessUi().messages()[0].icon, c.icon);
        QApplication::processEvents();
        EXPECT_TRUE(mainFrame->DocumentWindows().empty());
        EXPECT_TRUE(frame.documents.empty());
        EXPECT_EQ(answers.newFileDialogs, 0);
        EXPECT_TRUE(mainFrame->recentFiles.empty());
    }
}

// A recent file that was deleted says so once and leaves the list; one
// that fails silently leaves it too, one whose failure was reported stays.
TEST_F(FscAppTest, RecentFiles)
{
    const std::filesystem::path kept = dir / "kept.rvk";
    const std::filesystem::path gone = dir / "gone.rvk";
    const std::filesystem::path bad = dir / "bad.rvk";
    const std::filesystem::path told = dir / "told.rvk";
    for (const auto& p : {kept, bad, told})
        touch(p);
    mainFrame->recentFiles = {kept, gone, bad, told};
    mainFrame->openDocument = [this](CFsDoc& doc, const std::filesystem::path& path) {
        opened.push_back(path);
        if (path == dir / "told.rvk")
            (void)ui().messageBox(u"読めません", u"", MessageButtons::Ok, MessageIcon::Error);
        if (path != dir / "kept.rvk")
            return 0;
        build(doc, 100, 100);
        return 1;
    };

    // The File menu lists them under "最新のファイル".
    QMenu* recentMenu = nullptr;
    for (QAction* top : mainFrame->MenuBar().actions())
        for (QAction* item : top->menu()->actions())
            if (CommandOf(*item) == CMD_FILE_MRU_FILE1)
                recentMenu = item->menu();
    ASSERT_NE(recentMenu, nullptr);
    EXPECT_EQ(recentMenu->title(), QStringLiteral("最新のファイル"));
    emit recentMenu->aboutToShow();
    ASSERT_EQ(recentMenu->actions().size(), 4);
    EXPECT_EQ(recentMenu->actions()[1]->text(),
              QStringLiteral("&2 ") + QString::fromStdU16String(gone.u16string()));
    EXPECT_EQ(CommandOf(*recentMenu->actions()[3]), CMD_FILE_MRU_FILE1 + 3);

    ASSERT_TRUE(mainFrame->OnCommand(CMD_FILE_MRU_FILE1 + 1));
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text,
              gone.u16string() +
                  u"\nこのファイルは見つかりません。\n\nパスとファイル名を確認してください。");
    EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(mainFrame->recentFiles, (std::vector<std::filesystem::path>{kept, bad, told}));
    EXPECT_TRUE(opened.empty());

    ASSERT_TRUE(mainFrame->OnCommand(CMD_FILE_MRU_FILE1 + 1)); // bad: silent failure
    EXPECT_EQ(mainFrame->recentFiles, (std::vector<std::filesystem::path>{kept, told}));
    ASSERT_TRUE(mainFrame->OnCommand(CMD_FILE_MRU_FILE1 + 1)); // told: reported
    EXPECT_EQ(mainFrame->recentFiles, (std::vector<std::filesystem::path>{kept, told}));
    EXPECT_EQ(headlessUi().messages().size(), 2u) << "no message of the application's";

    // Beyond the list: taken, nothing happens.
    EXPECT_FALSE(mainFrame->IsCommandEnabled(CMD_FILE_MRU_FILE1 + 2));
    ASSERT_TRUE(mainFrame->OnCommand(CMD_FILE_MRU_FILE1 + 2));
    ASSERT_TRUE(mainFrame->OnCommand(CMD_FILE_MRU_LAST));
    EXPECT_EQ(opened.size(), 2u);

    ASSERT_TRUE(mainFrame->OnCommand(CMD_FILE_MRU_FILE1));
    ASSERT_EQ(mainFrame->DocumentWindows().size(), 1u);
    EXPECT_EQ(mainFrame->DocumentWindows()[0]->Document().PathName(), kept);
    EXPECT_EQ(mainFrame->recentFiles.front(), kept);
    EXPECT_EQ(headlessUi().messages().size(), 2u);
}

// Close all asks each drawing in the order they were opened and stops at
// the first Cancel: the ones before it are closed, it and the rest stay.
TEST_F(FscAppTest, CloseAllStopsAtTheFirstCancel)
{
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_FILE_CLOSEALL));
    std::vector<CFsDoc*> asked;
    mainFrame->saveModified = [&asked](CFsDoc& doc) {
        asked.push_back(&doc);
        return doc.SaveModified();
    };
    std::vector<CFsDoc*> docs;
    for (int i = 0; i < 4; ++i) {
        DocumentWindow* window = mainFrame->AddDocumentWindow(emptyDocument());
        window->Document().SetModifiedFlag(1);
        docs.push_back(&window->Document());
    }
    EXPECT_TRUE(mainFrame->IsCommandEnabled(ID_FILE_CLOSEALL));

    headlessUi().queueAnswer(MessageAnswer::No);
    headlessUi().queueAnswer(MessageAnswer::No);
    headlessUi().queueAnswer(MessageAnswer::Cancel);
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_CLOSEALL));
    EXPECT_EQ(asked, (std::vector<CFsDoc*>{docs[0], docs[1], docs[2]}));
    EXPECT_EQ(headlessUi().queuedAnswers(), 0u);
    QApplication::processEvents();
    const std::vector<DocumentWindow*> left = mainFrame->DocumentWindows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(&left[0]->Document(), docs[2]);
    EXPECT_EQ(&left[1]->Document(), docs[3]);

    headlessUi().queueAnswer(MessageAnswer::No);
    headlessUi().queueAnswer(MessageAnswer::No);
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_CLOSEALL));
    QApplication::processEvents();
    EXPECT_TRUE(mainFrame->DocumentWindows().empty());
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_FILE_CLOSEALL));
}

TEST_F(FscAppTest, NewAndPrinterSetupSetTheLastCommand)
{
    // The new-file dialog is answered by script.
    (void)installDocumentFrame(&frame);
    ValueAnswers answers;
    const DialogHostScope scripted(answers);
    docApp().firstNewDone = true;
    answers.newFileAnswer = NewFileSettings{};
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_NEW));
    EXPECT_EQ(mainFrame->DocumentWindows().size(), 1u);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_FILE_NEW});

    answers.newFileAnswer.reset(); // Cancel
    mainFrame->lastCommand = 0;
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_NEW));
    EXPECT_EQ(mainFrame->DocumentWindows().size(), 1u);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_FILE_NEW});

    std::vector<QPrinter*> setups;
    app->runPrintSetupDialog = [&setups](QPrinter& printer) { setups.push_back(&printer); };
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_PRINT_SETUP));
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_PRINT_SETUP));
    ASSERT_EQ(setups.size(), 2u);
    EXPECT_EQ(setups[0], setups[1]) << "one printer for the run";
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_FILE_PRINT_SETUP});
}

TEST_F(FscAppTest, BackupIsUnneededOnlyWithoutContent)
{
    EXPECT_EQ(app->IsBackupUnneeded(), 1) << "nothing open";
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_SAVE_TMP));

    // A modified drawing with nothing in it needs none.
    DocumentWindow* empty = mainFrame->AddDocumentWindow(emptyDocument());
    empty->Document().SetModifiedFlag(1);
    EXPECT_EQ(app->IsBackupUnneeded(), 1);

    CFsDoc& doc = empty->Document();
    doc.guideCount = 1;
    EXPECT_EQ(app->IsBackupUnneeded(), 0) << "a guide record";
    doc.guideCount = 0;
    auto line = std::make_unique<CKRVLine>();
    line->end = {5, 5};
    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(line), 1), 0);
    EXPECT_EQ(app->IsBackupUnneeded(), 0) << "an entity";
    EXPECT_TRUE(mainFrame->IsCommandEnabled(ID_SAVE_TMP));

    mainFrame->saveModified = nullptr;
    ASSERT_TRUE(empty->close());
    QApplication::processEvents();
    mainFrame->AddDocumentWindow(emptyDocument());
    mainFrame->AddDocumentWindow(scanDocument());
    EXPECT_EQ(app->IsBackupUnneeded(), 0) << "a scan with black pixels, second of two";
}

TEST_F(FscAppTest, TextOnTheClipboard)
{
    const std::u16string text = u"距離 = 12.500 mm\r\n角度 = 30°\U0001F4CF";
    app->CopyTextToClipboard(text);
    ASSERT_TRUE(headlessUi().clipboardText().has_value());
    EXPECT_EQ(*headlessUi().clipboardText(), text);

    QtUi qtUi;
    UiServices* previous = installUiServices(&qtUi);
    app->CopyTextToClipboard(text);
    (void)installUiServices(previous);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), text);
}

TEST_F(FscAppTest, RasterBatchEditorRuleAndStartFailure)
{
    SetInstallFolder(dir);
    const std::filesystem::path program = dir / "Orbatch64.exe";
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_RASTBATCH_EDIT)) << "absent";
    std::filesystem::create_directory(program);
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_RASTBATCH_EDIT)) << "a folder";
    std::filesystem::remove(program);
    touch(program); // a file, but nothing that runs
    std::filesystem::permissions(program, std::filesystem::perms::owner_read);
    EXPECT_TRUE(mainFrame->IsCommandEnabled(ID_RASTBATCH_EDIT));

    ASSERT_TRUE(mainFrame->OnCommand(ID_RASTBATCH_EDIT));
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_RASTBATCH_EDIT});
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, kRasterBatchFailed);
    EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::None);
    EXPECT_EQ(headlessUi().messages()[0].buttons, MessageButtons::Ok);
}

TEST_F(FscAppTest, WebPages)
{
    std::vector<QUrl> urls;
    app->openUrl = [&urls](const QUrl& url) {
        urls.push_back(url);
        return false; // a failure says nothing
    };
    ASSERT_TRUE(mainFrame->OnCommand(ID_WEB_UPDATE));
    ASSERT_TRUE(mainFrame->OnCommand(ID_WEB_BRELLOW));
    EXPECT_EQ(urls,
              (std::vector<QUrl>{QUrl(QStringLiteral("https://www.tessmarline.example/update")),
                                 QUrl(QStringLiteral("https://www.tessmarline.example/"))}));
    EXPECT_TRUE(headlessUi().messages().empty());
}

// The about box from the Help menu's command, closed with its OK.
TEST_F(FscAppTest, AboutBox)
{
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto* dialog = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("バージョン情報"));
        EXPECT_EQ(dialog->ProductLine().text(), QStringLiteral("Tessmarline Ver11 Rev1 Praxen LT"));
        EXPECT_FALSE(dialog->NoticeLine().text().isEmpty());
        EXPECT_EQ(dialog->OkButton().text(), QStringLiteral("了解(&O)"));
        dialog->OkButton().click();
    });
    ASSERT_TRUE(mainFrame->OnCommand(ID_APP_ABOUT));
    EXPECT_TRUE(seen);
}

// The picture covers the dialog's width and 0.75 of its height (truncated)
// whatever the button's size; without a picture nothing is drawn.
TEST_F(FscAppTest, AboutPictureIsStretchedOverThreeQuarters)
{
    QPixmap red(4, 4);
    red.fill(Qt::red);
    CAboutDlg dialog(nullptr, red);
    dialog.setFixedSize(400, 201); // 150.75 rows: 150 are drawn
    const QImage drawn = dialog.PictureButton().grab().toImage();
    ASSERT_GE(drawn.height(), 160);
    EXPECT_EQ(drawn.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(drawn.width() - 1, 149), qRgb(255, 0, 0));
    EXPECT_NE(drawn.pixel(200, 150), qRgb(255, 0, 0));

    CAboutDlg bare(nullptr, QPixmap());
    const QImage none = bare.PictureButton().grab().toImage();
    EXPECT_NE(none.pixel(200, 100), qRgb(255, 0, 0));
    EXPECT_EQ(none.pixel(10, 10), none.pixel(200, 200)) << "one background, nothing drawn";
}
