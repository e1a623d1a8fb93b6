// The program's file dialog offscreen: its Qt face over the model, as Open,
// Save As and the single vector output show it; its previews against the
// drawing drawn directly; Open and Save As on the real main frame.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/file_preview.h"
#include "dialogs/file_dialog_new.h"
#include "dialogs/model/dlg_cnv_single.h"
#include "dialogs/model/dlg_set_dir.h"
#include "dialogs/model/file_dialog_new.h"
#include "dialogs/qt_dialog_host.h"
#include "document/fs_view.h"
#include "entities/line.h"
#include "environment/install_folder.h"
#include "platform/qt_raster_dc.h"
#include "tests/app/file_dialog_answer.h"
#include "tests/app/main_frame_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kSaveAs[] =
    u"TIFF ファイル(*.tif)|*.tif|TIFF ファイル(*.tiff)|*.tiff|TessmarlineV11 ファイル "
    u"(*.rvk)|*.rvk|TessmarlineV10 ファイル (*.rvj)|*.rvj|TessmarlineV9 ファイル "
    u"(*.rvi)|*.rvi|TessmarlineV8 ファイル (*.rvh)|*.rvh|TessmarlineV7 ファイル "
    u"(*.rvg)|*.rvg|TessmarlineV6 ファイル (*.rvf)|*.rvf|TessmarlineV5 ファイル "
    u"(*.zuz)|*.zuz|TessmarlineV4 ファイル (*.rvx)|*.rvx|PDF ファイル (*.pdf)|*.pdf||";
constexpr char16_t kVector[] =
    u"A2K DXF ファイル(*.dxf)|*.dxf|A2K DWG ファイル(*.dwg)|*.dwg|R12J DXF ファイル(*.dxf)|*.dxf|"
    u"R12J DWG ファイル(*.dwg)|*.dwg|Calvix ファイル (*.cvg)|*.cvg|TEXT ファイル (*.txt)|*.txt|";
const std::u16string kAsked = u" は既に存在します。\n上書きしますか?";

QString q(const fs::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

// A 1-bit TIFF written by libtiff: `width` × `height` at 200 dpi, white
// with the black rectangle [x0, x1) × [y0, y1).
void writeTiff(const fs::path& path, uint32_t width, uint32_t height, uint32_t x0, uint32_t x1,
               uint32_t y0, uint32_t y1)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint8_t> row((width + 7) / 8);
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (y >= y0 && y < y1)
            for (uint32_t x = x0; x < x1; ++x)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

uint32_t brightness(uint32_t rgb)
{
    return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3;
}

class FileDialogTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        (void)installDialogHost(&qtDialogs);
    }
    void TearDown() override
    {
        (void)installDialogHost(&dialogs);
        MainFrameFixture::TearDown();
    }

    // The preview of `file` as the dialog's face shows it, with the
    // preview check set by a click and the file selected.
    QImage facePreview(const fs::path& file)
    {
        CKFileDialogNew model(true, kOpenFilters, file.parent_path() / "*.*", 26, dir / "o.ini");
        QImage shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QCheckBox*>(QStringLiteral("preview"))->click();
            emit dialog->currentChanged(q(file));
            auto* picture = dialog->findChild<QLabel*>(QStringLiteral("previewPicture"));
            shown = picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
            dialog->reject();
        });
        (void)RunFileDialogNewFace(&parent, model);
        return shown;
    }

    // The document drawn straight into a surface of the preview's size:
    // opened as the program opens it, fitted by the document's own preview
    // drawing.
    QImage drawnDirectly(const fs::path& file)
    {
        CFsDoc doc;
        if (!doc.OnOpenDocument(file))
            return {};
        doc.UnlockFiles();
        return drawnInMemory(doc);
    }
    QImage drawnInMemory(CFsDoc& doc)
    {
        RecordingViewWindow window;
        CFsView view(doc, window);
        view.OnInitialUpdate();
        QtRasterDC dc(kPreviewWidth, kPreviewHeight, rgb(255, 255, 255));
        doc.DrawPreview(dc, {0, 0, kPreviewWidth, kPreviewHeight});
        return dc.image().convertToFormat(QImage::Format_RGB32);
    }

    QApplication& application = TestApplication(); // before any widget
    QtDialogHost qtDialogs{nullptr};
    QWidget parent;
};

} // namespace

