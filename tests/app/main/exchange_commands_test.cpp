// The single and continuous vector outputs on the main frame as the
// program's entry adds them: the File menu's items, the single output
// disabled without a drawing and enabled with one open, its save dialog
// shown by the program's dialog host; the continuous output's dialog
// driven as a user does: two scans added at once through the program's
// file dialog, the output folder typed, "変換(&B)" pressed, the outputs
// listed.
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/frame/command_bar.h"
#include "app/main/exchange_commands.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/qt_document_frame.h"
#include "dialogs/model/dlg_file_cnv.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/color_table.h"
#include "environment/option_values.h"
#include "exchange/continuous_output.h"
#include "operations/program/program_factory.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "tests/app/file_dialog_answer.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {
// The entity script's report of a written DXF file, one row of tab-separated
// fields a line (Debian's interpreter: the one on PATH may lack ezdxf); empty
// when the script failed.
std::vector<std::vector<std::string>> EntityReport(const std::filesystem::path& dxf,
                                                   const std::filesystem::path& report)
{
    std::vector<std::vector<std::string>> lines;
    if (!runProcess({"/usr/bin/python3", TM_DXF_ENTITY_SCRIPT, dxf.string(), report.string()})
             .exitedWith(0))
        return lines;
    std::ifstream in(report);
    for (std::string text; std::getline(in, text);) {
        std::vector<std::string> fields;
        std::istringstream split(text);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

class ExchangeCommandsTest : public DocObjectTest {
protected:
    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        setSettingsFolder(dir / "settings");
        BuildColorTable(Background::White);
    }
    void TearDown() override
    {
        (void)installDialogHost(&dialogs);
        qtDialogs.reset();
        frame.reset();
        qtFrame.reset();
        setSettingsFolder({});
        CurrentCnvSettings() = CnvSettings(); // what a dialog left there
        DocObjectTest::TearDown();
    }
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<QtDocumentFrame> qtFrame;
    std::unique_ptr<QtDialogHost> qtDialogs;

    // The main frame with the exchange commands, as the program makes it.
    void createFrame()
    {
        SettingsPaths paths;
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        // The recognizer's training file, as a first start copies it.
        std::filesystem::create_directories(paths.settingsFolder);
        std::ofstream(paths.settingsFolder / "default.icr", std::ios::binary).flush();
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create(paths));
        qtFrame = std::make_unique<QtDocumentFrame>(*frame, nullptr);
        (void)installDocumentFrame(qtFrame.get()); // the fixture puts its own back
        qtDialogs = std::make_unique<QtDialogHost>(frame.get());
        (void)installDialogHost(qtDialogs.get());
        AddExchangeCommands(*frame);
    }
    // A drawing of one line in a window of the frame.
    void openDrawingWithALine()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        auto line = std::make_unique<CKRVLine>();
        line->end = {50, 20};
        ASSERT_NE(doc->Root().AppendEntity(std::move(line), 1), 0);
        frame->AddDocumentWindow(std::move(doc));
    }
    // 33306 with its save dialog answered as a user does: `fill` sets the
    // dialog's options (false when one is missing: the dialog is refused),
    // then `name` is typed and Return pressed. A dialog left open fails.
    void singleOutputAnswering(const std::function<bool(QFileDialog&)>& fill,
                               const std::filesystem::path& name)
    {
        bool answered = false;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit || !fill(*dialog)) {
                ADD_FAILURE() << "an option or the name of the dialog is missing";
                dialog->reject();
                return;
            }
            edit->setText(QString::fromStdU16String(name.u16string()));
            QTest::keyClick(edit, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog refused the answer";
                dialog->reject();
            }
        });
        driver.start();
        ASSERT_TRUE(frame->OnCommand(33306));
        driver.stop();
        ASSERT_TRUE(answered);
    }
};

TEST_F(ExchangeCommandsTest, SingleOutputOnTheFileMenu)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());

    QAction* item = nullptr;
    for (QAction* a : frame->MenuBar().actions().front()->menu()->actions())
        if (CommandOf(*a) == 33306)
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("単一(&S)..."));
    EXPECT_EQ(item->statusTip(), QStringLiteral("作業中のファイルをベクタ変換して保存します"));
    EXPECT_FALSE(frame->IsCommandEnabled(33306)) << "no drawing open";

    ASSERT_NO_FATAL_FAILURE(openDrawingWithALine());
    EXPECT_TRUE(frame->IsCommandEnabled(33306));
}

