// The page setup command of the application on an offscreen frame: the
// layout of the active drawing or of the page defaults, OK and save,
// paper.ini as its 56 bytes, and the command reached from the File menu.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/fs_view_widget.h"
#include "dialogs/model/dlg_page_new.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/startup_settings.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// The file's bytes written out by hand: little-endian 32-bit values, then
// doubles of whole millimetres (a whole number's double has a zero low
// word: 12.0 is 0x4028000000000000).
std::vector<uint8_t> paperIni(std::initializer_list<uint32_t> values,
                              std::initializer_list<uint16_t> marginHighWords)
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    for (uint16_t high : marginHighWords) {
        bytes.insert(bytes.end(), 6, 0);
        bytes.push_back(uint8_t(high));
        bytes.push_back(uint8_t(high >> 8));
    }
    return bytes;
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class PageSetupTest : public MainFrameFixture {
protected:
    OptionValues saved;
    std::filesystem::path settings;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        saved = Options();
        Options().PageSetup = PageSetupDefaults{};
        settings = dir / "settings";
        SettingsPaths paths;
        paths.settingsFolder = settings;
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
        mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path&) {
            build(doc, 100, 100);
            return 1;
        };
    }
    void TearDown() override
    {
        releaseFrame();
        Options() = saved;
        MainFrameFixture::TearDown();
    }
    std::filesystem::path paperFile() const { return settings / "paper.ini"; }
    double loaded(const char* field) const
    {
        return std::get<double>(dialogs.Loaded(DialogKind::PageNew).back().at(field));
    }
};

TEST_F(PageSetupTest, PaperIniOfTheBuiltInDefaults)
{
    ASSERT_TRUE(WritePaperIni(paperFile(), PageSetupDefaults{}));
    EXPECT_EQ(fileBytes(paperFile()), paperIni({8195, 2, 297, 210, 1, 1}, {0, 0, 0, 0}));
    PageSetupDefaults back;
    back.settings[0] = 7;
    ASSERT_TRUE(ReadPaperIni(paperFile(), back));
    EXPECT_TRUE(back.fromFile);
    EXPECT_EQ(back.settings[0], 2);

    // A folder that cannot take the file leaves nothing behind.
    const std::filesystem::path missing = dir / "no such folder" / "paper.ini";
    EXPECT_FALSE(WritePaperIni(missing, PageSetupDefaults{}));
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// Without a drawing the defaults take the layout on OK and on save; only
// save writes paper.ini. The paper becomes the user's size.
TEST_F(PageSetupTest, WithoutADrawingTheDefaultsTakeTheLayout)
{
    dialogs.Queue(DialogKind::PageNew,
                  {{{"orientation", 0.0}, {"margin.left", 12.0}, {"margin.bottom", 3.0}}, kIdOk});
    ASSERT_TRUE(mainFrame->OnCommand(CMD_PAGE_SETUP));
    EXPECT_EQ(loaded("paper"), 2) << "A3, the built-in paper";
    EXPECT_EQ(loaded("orientation"), 1);
    const PageSetupDefaults& d = Options().PageSetup;
    EXPECT_EQ(std::vector<int32_t>(d.settings, d.settings + 5),
              (std::vector<int32_t>{12, 420, 297, 0, 1}));
    EXPECT_EQ(std::vector<double>(d.margins, d.margins + 4), (std::vector<double>{12, 0, 0, 3}));
    EXPECT_FALSE(std::filesystem::exists(paperFile()));

    dialogs.Queue(DialogKind::PageNew, {{{"paper", 1.0}, {"orientation", 1.0}}, kIdOk, {"save"}});
    ASSERT_TRUE(mainFrame->OnCommand(CMD_PAGE_SETUP));
    EXPECT_EQ(loaded("paper"), 2) << "420 × 297 is A3 again";
    EXPECT_EQ(loaded("margin.left"), 12);
    // 12.0 is 0x4028…, 3.0 is 0x4008….
    EXPECT_EQ(fileBytes(paperFile()), paperIni({8195, 12, 297, 210, 1, 1}, {0x4028, 0, 0, 0x4008}));
    EXPECT_TRUE(headlessUi().messages().empty());
}

// A drawing takes the layout as its user paper, in whole millimetres, and
// its views show the whole sheet again; its sheet stays, and OK leaves the
// defaults alone while save makes them the same and writes them.
TEST_F(PageSetupTest, ADrawingTakesTheLayoutAndItsViewsReset)
{
    DocumentWindow* window = mainFrame->OpenDocumentWindow(dir / "plan.rvk");
    ASSERT_NE(window, nullptr);
    CFsDoc& doc = window->Document();
    doc.paperIndex = 1;
    doc.orientation = 1;
    doc.UpdateSheetSize();
    doc.margins[0] = 12.7;
    doc.margins[1] = 5;
    CFsView& view = window->ViewWidget().View();
    view.zoom = 4;

    dialogs.Queue(DialogKind::PageNew, {{{"paper", 7.0}, {"orientation", 0.0}}, kIdOk});
    ASSERT_TRUE(mainFrame->OnCommand(CMD_PAGE_SETUP));
    EXPECT_EQ(loaded("paper"), 1) << "A4";
    EXPECT_EQ(loaded("margin.left"), 12) << "12.7 mm shows as 12";
    EXPECT_EQ(doc.paperIndex, 12);
    EXPECT_EQ(doc.userWidth, 364) << "B4, long side";
    EXPECT_EQ(doc.userHeight, 257);
    EXPECT_EQ(doc.orientation, 0);
    EXPECT_EQ(std::vector<double>(doc.margins, doc.margins + 4),
              (std::vector<double>{12, 5, 0, 0}));
    EXPECT_EQ(doc.sheetWidth, 297) << "the sheet itself stays";
    EXPECT_EQ(view.zoom, 1.0);
    EXPECT_EQ(Options().PageSetup.settings[0], 2) << "OK on a drawing leaves the defaults";
    EXPECT_FALSE(std::filesystem::exists(paperFile()));

    // Save where the file cannot be made: the message, and the defaults
    // changed all the same.
    std::filesystem::remove_all(settings);
    std::ofstream(settings) << "a file where the folder was";
    dialogs.Queue(DialogKind::PageNew, {{}, kIdOk, {"save"}});
    ASSERT_TRUE(mainFrame->OnCommand(CMD_PAGE_SETUP));
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, u"ファイルを保存することができません");
    EXPECT_EQ(Options().PageSetup.settings[1], 364);
    EXPECT_EQ(Options().PageSetup.settings[3], 0);
}