// Name typed × filter chosen × files there → the path the dialog answers
// and the questions it asks, for the lists of Open, Save As and the single
// vector output. Every filter appends its own extension; every file
// written over is asked about, a TIFF too.
TEST_F(FileDialogTest, TypedNamesFiltersAndExistingFiles)
{
    struct Case {
        bool open;
        const char16_t* filters;
        int filter;
        const char* typed;
        const char* existing;
        MessageAnswer answer; // to a question; Ok: none asked
        const char* written;  // "" none
    };
    const MessageAnswer none = MessageAnswer::Ok, yes = MessageAnswer::Yes, no = MessageAnswer::No;
    const char16_t* open = kOpenFilters.data();
    const Case cases[] = {
        {true, open, 1, "scan", "scan.tif", none, "scan.tif"},
        {true, open, 16, "part", "part.b4", none, "part.b4"},
        {true, open, 24, "map", "map.cit", none, "map.cit"},
        {true, open, 25, "doc", "doc.pdf", none, "doc.pdf"},
        {true, open, 3, "gone", "", none, ""},
        {true, open, 26, "plan.rvk", "plan.rvk", none, "plan.rvk"},
        {true, open, 26, "notes", "notes", none, ""},
        {false, kSaveAs, 1, "drawing", "drawing.tif", yes, "drawing.tif"},
        {false, kSaveAs, 3, "drawing", "drawing.rvk", no, ""},
        {false, kSaveAs, 3, "drawing", "drawing.tif", none, "drawing.rvk"},
        {false, kSaveAs, 11, "drawing", "", none, "drawing.pdf"},
        {false, kSaveAs, 2, "Plan.TIF", "", none, "Plan.TIF"},
        {false, kVector, 1, "plan", "plan.dxf", yes, "plan.dxf"},
        {false, kVector, 4, "plan", "plan.dxf", none, "plan.dwg"},
        {false, kVector, 6, "plan", "", none, "plan.txt"},
        {false, kVector, 2, "plan.v2", "", none, "plan.v2.dwg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.open ? "open " : "save ") << c.filter << " " << c.typed);
        const fs::path folder = dir / ("case" + std::to_string(&c - cases));
        fs::create_directories(folder);
        if (*c.existing)
            std::ofstream(folder / c.existing) << "old";
        headlessUi().reset();
        if (c.answer != none)
            headlessUi().queueAnswer(c.answer);
        CKFileDialogNew model(c.open, c.filters, folder / "*.tif", 1, dir / "o.ini");
        answerFileDialog(c.filter, q(folder / c.typed));
        const bool accepted = RunFileDialogNewFace(&parent, model);
        EXPECT_EQ(accepted, *c.written != 0);
        EXPECT_EQ(model.chosen, *c.written ? folder / c.written : fs::path());
        const auto& shown = headlessUi().messages();
        if (c.answer != none) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, (folder / c.existing).u16string() + kAsked);
            EXPECT_EQ(shown[0].buttons, MessageButtons::YesNo);
        } else if (*c.written) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, kBadFileName);
        }
        EXPECT_EQ(headlessUi().queuedAnswers(), 0u);
    }
}

// Files chosen in a multi-selection reach the model whole, a quote in
// a name too: "x\".tif" is that file, not "x.tif" beside it, and the
// folder Qt's own reading of such a name adds is no file chosen.
TEST_F(FileDialogTest, MultiSelectionPassesNamesWithQuotesWhole)
{
    const fs::path folder = dir / "quotes";
    fs::create_directories(folder);
    for (const char* name : {"x\".tif", "x.tif", "b.tif"})
        std::ofstream(folder / name) << "page";
    CKFileDialogNew model(true, kOpenFilters, folder / "*.tif", 1, dir / "o.ini");
    model.multiSelect = true;
    const QStringList chosen{q(folder / "x\".tif"), q(folder / "b.tif")};
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Picked in the file list, as a user's clicks pick them.
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        auto* files = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_NE(files, nullptr);
        list->selectionModel()->clearSelection();
        for (const QString& file : chosen) {
            const QModelIndex index = files->index(file);
            ASSERT_TRUE(index.isValid()) << file.toStdString();
            list->selectionModel()->select(index,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Qt echoes the names into its name box in quotes of its own and
        // reads them back from there: the folder comes along.
        EXPECT_TRUE(dialog->selectedFiles().contains(chosen[0]));
        QMetaObject::invokeMethod(dialog, "accept"); // the face's OK
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_TRUE(RunFileDialogNewFace(&parent, model));
    std::vector<fs::path> got = model.chosenFiles;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<fs::path>{folder / "b.tif", folder / "x\".tif"}));
    EXPECT_TRUE(headlessUi().messages().empty());
}