// Typing "plan" for the A2K DXF filter writes plan.dxf, so an existing
// plan.dxf is asked about: No leaves it as it was, Yes replaces it.
TEST_F(ExchangeCommandsTest, SingleOutputAsksBeforeReplacingTheFileItWrites)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());
    ASSERT_NO_FATAL_FAILURE(openDrawingWithALine());

    const std::filesystem::path plan = dir / "plan.dxf";
    std::ofstream(plan) << "old";
    const auto content = [&plan] {
        std::ifstream in(plan);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const QString typed = QString::fromStdU16String((dir / "plan").u16string());

    headlessUi().queueAnswer(MessageAnswer::No);
    answerFileDialog(1, typed);
    ASSERT_TRUE(frame->OnCommand(33306));
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text,
              plan.u16string() + u" は既に存在します。\n上書きしますか?");
    EXPECT_EQ(content(), "old");

    headlessUi().queueAnswer(MessageAnswer::Yes);
    answerFileDialog(1, typed);
    ASSERT_TRUE(frame->OnCommand(33306));
    EXPECT_EQ(headlessUi().messages().size(), 2u);
    EXPECT_NE(content().find("SECTION"), std::string::npos) << "a DXF file now";
    EXPECT_FALSE(std::filesystem::exists(dir / "plan.dxf.dxf"));
}