TEST_F(PageSetupTest, CancelChangesNothing)
{
    DocumentWindow* window = mainFrame->OpenDocumentWindow(dir / "plan.rvk");
    ASSERT_NE(window, nullptr);
    const int32_t paper = window->Document().paperIndex;
    dialogs.Queue(DialogKind::PageNew, {{{"orientation", 0.0}}, kIdCancel});
    ASSERT_TRUE(mainFrame->OnCommand(CMD_PAGE_SETUP));
    EXPECT_EQ(window->Document().paperIndex, paper);
    const PageSetupDefaults untouched;
    EXPECT_EQ(std::vector<int32_t>(Options().PageSetup.settings, Options().PageSetup.settings + 5),
              std::vector<int32_t>(untouched.settings, untouched.settings + 5));
}

// From the File menu through the Qt face: the layout of a portrait page
// shows "縦", and its save button writes paper.ini.
TEST_F(PageSetupTest, FileMenuOpensTheDialogAndSaveWritesTheDefaults)
{
    QtDialogHost host(mainFrame.get());
    const DialogHostScope scope(host);
    Options().PageSetup.settings[3] = 0;
    QAction* item = nullptr;
    for (QAction* top : mainFrame->MenuBar().actions())
        if (QMenu* menu = top->menu())
            for (QAction* action : menu->actions())
                if (CommandOf(*action) == CMD_PAGE_SETUP)
                    item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("ページレイアウト(&U)..."));
    bool portraitShown = false;
    QTimer::singleShot(0, [&portraitShown] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->text() == QStringLiteral("縦"))
                portraitShown = radio->isChecked();
        dialog->findChild<QSpinBox*>(QStringLiteral("margin.top"))->setValue(9);
        dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    });
    item->trigger();
    EXPECT_TRUE(portraitShown);
    EXPECT_EQ(fileBytes(paperFile()), paperIni({8195, 12, 420, 297, 0, 1}, {0, 0x4022, 0, 0}));
}

// File New through the Qt face: B5 portrait at 100 dpi makes a sheet of
// 182 × 257 mm; a custom width past the largest sheet is refused as its
// field is left, and the field shows the width it had.
TEST_F(PageSetupTest, NewFromTheMenuMakesTheChosenSheet)
{
    QtDialogHost host(mainFrame.get());
    const DialogHostScope scope(host);
    docApp().firstNewDone = true;
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("新規作成"));
        auto* a0 = dialog->findChild<QRadioButton*>(QStringLiteral("paper5"));
        ASSERT_NE(a0, nullptr);
        EXPECT_FALSE(a0->isEnabled());
        dialog->findChild<QRadioButton*>(QStringLiteral("paper12"))->click();
        auto* width = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("width"));
        ASSERT_TRUE(width->isEnabled());
        width->setValue(600);
        emit width->editingFinished();
        EXPECT_EQ(width->value(), 297) << "the width it had";
        dialog->findChild<QRadioButton*>(QStringLiteral("paper6"))->click();
        EXPECT_FALSE(width->isEnabled());
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->text() == QStringLiteral("縦"))
                radio->click();
        auto* dpi = dialog->findChild<QLineEdit*>(QStringLiteral("dpi"));
        dpi->selectAll();
        QTest::keyClicks(dpi, QStringLiteral("100"));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
    });
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_NEW));
    ASSERT_EQ(mainFrame->DocumentWindows().size(), 1u);
    const CFsDoc& doc = mainFrame->DocumentWindows()[0]->Document();
    EXPECT_EQ(doc.sheetWidth, 182);
    EXPECT_EQ(doc.sheetHeight, 257);
    EXPECT_EQ(doc.resolutionX, 100);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, u"サポート外の用紙サイズです。");
}