// The previews of a TIFF and of a drawing file are the drawings as the
// document's preview drawing puts them into the picture; the TIFF's black
// rectangle lies at the middle of its sheet.
TEST_F(FileDialogTest, PreviewsOfATiffAndADrawingAsPixels)
{
    // 400 × 200 pixels, black in the middle half of each side.
    ASSERT_NO_FATAL_FAILURE(writeTiff(dir / "scan.tif", 400, 200, 100, 300, 50, 150));
    const QImage tiff = drawnDirectly(dir / "scan.tif");
    ASSERT_FALSE(tiff.isNull());
    EXPECT_EQ(facePreview(dir / "scan.tif"), tiff);

    // A drawing of one line, saved, against the same drawing in memory.
    QImage drawing;
    {
        CFsDoc doc;
        build(doc, 400, 200);
        auto line = std::make_unique<CKRVLine>();
        line->start = {5, 5};
        line->end = {45, 20};
        ASSERT_NE(doc.Root().AppendEntity(std::move(line), 1), 0);
        ASSERT_EQ(doc.OnSaveDocument(dir / "plan.rvk"), 1);
        doc.UnlockFiles();
        drawing = drawnInMemory(doc);
    }
    const QImage shown = facePreview(dir / "plan.rvk");
    EXPECT_EQ(shown, drawing);
    // Everything but the line is the white of the drawing background.
    int drawn = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            drawn += (shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(drawn, 40) << "the line is drawn";

    // The sheet, 2:1, fills the width less 2 pixels a side: the middle is
    // black, a point a tenth in from the sheet's left edge white.
    const QImage& scan = tiff;
    EXPECT_LT(brightness(scan.pixel(kPreviewWidth / 2, kPreviewHeight / 2) & 0xFFFFFF), 64u);
    EXPECT_GT(brightness(scan.pixel(2 + 19, kPreviewHeight / 2) & 0xFFFFFF), 192u);

    EXPECT_TRUE(RenderFilePreview(dir / "none.tif", kPreviewWidth, kPreviewHeight).Empty());
    EXPECT_TRUE(headlessUi().messages().empty()) << "a preview says nothing";
    EXPECT_TRUE(mainFrame == nullptr || mainFrame->recentFiles.empty());
}

// A DXF file is previewed by the reader's thumbnail: a line across the
// middle of its extent crosses the middle of the picture, the corners stay
// white, and the bitmap it went through is gone with its folder.
TEST_F(FileDialogTest, DxfPreviewIsTheReadersThumbnail)
{
    const fs::path file = dir / "plan.dxf";
    std::ofstream(file) << "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n"
                           "10\n100\n20\n100\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n"
                           "8\n0\n10\n0\n20\n50\n11\n100\n21\n50\n0\nENDSEC\n0\nEOF\n";
    const fs::path temporary = dir / "tmp";
    fs::create_directories(temporary);
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    ASSERT_EQ(::setenv("TMPDIR", temporary.c_str(), 1), 0);
    const DialogPicture picture = RenderFilePreview(file, kPreviewWidth, kPreviewHeight);
    if (before)
        (void)::setenv("TMPDIR", saved.c_str(), 1);
    else
        (void)::unsetenv("TMPDIR");
    ASSERT_FALSE(picture.Empty());
    ASSERT_EQ(picture.width, kPreviewWidth);
    ASSERT_EQ(picture.height, kPreviewHeight);
    int dark = 0;
    for (int32_t y = kPreviewHeight / 2 - 2; y <= kPreviewHeight / 2 + 2; ++y)
        for (int32_t x = kPreviewWidth / 4; x < kPreviewWidth * 3 / 4; ++x)
            dark += brightness(picture.At(x, y)) < 128;
    EXPECT_GE(dark, kPreviewWidth / 2) << "the line crosses the middle";
    EXPECT_EQ(picture.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.At(kPreviewWidth - 1, kPreviewHeight - 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(fs::is_empty(temporary)) << "no bitmap or folder left behind";
    EXPECT_TRUE(RenderFilePreview(dir / "none.dxf", kPreviewWidth, kPreviewHeight).Empty());
    EXPECT_TRUE(fs::is_empty(temporary));
}

// A PDF of 60 pages previews by converting its first page alone at the
// preview's resolution, not every page at the open's 400 dpi. The page
// converter is a stand-in that logs what it is asked and hands back a TIFF.
TEST_F(FileDialogTest, PdfPreviewConvertsTheFirstPageAlone)
{
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    ASSERT_NO_FATAL_FAILURE(writeTiff(dir / "page.tif", 200, 100, 50, 150, 25, 75));
    const fs::path log = dir / "page.log";
    {
        std::ofstream script(bin / "Vellpage64");
        script << "#!/bin/sh\necho \"$@\" >> '" << log.string()
               << "'\nif [ $# -eq 1 ]; then exit 60; fi\ncp '" << (dir / "page.tif").string()
               << "' \"$2\"\nexit 1\n";
    }
    fs::permissions(bin / "Vellpage64", fs::perms::owner_all);
    const fs::path pdf = dir / "sixty.pdf";
    std::ofstream(pdf) << "%PDF-1.4\n";
    SetInstallFolder(bin);
    const QImage shown = facePreview(pdf);
    SetInstallFolder({});

    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], pdf.string());
    // The PDF, the TIFF to write, the resolution, page 1 alone.
    EXPECT_TRUE(lines[1].ends_with(" 50.000000 1 1")) << lines[1];
    EXPECT_FALSE(shown.isNull());
    EXPECT_LT(brightness(shown.pixel(kPreviewWidth / 2, kPreviewHeight / 2) & 0xFFFFFF), 64u)
        << "the page is drawn";
    EXPECT_TRUE(mainFrame == nullptr || mainFrame->recentFiles.empty());
}

// The DXF/DWG append's own dialog (CAD mode), as the append shows it: with
// the preview check set by a click and a DXF selected, the picture shown is
// the reader's thumbnail, pixel for pixel.
TEST_F(FileDialogTest, CadModeShowsTheDxfThumbnail)
{
    const fs::path file = dir / "plan.dxf";
    std::ofstream(file) << "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n"
                           "10\n100\n20\n100\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n"
                           "8\n0\n10\n0\n20\n50\n11\n100\n21\n50\n0\nENDSEC\n0\nEOF\n";
    const DialogPicture thumbnail = RenderFilePreview(file, kPreviewWidth, kPreviewHeight);
    ASSERT_FALSE(thumbnail.Empty());

    QImage shown;
    bool previewShownAtFirst = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("preview"));
        ASSERT_NE(check, nullptr);
        previewShownAtFirst = check->isChecked();
        check->click();
        emit dialog->currentChanged(q(file));
        auto* picture = dialog->findChild<QLabel*>(QStringLiteral("previewPicture"));
        shown = picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        dialog->reject();
    });
    int32_t filter = 1;
    CadAppendOptions options;
    EXPECT_FALSE(RunCadFileDialog(dir, filter, options, dir / "o.ini"));
    EXPECT_FALSE(previewShownAtFirst) << "the append starts with the preview off";
    ASSERT_EQ(shown.width(), kPreviewWidth);
    ASSERT_EQ(shown.height(), kPreviewHeight);
    int differ = 0;
    for (int32_t y = 0; y < kPreviewHeight; ++y)
        for (int32_t x = 0; x < kPreviewWidth; ++x)
            differ += (shown.pixel(x, y) & 0xFFFFFF) != (thumbnail.At(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
}

// Open and Save As on the main frame show the program's dialog: a name
// typed for the drawing filter is written as .rvk after the question about
// the file there, and opened again through Open.
TEST_F(FileDialogTest, OpenAndSaveAsOnTheMainFrame)
{
    SettingsPaths paths;
    paths.settingsFolder = dir / "settings";
    paths.optionIni = paths.settingsFolder / "TessmarlineLT.INI";
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    mainFrame->openDocument = [](CFsDoc& opened, const fs::path& path) {
        return opened.OnOpenDocument(path);
    };
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394);
    auto line = std::make_unique<CKRVLine>();
    line->end = {50, 20};
    ASSERT_NE(doc->Root().AppendEntity(std::move(line), 1), 0);
    ASSERT_NE(mainFrame->AddDocumentWindow(std::move(doc)), nullptr);
    std::ofstream(dir / "plan.rvk") << "old";

    headlessUi().queueAnswer(MessageAnswer::Yes);
    answerFileDialog(3, q(dir / "plan"));
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_SAVE_AS));
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, (dir / "plan.rvk").u16string() + kAsked);
    ASSERT_GT(fs::file_size(dir / "plan.rvk"), 3u) << "the drawing written";

    fs::copy_file(dir / "plan.rvk", dir / "copy.rvk");
    const size_t windows = mainFrame->DocumentWindows().size();
    answerFileDialog(3, q(dir / "copy"));
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_OPEN));
    ASSERT_EQ(mainFrame->DocumentWindows().size(), windows + 1);
    EXPECT_EQ(mainFrame->ActiveDocumentWindow()->Document().PathName(), dir / "copy.rvk");
    EXPECT_EQ(mainFrame->ActiveDocumentWindow()->Document().RootGroup()->Count(), 1);
}