// 33307 from the File menu: the dialog lists what it wrote and stays
// open until Cancel; both scans become DXF files in the typed folder, and
// again R12 files when R12J DXF is picked.
TEST_F(ExchangeCommandsTest, ContinuousOutputThroughItsDialog)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());
    QAction* item = nullptr;
    for (QAction* a : frame->MenuBar().actions().front()->menu()->actions())
        if (CommandOf(*a) == 33307)
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("連続(&M)..."));
    EXPECT_TRUE(frame->IsCommandEnabled(33307)) << "no drawing needed";

    const std::filesystem::path in = dir / "in", out = dir / "out", old = dir / "r12";
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(old);
    for (const char* name : {"a.tif", "b.tif"}) {
        BitModel m{300, 400};
        for (uint32_t y = 149; y <= 151; ++y)
            for (uint32_t x = 40; x <= 360; ++x)
                m.at(x, y) = 1;
        writeTiff((in / name).string(), m, 200, 200);
    }

    const std::u16string workFolder = Options().General.workDirectory;
    Options().General.workDirectory = dir.u16string();
    struct {
        bool seen = false;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QStringList filters;
        QCheckBox* preview = nullptr;
        QString folder;
    } chooser;
    QStringList listed;
    int step = 0;
    bool busy = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* face = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (busy || !face || face->windowTitle() != QStringLiteral("連続ファイル出力"))
            return;
        busy = true;
        const auto press = [face](const char* name) {
            auto* b = face->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(b, nullptr) << name;
            ASSERT_TRUE(b->isEnabled()) << name;
            QTest::mouseClick(b, Qt::LeftButton);
        };
        switch (step++) {
        case 0: {
            // The program's file dialog, both scans chosen at once.
            auto* timer = new QTimer;
            timer->setInterval(10);
            QObject::connect(timer, &QTimer::timeout, [timer, &in, &chooser] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                timer->stop();
                timer->deleteLater();
                chooser.seen = true;
                chooser.mode = dialog->fileMode();
                chooser.filters = dialog->nameFilters();
                chooser.preview = dialog->findChild<QCheckBox*>(QStringLiteral("preview"));
                chooser.folder = dialog->directory().absolutePath();
                dialog->setDirectory(QString::fromStdU16String(in.u16string()));
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                edit->setText(QStringLiteral("\"a.tif\" \"b.tif\""));
                QTest::keyClick(edit, Qt::Key_Return);
                if (dialog->isVisible())
                    dialog->reject();
            });
            timer->start();
            press("add");
            break;
        }
        case 1: {
            auto* folder = face->findChild<QLineEdit*>(QStringLiteral("outputFolder"));
            ASSERT_NE(folder, nullptr);
            folder->clear();
            QTest::keyClicks(folder, QString::fromStdU16String(out.u16string()));
            press("convert");
            break;
        }
        case 2: {
            auto* written = face->findChild<QListWidget*>(QStringLiteral("written_list"));
            for (int i = 0; written && i < written->count(); ++i)
                listed << written->item(i)->text();
            // Again as R12J DXF, picked from the output types by the
            // keyboard, into another folder.
            auto* types = face->findChild<QComboBox*>(QStringLiteral("outType"));
            auto* folder = face->findChild<QLineEdit*>(QStringLiteral("outputFolder"));
            ASSERT_NE(types, nullptr);
            ASSERT_NE(folder, nullptr);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down);
            EXPECT_EQ(types->currentText(), QStringLiteral("R12J DXF"));
            folder->clear();
            QTest::keyClicks(folder, QString::fromStdU16String(old.u16string()));
            press("convert");
            break;
        }
        default: {
            driver.stop();
            face->reject();
        }
        }
        busy = false;
    });
    driver.start();
    ASSERT_TRUE(frame->OnCommand(33307));
    driver.stop();

    Options().General.workDirectory = workFolder;
    EXPECT_EQ(step, 4);
    ASSERT_TRUE(chooser.seen);
    EXPECT_EQ(chooser.mode, QFileDialog::ExistingFiles);
    EXPECT_NE(chooser.preview, nullptr) << "the program's dialog, with its preview";
    EXPECT_EQ(chooser.folder, QString::fromStdU16String(dir.u16string())) << "the work folder";
    ASSERT_EQ(chooser.filters.size(), 26);
    EXPECT_EQ(chooser.filters.front(), QStringLiteral("TIFF ﾌｧｲﾙ (*.tif)"));
    EXPECT_EQ(chooser.filters[24], QStringLiteral("PDF ﾌｧｲﾙ (*.pdf)"));
    const QString a = QString::fromStdU16String((out / "a.dxf").u16string());
    const QString b = QString::fromStdU16String((out / "b.dxf").u16string());
    EXPECT_EQ(listed, (QStringList{a, b}));
    EXPECT_TRUE(std::filesystem::exists(out / "a.dxf"));
    EXPECT_TRUE(std::filesystem::exists(out / "b.dxf"));
    EXPECT_TRUE(headlessUi().messages().empty());
    EXPECT_EQ(CurrentCnvSettings().OUTTYPE, 2);
    for (const char* name : {"a", "b"}) {
        const std::filesystem::path dxf = old / (std::string(name) + ".dxf");
        ASSERT_TRUE(std::filesystem::exists(dxf)) << name;
        const std::filesystem::path report = old / (std::string(name) + ".txt");
        ASSERT_TRUE(
            runProcess({"/usr/bin/python3", TM_DXF_ENTITY_SCRIPT, dxf.string(), report.string()})
                .exitedWith(0));
        std::ifstream lines(report);
        std::string audit, version;
        std::getline(lines, audit);
        std::getline(lines, version);
        EXPECT_EQ(audit, "AUDIT\t0\t0") << name;
        EXPECT_EQ(version, "VERSION\tAC1009") << name;
    }
}