// The preset sheet's face: a name typed and the calling dialog's folder
// set on another page reach the option INI on OK, where the file dialog
// reads them; its buttons show the program's texts.
TEST_F(FileDialogTest, PresetSheetFaceWritesWhatWasTyped)
{
    CDlgSetDir sheet(dir / "o.ini", dir / "here");
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("name1"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("図面"));
        dialog->findChild<QPushButton*>(QStringLiteral("current2"))->click();
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("name1"))->text(),
                  QStringLiteral("図面"))
            << "a button keeps what was typed";
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(RunSetDirFace(&parent, sheet));
    EXPECT_EQ(LoadUserFolderPreset(dir / "o.ini", 1).name, u"図面");
    EXPECT_EQ(LoadUserFolderPreset(dir / "o.ini", 2).folder, (dir / "here").u16string());
    EXPECT_EQ(LoadUserFolderPreset(dir / "o.ini", 3).name, u"フォルダ3");
}

// The folder chooser cancelled answers false with the start folder.
TEST_F(FileDialogTest, FolderChooserCancelledGivesTheStartFolder)
{
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("フォルダ指定"));
        static_cast<QDialog*>(dialog)->reject();
    });
    fs::path result = "/elsewhere";
    EXPECT_FALSE(BrowseForFolder(&parent, dir, result));
    EXPECT_EQ(result, dir);
}

// The single-file output's face: the options beside Qt's file dialog
// follow the enabling rules as the user changes the split and the filter,
// and Cancel leaves the settings as they were.
TEST_F(FileDialogTest, SingleOutputOptionsFollowTheirRules)
{
    CnvSettings settings;
    settings.CNVTYPE = 0;
    const CnvSettings before = [&] {
        CnvSettings s = settings;
        ResetLineWidths(s, 300);
        s.dpi = 300;
        return s;
    }();
    CDlgCnvSingle model(settings, dir / "plan", 0, 200, 300, dir / "o.ini");
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const auto enabled = [dialog](const char* name) {
            auto* w = dialog->findChild<QWidget*>(QString::fromLatin1(name));
            EXPECT_NE(w, nullptr) << name;
            return w && w->isEnabled();
        };
        EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("preview"))->isVisible());
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("了解(&O)"));
        EXPECT_FALSE(enabled("widths"));
        EXPECT_TRUE(enabled("enableLayer"));
        EXPECT_TRUE(enabled("outBlock"));
        dialog->findChild<QComboBox*>(QStringLiteral("split"))->setCurrentIndex(3);
        EXPECT_TRUE(enabled("widths"));
        EXPECT_FALSE(enabled("enableLayer"));
        dialog->findChild<QComboBox*>(QStringLiteral("split"))->setCurrentIndex(0);
        // R12J DXF: no layer names or raster companions; blocks and
        // dimension entities as in A2K.
        dialog->selectNameFilter(dialog->nameFilters().value(1));
        emit dialog->filterSelected(dialog->nameFilters().value(1));
        EXPECT_FALSE(enabled("enableLayer"));
        EXPECT_TRUE(enabled("outBlock"));
        EXPECT_TRUE(enabled("dimAnalyze"));
        EXPECT_FALSE(enabled("outRastImage"));
        // The text list.
        dialog->selectNameFilter(dialog->nameFilters().value(2));
        emit dialog->filterSelected(dialog->nameFilters().value(2));
        EXPECT_FALSE(enabled("enableLayer"));
        EXPECT_FALSE(enabled("outBlock"));
        EXPECT_FALSE(enabled("dimAnalyze"));
        EXPECT_FALSE(enabled("outRastImage"));
        dialog->findChild<QCheckBox*>(QStringLiteral("vectOnly"))->click();
        checked = true;
        dialog->reject();
    });
    EXPECT_FALSE(RunFileDialogNewFace(&parent, model));
    EXPECT_TRUE(checked);
    EXPECT_EQ(settings, before) << "Cancel keeps the settings";
}