// Closing 連続 leaves the drawing that was active the active one, for the
// window list and for the commands alike: after a dialog only opened and
// closed, and after a run that converted a scan.
TEST_F(ExchangeCommandsTest, ContinuousOutputLeavesTheActiveDrawingActive)
{
    // The program's operations: the command line takes input and the focus.
    (void)installOperationFactory(MakeProgramOperationManager);
    struct FactoryBack {
        ~FactoryBack() { (void)installOperationFactory(nullptr); }
    } factoryBack;
    ASSERT_NO_FATAL_FAILURE(createFrame());
    frame->resize(800, 600);
    frame->show();
    ASSERT_NO_FATAL_FAILURE(openDrawingWithALine());
    ASSERT_NO_FATAL_FAILURE(openDrawingWithALine());
    const std::vector<DocumentWindow*> windows = frame->DocumentWindows();
    ASSERT_EQ(windows.size(), 2u);
    // The window opened last is the one at work, as after an open.
    DocumentWindow* working = windows.back();
    for (DocumentWindow* window : windows)
        window->Document().Operations().StartOperation(CMD_SELECT);

    const std::filesystem::path in = dir / "in", out = dir / "out";
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(out);
    BitModel m{300, 400};
    for (uint32_t x = 40; x <= 360; ++x)
        m.at(x, 150) = 1;
    writeTiff((in / "a.tif").string(), m, 200, 200);

    for (const bool convert : {false, true}) {
        frame->MdiArea().setActiveSubWindow(working);
        QTest::qWait(0);
        ASSERT_EQ(frame->ActiveDocumentWindow(), working);
        ASSERT_EQ(docApp().active, &working->Document());
        QLineEdit& line = frame->CommandBar()->CommandLine();
        ASSERT_TRUE(line.isEnabled());
        line.setFocus();
        int step = 0;
        bool busy = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* face = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (busy || !face || face->windowTitle() != QStringLiteral("連続ファイル出力"))
                return;
            busy = true;
            const auto press = [face](const char* name) {
                auto* b = face->findChild<QPushButton*>(QString::fromLatin1(name));
                ASSERT_NE(b, nullptr) << name;
                QTest::mouseClick(b, Qt::LeftButton);
            };
            if (convert && step == 0) {
                answerFileDialog(1, QString::fromStdU16String((in / "a.tif").u16string()));
                press("add");
            } else if (convert && step == 1) {
                auto* folder = face->findChild<QLineEdit*>(QStringLiteral("outputFolder"));
                ASSERT_NE(folder, nullptr);
                folder->setText(QString::fromStdU16String(out.u16string()));
                press("convert");
            } else {
                driver.stop();
                face->reject();
            }
            ++step;
            busy = false;
        });
        driver.start();
        ASSERT_TRUE(frame->OnCommand(33307));
        driver.stop();
        // The window system gives the frame back its activation.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QTest::qWait(0);
        if (convert)
            EXPECT_TRUE(std::filesystem::exists(out / "a.dxf"));
        EXPECT_EQ(frame->ActiveDocumentWindow(), working) << "converted: " << convert;
        EXPECT_EQ(docApp().active, &working->Document()) << "converted: " << convert;
    }
}

// 34029 from the File menu with the default folders of TmFileConv.ini:
// "全て選択" and "変換" write each old document as ".rvk" into the
// destination with report.txt beside them, and say they are done.
TEST_F(ExchangeCommandsTest, OldDocumentConversionThroughItsDialog)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());
    QAction* item = nullptr;
    for (QAction* a : frame->MenuBar().actions().front()->menu()->actions())
        if (CommandOf(*a) == 34029)
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(frame->IsCommandEnabled(34029));

    const std::filesystem::path from = dir / "old", to = dir / "new";
    std::filesystem::create_directories(from);
    std::filesystem::create_directories(to);
    {
        CFsDoc old;
        build(old, 787, 394);
        auto line = std::make_unique<CKRVLine>();
        line->end = {50, 20};
        ASSERT_NE(old.Root().AppendEntity(std::move(line), 1), 0);
        ASSERT_EQ(old.WriteDocumentFile(from / "a.rvj"), 1);
        ASSERT_EQ(old.WriteDocumentFile(from / "b.zuz"), 1);
    }
    ASSERT_TRUE(WriteFileConvFolders(dir / "settings" / "TmFileConv.ini",
                                     {from.u16string() + u"/", to.u16string() + u"/"}));

    int step = 0;
    bool busy = false;
    int listed = 0;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* face = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (busy || !face || face->windowTitle() != QStringLiteral("旧ファイル変換"))
            return;
        busy = true;
        const auto press = [face](const char* name) {
            auto* b = face->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(b, nullptr) << name;
            QTest::mouseClick(b, Qt::LeftButton);
        };
        switch (step++) {
        case 0: {
            auto* files = face->findChild<QListWidget*>(QStringLiteral("files_list"));
            listed = files ? files->count() : -1;
            press("selectAll");
            press("convert");
            break;
        }
        default: driver.stop(); face->reject();
        }
        busy = false;
    });
    driver.start();
    ASSERT_TRUE(frame->OnCommand(34029));
    driver.stop();

    EXPECT_EQ(listed, 2);
    EXPECT_TRUE(std::filesystem::exists(to / "a.rvk"));
    EXPECT_TRUE(std::filesystem::exists(to / "b.rvk"));
    std::ifstream report(to / "report.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(report)), {});
    EXPECT_EQ(text, "Input:" + (from / "a.rvj").string() + "\tOutput:" + (to / "a.rvk").string() +
                        "\nInput:" + (from / "b.zuz").string() +
                        "\tOutput:" + (to / "b.rvk").string() + "\n");
    ASSERT_FALSE(headlessUi().messages().empty());
    EXPECT_EQ(headlessUi().messages().back().text, u"変換が終了しました");
}

} // namespace

// 33306 with its options chosen in the dialog as a user does: inch, the
// vertex limit 2 on a polyline of four vertices, then the name typed and
// Return. ezdxf reads the file without an audit error: the line's end
// (50, 20) mm at x = 50 / 25.4 inches, the polyline as three lines.
TEST_F(ExchangeCommandsTest, SingleOutputTakesTheOptionsOfItsDialog)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());
    ASSERT_NO_FATAL_FAILURE(openDrawingWithALine());
    auto poly = std::make_unique<CKRVPolyLine>();
    poly->vertices = {{10, 30}, {20, 30}, {20, 40}, {30, 40}};
    poly->open = 1;
    ASSERT_NE(docApp().active->Root().AppendEntity(std::move(poly), 1), 0);

    const std::filesystem::path target = dir / "opts.dxf";
    ASSERT_NO_FATAL_FAILURE(singleOutputAnswering(
        [](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("単一ファイル出力"));
            EXPECT_EQ(dialog.nameFilters(),
                      (QStringList{QStringLiteral("A2K DXF ファイル (*.dxf)"),
                                   QStringLiteral("R12J DXF ファイル (*.dxf)"),
                                   QStringLiteral("TEXT ファイル (*.txt)")}));
            QRadioButton* inch = nullptr;
            for (QRadioButton* r : dialog.findChildren<QRadioButton*>())
                if (r->text() == QStringLiteral("インチ"))
                    inch = r;
            auto* cut = dialog.findChild<QCheckBox*>(QStringLiteral("polyCut"));
            auto* count = dialog.findChild<QSpinBox*>(QStringLiteral("polyCutNum"));
            if (!inch || !cut || !count)
                return false;
            EXPECT_FALSE(count->isEnabled()) << "the count waits for its check";
            // On the button's circle: the row is wider than its text.
            QTest::mouseClick(inch, Qt::LeftButton, {}, QPoint(6, inch->height() / 2));
            EXPECT_TRUE(inch->isChecked());
            QTest::mouseClick(cut, Qt::LeftButton);
            EXPECT_TRUE(count->isEnabled());
            count->selectAll();
            QTest::keyClicks(count, QStringLiteral("2"));
            return true;
        },
        dir / "opts"));
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(CurrentCnvSettings().CNVUNIT, 1);
    EXPECT_EQ(CurrentCnvSettings().POLYCUTNUM, 2);

    const auto lines = EntityReport(target, dir / "opts.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (std::vector<std::string>{"AUDIT", "0", "0"}));
    int lineCount = 0;
    bool sawEnd = false;
    for (const auto& f : lines)
        if (f.size() >= 9 && f[0] == "ENTITY" && f[2] == "LINE") {
            ++lineCount;
            sawEnd = sawEnd || std::abs(std::stod(f[7]) - 50 / 25.4) < 1e-6;
        }
    EXPECT_EQ(lineCount, 4);
    EXPECT_TRUE(sawEnd) << "the line's end in inches";
}

// 33306 with the R12J DXF type picked from the dialog's file types by the
// keyboard, as a user does: the file written is R12 (ezdxf reads AC1009
// without an audit error) and holds the drawing's line.
TEST_F(ExchangeCommandsTest, SingleOutputWritesR12WhenItsTypeIsChosen)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());
    ASSERT_NO_FATAL_FAILURE(openDrawingWithALine());

    const std::filesystem::path target = dir / "old.dxf";
    ASSERT_NO_FATAL_FAILURE(singleOutputAnswering(
        [](QFileDialog& dialog) {
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (!types)
                return false;
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down);
            EXPECT_EQ(types->currentText(), QStringLiteral("R12J DXF ファイル (*.dxf)"));
            return true;
        },
        dir / "old"));
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(CurrentCnvSettings().OUTTYPE, 2);

    const auto lines = EntityReport(target, dir / "old.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"AUDIT", "0", "0"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"VERSION", "AC1009"}));
    int lineCount = 0;
    for (const auto& f : lines)
        lineCount += f.size() >= 3 && f[0] == "ENTITY" && f[2] == "LINE";
    EXPECT_EQ(lineCount, 1);
}
