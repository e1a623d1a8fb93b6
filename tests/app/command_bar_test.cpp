// The command bar of the real main frame, offscreen, with the program's
// operations and its built-in keys: the bar's labels and controls follow
// the current operation, typed points and values reach the operation
// through Enter, and rejected input shows the error tip. Expected values
// are worked out by hand (a degree-minute-second group d m s is
// d + m/60 + s/3600, a slope a:b is atan(b/a) in degrees).
#include <cmath>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include "app/controls/qt_jx_combo.h"
#include "app/controls/qt_jx_message_box.h"
#include "app/frame/command_bar.h"
#include "app/fs_view_widget.h"
#include "app/qt_accelerators.h"
#include "document/doc_operations.h"
#include "entities/circle.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "environment/keyboard_map.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "operations/program/program_factory.h"
#include "operations/select/op_sel_loop.h"
#include "platform/qt_ui.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// A titled operation that reads the command line as a point or, with
// `values` set, as a number as typed, and shows the readers' error kinds;
// numbers outside ±360 are refused as angles.
class TypedInputOp : public VCKOperate {
public:
    bool values = false;
    std::vector<tagDVT2D> points;
    std::vector<double> numbers;

    std::u16string GetTitle() const override { return u"テスト入力"; }
    std::u16string prompt; // instead of the point's or the value's
    std::u16string GetKeyInPrompt() const override
    {
        if (!prompt.empty())
            return prompt;
        return values ? u"角度" : u"点";
    }
    std::vector<int32_t> GetOptionControls() const override { return {101, 112}; }
    int OnKeyIn() override
    {
        if (values) {
            double value = 0;
            int result = ReadKeyInValue(value, 1);
            if (result == 0 && std::abs(value) > 360)
                result = 5;
            if (result != 0) {
                (void)documentFrame().ShowInputError(result);
                return 0;
            }
            numbers.push_back(value);
            return 1;
        }
        tagDVT2D point{};
        const int result = ReadKeyInPoint(point);
        if (result != 0) {
            (void)documentFrame().ShowInputError(result);
            return 0;
        }
        points.push_back(point);
        return 1;
    }
};

// A titled operation that shows the pen-sketch boxes with their labels.
class PenBoxesOp : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"テストペン"; }
    std::u16string GetKeyInPrompt() const override { return u"点"; }
    std::vector<int32_t> GetOptionControls() const override { return {115, 116, 117, 118, 119}; }
};

// A loop-picking operation that offers the closed-loop mode combo and the
// finish button, as the erase and hatching operations do.
class LoopModesOp : public VCKOpSelLoop {
public:
    std::vector<int32_t> GetOptionControls() const override { return {101, 104, 112}; }
};

class CommandBarTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        savedUnit = Options().DisplayUnit;
        savedSurvey = Options().General.surveyMode;
        Options().DisplayUnit = 0;
        Options().General.surveyMode = 1;
        (void)installOperationFactory(MakeProgramOperationManager);
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        qtUi.parentWindow = mainFrame.get();
        qtUi.statusSink = [this](std::u16string_view text) { mainFrame->SetMessageText(text); };
        previousUi = installUiServices(&qtUi);
        // The program's built-in keys: Enter is ID_ENTERKEY_DOWN.
        CkProfileMenuKey map;
        CjxKeyManager keys;
        const auto table = keys.BuildAccelTable(map);
        ASSERT_TRUE(table);
        CMainFrame* main = mainFrame.get();
        (void)InstallAccelerators(*main, *table,
                                  [main](uint16_t command) { (void)main->OnKeyCommand(command); });
        bar = mainFrame->CommandBar();
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        (void)installUiServices(previousUi);
        releaseFrame();
        (void)installOperationFactory(nullptr);
        Options().DisplayUnit = savedUnit;
        Options().General.surveyMode = savedSurvey;
        MainFrameFixture::TearDown();
    }

    // A 100 × 50 mm vector drawing with one line, in its window, under the
    // select operation as New and Open leave it.
    CFsDoc& openDrawing()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        auto line = std::make_unique<CKRVLine>();
        line->start = {20, doc->SheetHeightMm() - 12};
        line->end = {40, doc->SheetHeightMm() - 12};
        EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
        doc->Operations().StartOperation(CMD_SELECT);
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        QTest::qWait(0);
        return window->Document();
    }

    TypedInputOp& installTypedInput(CFsDoc& doc)
    {
        auto* manager = dynamic_cast<COpCmdManager*>(&doc.Operations());
        EXPECT_NE(manager, nullptr);
        auto op = std::make_unique<TypedInputOp>();
        TypedInputOp& typed = *op;
        (void)manager->InstallOperation(std::move(op), 40001, 0, 0);
        return typed;
    }

    void installPenBoxes(CFsDoc& doc)
    {
        auto* manager = dynamic_cast<COpCmdManager*>(&doc.Operations());
        ASSERT_NE(manager, nullptr);
        (void)manager->InstallOperation(std::make_unique<PenBoxesOp>(), 40002, 0, 0);
    }

    // The notices now shown, newest last.
    static std::vector<std::u16string> notices()
    {
        std::vector<std::u16string> texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* notice = dynamic_cast<CjxMessageBox*>(w); notice && notice->isVisible())
                texts.push_back(notice->Text());
        return texts;
    }

    void type(const QString& text)
    {
        QLineEdit& line = bar->CommandLine();
        line.setFocus();
        QTest::keyClicks(&line, text);
        QTest::keyClick(&line, Qt::Key_Return);
        QTest::qWait(0);
    }

    QString prompt() const { return bar->PromptLabel().text(); }
    QString mode() const { return bar->ModeLabel().text(); }

    QtUi qtUi;
    UiServices* previousUi = nullptr;
    CCommandBar* bar = nullptr;
    int32_t savedUnit = 0;
    int32_t savedSurvey = 1;
};

TEST_F(CommandBarTest, IdleBarWithoutAnOperation)
{
    EXPECT_EQ(bar->PromptLabel().text(), QString::fromUtf16(u"コマンドライン"));
    EXPECT_EQ(bar->ModeLabel().text(), QStringLiteral("D>"));
    EXPECT_FALSE(bar->CommandLine().isEnabled());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->CommandLine().isVisible());
}

TEST_F(CommandBarTest, BarFollowsTheCurrentOperation)
{
    CFsDoc& doc = openDrawing();
    EXPECT_EQ(prompt(), QString::fromUtf16(u"オブジェクト選択 : 1点目指定"));
    EXPECT_EQ(mode(), QStringLiteral("A>"));
    EXPECT_TRUE(bar->CommandLine().isEnabled());
    // Vector mode under a titled operation: the mode combo and the filter.
    auto* modeCombo = qobject_cast<QComboBox*>(bar->OptionWidget(101));
    ASSERT_NE(modeCombo, nullptr);
    EXPECT_EQ(modeCombo->count(), 3);
    EXPECT_EQ(modeCombo->itemText(2), QString::fromUtf16(u"測量座標"));
    EXPECT_NE(bar->OptionWidget(126), nullptr);
    EXPECT_NE(bar->OptionWidget(127), nullptr);
    EXPECT_TRUE(modeCombo->isVisible());

    TypedInputOp& typed = installTypedInput(doc);
    EXPECT_EQ(prompt(), QString::fromUtf16(u"テスト入力 : 点"));
    EXPECT_EQ(bar->OptionWidget(126), nullptr);
    EXPECT_NE(bar->OptionWidget(112), nullptr);
    typed.values = true;
    bar->RefreshForOperation(false, false);
    EXPECT_EQ(prompt(), QString::fromUtf16(u"テスト入力 : 角度"));

    // The operation's mode combo, chosen by the user, reaches it as the
    // option command: survey coordinates show metres, and the unit comes
    // back with absolute coordinates.
    modeCombo = qobject_cast<QComboBox*>(bar->OptionWidget(101));
    ASSERT_NE(modeCombo, nullptr);
    modeCombo->setCurrentIndex(2);
    QTest::qWait(0);
    EXPECT_EQ(Options().DisplayUnit, 2);
    EXPECT_EQ(mode(), QStringLiteral("S>"));
    modeCombo->setCurrentIndex(0);
    QTest::qWait(0);
    EXPECT_EQ(Options().DisplayUnit, 0);
    EXPECT_EQ(mode(), QStringLiteral("A>"));
}

// A long prompt is shown in full: its label widens, and the mode label,
// the command line and the option controls move along, clear of it; a
// short prompt again leaves them where they were.
TEST_F(CommandBarTest, LongPromptIsShownInFull)
{
    CFsDoc& doc = openDrawing();
    TypedInputOp& typed = installTypedInput(doc);
    const QLabel& label = bar->PromptLabel();
    const auto fits = [&label] {
        return label.fontMetrics().horizontalAdvance(label.text()) <= label.contentsRect().width();
    };
    ASSERT_TRUE(fits());
    const int lineX = bar->CommandLine().x();
    QWidget* option = bar->OptionWidget(112);
    ASSERT_NE(option, nullptr);
    const int optionX = option->x();

    typed.prompt = u"測定点１を指定してください。測定点２は続けて指定します";
    bar->RefreshForOperation(false, false);
    EXPECT_EQ(prompt(),
              QString::fromUtf16(u"テスト入力 : ") + QString::fromStdU16String(typed.prompt));
    EXPECT_TRUE(fits()) << label.width();
    EXPECT_GE(bar->ModeLabel().x(), label.geometry().right());
    EXPECT_GT(bar->CommandLine().x(), bar->ModeLabel().geometry().right());
    option = bar->OptionWidget(112);
    ASSERT_NE(option, nullptr);
    EXPECT_GT(option->x(), bar->CommandLine().geometry().right());
    EXPECT_GE(bar->sizeHint().width(), option->geometry().right());

    typed.prompt.clear();
    bar->RefreshForOperation(false, false);
    EXPECT_TRUE(fits());
    EXPECT_EQ(bar->CommandLine().x(), lineX);
    EXPECT_EQ(bar->OptionWidget(112)->x(), optionX);
}

TEST_F(CommandBarTest, LoopModeComboReachesTheLoopPicking)
{
    CFsDoc& doc = openDrawing();
    auto* manager = dynamic_cast<COpCmdManager*>(&doc.Operations());
    ASSERT_NE(manager, nullptr);
    auto op = std::make_unique<LoopModesOp>();
    LoopModesOp& loop = *op;
    ASSERT_EQ(manager->InstallOperation(std::move(op), ID_INPUT_FILL, 0, 0), 1);
    auto* combo = qobject_cast<QComboBox*>(bar->OptionWidget(104));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 4);
    // The list starts at its first entry: automatic closed loop.
    EXPECT_EQ(loop.LoopMode(), 0);
    EXPECT_EQ(prompt(), QString::fromUtf16(u"選択 : 輪郭を指定"));
    // Entries 1 to 3 are modes 2 to 4.
    for (const int entry : {2, 1, 3, 0}) {
        SCOPED_TRACE(entry);
        combo->setCurrentIndex(entry);
        QTest::qWait(0);
        EXPECT_EQ(loop.LoopMode(), entry == 0 ? 0 : entry + 1);
    }
}

TEST_F(CommandBarTest, TypedCornersReachTheSelection)
{
    CFsDoc& doc = openDrawing();
    const double h = doc.SheetHeightMm();
    type(QStringLiteral("10,20"));
    // Absolute y counts up from the sheet's bottom edge.
    EXPECT_DOUBLE_EQ(doc.lastInputPoint.x, 10);
    EXPECT_DOUBLE_EQ(doc.lastInputPoint.y, h - 20);
    EXPECT_TRUE(bar->CommandLine().text().isEmpty());
    EXPECT_EQ(prompt(), QString::fromUtf16(u"オブジェクト選択 : 2点目指定"));

    type(QStringLiteral("60,5"));
    EXPECT_TRUE(bar->CommandLine().text().isEmpty());
    EXPECT_EQ(prompt(), QString::fromUtf16(u"オブジェクト選択 : 1点目指定"));
    EXPECT_EQ(doc.RootGroup()->At(0)->IsSelected(), 1);
    EXPECT_EQ(doc.selection.total, 1);
}

// Undo and Redo keys in the command line are the frame's, as its key table
// gives them (the line keeps the focus after every typed point): the line
// deleted comes back and goes again. Other keys stay the line's own.
TEST_F(CommandBarTest, UndoAndRedoKeysInTheCommandLineReachTheDrawing)
{
    CFsDoc& doc = openDrawing();
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_TRUE(mainFrame->OnCommand(ID_EDIT_DELETE));
    ASSERT_EQ(doc.RootGroup()->Count(), 0);
    QLineEdit& line = bar->CommandLine();
    line.setFocus();
    QTest::keyClicks(&line, QStringLiteral("12"));
    QTest::keyClick(&line, Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(0);
    EXPECT_EQ(doc.RootGroup()->Count(), 1) << "undone";
    QTest::keyClick(&line, Qt::Key_Y, Qt::ControlModifier);
    QTest::qWait(0);
    EXPECT_EQ(doc.RootGroup()->Count(), 0) << "done again";
    EXPECT_EQ(line.text(), QStringLiteral("12")) << "the typed text is the line's";
}

// The line has the focus after every step, so the frame's keys reach the
// drawing from it while it holds no text: Home shows the whole sheet, and
// Ctrl+A selects the whole image after Escape has started the selection
// again in raster mode. Typed text keeps Home for its caret.
TEST_F(CommandBarTest, FrameKeysReachTheDrawingFromAnEmptyCommandLine)
{
    auto owned = std::make_unique<CFsDoc>();
    build(*owned, 787, 394); // 100 × 50 mm, raster mode
    BitModel stroke(394, 787);
    for (uint32_t x = 100; x < 300; ++x)
        stroke.at(x, 100) = 1;
    writeTiff(path("stroke.tif"), stroke, 200, 200);
    ASSERT_EQ(owned->Layer(0).PasteFileFloating(u16("stroke.tif")), 1);
    ASSERT_EQ(owned->Layer(0).CancelSelection(), 1);
    owned->Layer(0).blank = 0;
    owned->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(owned));
    ASSERT_NE(window, nullptr);
    CFsDoc& doc = window->Document();
    QTest::qWait(0);
    ASSERT_EQ(doc.vectorMode, 0);
    CFsView& view = window->ViewWidget().View();
    QLineEdit& line = bar->CommandLine();
    ASSERT_TRUE(line.isEnabled());
    line.setFocus();

    ASSERT_TRUE(mainFrame->OnCommand(ID_ZOOM_IN));
    const double zoomed = view.zoom;
    ASSERT_GT(zoomed, 1.0);
    QTest::keyClicks(&line, QStringLiteral("12"));
    QTest::keyClick(&line, Qt::Key_Home);
    EXPECT_EQ(line.cursorPosition(), 0) << "the typed text's Home";
    EXPECT_EQ(view.zoom, zoomed);
    line.clear();
    QTest::keyClick(&line, Qt::Key_Home);
    EXPECT_EQ(view.zoom, 1.0) << "the whole sheet";

    QTest::keyClick(&line, Qt::Key_Escape);
    QTest::qWait(0);
    ASSERT_EQ(prompt(), QString::fromUtf16(u"オブジェクト選択 : 1点目指定"));
    EXPECT_EQ(mainFrame->StatusBar().Pane(1)->text(), QString::fromUtf16(u"選択モード ラスタ"));
    ASSERT_EQ(doc.Layer(0).hasSelection, 0);
    QTest::keyClick(&line, Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(0);
    EXPECT_EQ(doc.Layer(0).hasSelection, 1) << "the whole image";
}

// Escape in the command line is the frame's: the selection starts again.
TEST_F(CommandBarTest, EscapeInTheCommandLineReachesTheFrame)
{
    (void)openDrawing();
    type(QStringLiteral("10,20"));
    ASSERT_EQ(prompt(), QString::fromUtf16(u"オブジェクト選択 : 2点目指定"));
    QTest::keyClicks(&bar->CommandLine(), QStringLiteral("30"));
    QTest::keyClick(&bar->CommandLine(), Qt::Key_Escape);
    QTest::qWait(0);
    EXPECT_EQ(prompt(), QString::fromUtf16(u"オブジェクト選択 : 1点目指定"));
    EXPECT_TRUE(bar->CommandLine().text().isEmpty());
}

TEST_F(CommandBarTest, TypedPointsAndErrorTips)
{
    CFsDoc& doc = openDrawing();
    TypedInputOp& typed = installTypedInput(doc);
    const double h = doc.SheetHeightMm();
    const double slope34 = 53.13010235415598; // atan(4/3) in degrees

    struct Case {
        QString text;
        bool accepted;
        double x, y;
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {QStringLiteral("10,20"), true, 10, h - 20, u"", u""},
        {QStringLiteral("10 30 0,3:4"), true, 10.5, h - slope34, u"", u""},
        {QStringLiteral("2*3+1,-10 30,99"), true, 7, h + 10.5, u"", u""},
        {QStringLiteral("1,abc"), false, 0, 0, u"数式エラー", u""},
        {QStringLiteral("12"), false, 0, 0, u"点入力フォーマットエラー", u"点入力 x,y"},
        {QStringLiteral("1 2 3 4,5"), false, 0, 0, u"数式エラー", u""},
    };
    for (const Case& c : cases) {
        const size_t before = typed.points.size();
        type(c.text);
        EXPECT_TRUE(bar->CommandLine().text().isEmpty()) << c.text.toStdString();
        if (c.accepted) {
            ASSERT_EQ(typed.points.size(), before + 1) << c.text.toStdString();
            EXPECT_NEAR(typed.points.back().x, c.x, 1e-9) << c.text.toStdString();
            EXPECT_NEAR(typed.points.back().y, c.y, 1e-4) << c.text.toStdString();
            continue;
        }
        EXPECT_EQ(typed.points.size(), before) << c.text.toStdString();
        const CDlgCmdBarErr* tip = bar->ErrorTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->isVisible()) << c.text.toStdString();
        EXPECT_EQ(tip->FirstLine(), QString::fromUtf16(c.first));
        EXPECT_EQ(tip->SecondLine(), QString::fromUtf16(c.second));
        EXPECT_TRUE(tip->TimerRunning());
        EXPECT_EQ(tip->TimerInterval(), 4000);
        // The tip hangs below the command line.
        const QPoint corner =
            bar->CommandLine().mapToGlobal(QPoint(0, bar->CommandLine().height()));
        EXPECT_EQ(tip->pos(), corner);
    }
}

TEST_F(CommandBarTest, TypedValuesAndRangeErrors)
{
    CFsDoc& doc = openDrawing();
    TypedInputOp& typed = installTypedInput(doc);
    typed.values = true;
    struct Case {
        QString text;
        bool accepted;
        double value;
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {QStringLiteral("10 30 0"), true, 10.5, u"", u""},
        {QStringLiteral("10 30 20"), true, 10 + 30.0 / 60 + 20.0 / 3600, u"", u""},
        {QStringLiteral("-10 30"), true, -10.5, u"", u""},
        {QStringLiteral("3:4"), true, 53.13010235415598, u"", u""},
        {QStringLiteral("1:1"), true, 45, u"", u""},
        {QStringLiteral("(1+2)*4"), true, 12, u"", u""},
        {QStringLiteral("400"), false, 0, u"角度入力エラー", u"-360≦Ａ≦360"},
        {QStringLiteral("1 2 3 4"), false, 0, u"数式エラー", u""},
        {QStringLiteral("abc"), false, 0, u"数式エラー", u""},
    };
    for (const Case& c : cases) {
        const size_t before = typed.numbers.size();
        type(c.text);
        EXPECT_TRUE(bar->CommandLine().text().isEmpty()) << c.text.toStdString();
        if (c.accepted) {
            ASSERT_EQ(typed.numbers.size(), before + 1) << c.text.toStdString();
            // A degree-minute-second group carries seven significant digits.
            EXPECT_NEAR(typed.numbers.back(), c.value, 1e-5) << c.text.toStdString();
            continue;
        }
        EXPECT_EQ(typed.numbers.size(), before) << c.text.toStdString();
        ASSERT_NE(bar->ErrorTip(), nullptr);
        EXPECT_TRUE(bar->ErrorTip()->isVisible());
        EXPECT_EQ(bar->ErrorTip()->FirstLine(), QString::fromUtf16(c.first));
        EXPECT_EQ(bar->ErrorTip()->SecondLine(), QString::fromUtf16(c.second));
    }
}

TEST_F(CommandBarTest, EmptyLineShowsNoTipButRefreshes)
{
    CFsDoc& doc = openDrawing();
    TypedInputOp& typed = installTypedInput(doc);
    type(QString());
    EXPECT_TRUE(typed.points.empty());
    // Kind 1: the tip is made but stays hidden.
    ASSERT_NE(bar->ErrorTip(), nullptr);
    EXPECT_FALSE(bar->ErrorTip()->isVisible());

    type(QStringLiteral("5"));
    ASSERT_TRUE(bar->ErrorTip()->isVisible());
    // A click closes the tip before its time.
    QTest::mouseClick(bar->ErrorTip(), Qt::LeftButton);
    EXPECT_FALSE(bar->ErrorTip()->isVisible());
    EXPECT_FALSE(bar->ErrorTip()->TimerRunning());
}

TEST_F(CommandBarTest, LockedBarRefusesInputUntilUnlocked)
{
    CFsDoc& doc = openDrawing();
    (void)doc;
    documentFrame().LockCommandBar(u"文字を確認、配置してください。");
    EXPECT_FALSE(bar->CommandLine().isEnabled());
    EXPECT_FALSE(bar->OptionWidget(101)->isEnabled());
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"文字を確認、配置してください。"));
    // A refresh while locked changes nothing.
    bar->CommandLine().setText(QStringLiteral("1,2"));
    documentFrame().RefreshCommandBar(false);
    EXPECT_EQ(bar->CommandLine().text(), QStringLiteral("1,2"));

    documentFrame().UnlockCommandBar();
    EXPECT_TRUE(bar->CommandLine().isEnabled());
    EXPECT_TRUE(bar->OptionWidget(101)->isEnabled());
    EXPECT_TRUE(bar->CommandLine().text().isEmpty());
    EXPECT_EQ(prompt(), QString::fromUtf16(u"オブジェクト選択 : 1点目指定"));
}

TEST_F(CommandBarTest, ClosingTheLastDrawingLeavesTheBarIdle)
{
    (void)openDrawing();
    EXPECT_TRUE(bar->CommandLine().isEnabled());
    (void)mainFrame->OnCommand(ID_FILE_CLOSE);
    QTest::qWait(0);
    EXPECT_EQ(prompt(), QString::fromUtf16(u"コマンドライン"));
    EXPECT_EQ(mode(), QStringLiteral("D>"));
    EXPECT_FALSE(bar->CommandLine().isEnabled());
    EXPECT_FALSE(bar->OptionWidget(101)->isVisible());
}

TEST_F(CommandBarTest, PenLayerAndWidthBoxes)
{
    CFsDoc& doc = openDrawing();
    ASSERT_NO_FATAL_FAILURE(installPenBoxes(doc));
    ASSERT_EQ(prompt(), QString::fromUtf16(u"テストペン : 点"));

    // The layer box lists the document's layers by name, in table order.
    auto* layers = dynamic_cast<QtComboBox*>(bar->OptionWidget(116));
    ASSERT_NE(layers, nullptr);
    EXPECT_TRUE(layers->isVisible());
    ASSERT_EQ(layers->count(), doc.layerCount);
    for (int32_t i : {0, 1, 254})
        EXPECT_EQ(layers->itemText(i), QString::fromUtf16(doc.Layer(i).name)) << i;
    EXPECT_EQ(layers->currentIndex(), Options().PenSketch.layer[0]);
    EXPECT_EQ(layers->Model().MeasureItemHeight(), bar->Model().LineHeight());
    EXPECT_EQ(layers->Model().selectionFieldHeight, bar->Model().LineHeight() - 3);
    // A choice in the list is the bar's pen layer.
    emit layers->activated(2);
    EXPECT_EQ(bar->Model().Control(116)->selection, 2);
    EXPECT_EQ(layers->currentIndex(), 2);

    auto* width = dynamic_cast<QtComboBox*>(bar->OptionWidget(118));
    ASSERT_NE(width, nullptr);
    EXPECT_TRUE(width->isVisible());
    ASSERT_NE(width->lineEdit(), nullptr);
    // The ballpoint's width as the text.
    EXPECT_EQ(width->lineEdit()->text().toStdU16String(),
              PenWidthText(Options().PenSketch.width[0]));
    // The labels and boxes left to right, 8 pixels apart.
    EXPECT_EQ(width->x(), bar->OptionWidget(117)->geometry().right() + 1 + 8);

    // Typed out of range and left with Tab: clamped, with tip 6 below the
    // box.
    width->lineEdit()->setFocus();
    width->lineEdit()->selectAll();
    QTest::keyClicks(width->lineEdit(), QStringLiteral("12"));
    QTest::keyClick(width->lineEdit(), Qt::Key_Tab);
    QTest::qWait(0);
    const CDlgCmdBarErr* tip = bar->ErrorTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->FirstLine(), QString::fromUtf16(u"ペン幅入力エラー"));
    EXPECT_EQ(tip->SecondLine(), QString::fromUtf16(u"0.01≦Ｗ≦10.00"));
    EXPECT_EQ(tip->pos(), width->mapToGlobal(QPoint(0, width->height())));
    EXPECT_EQ(width->lineEdit()->text(), QStringLiteral("10.00"));
    EXPECT_EQ(width->currentIndex(), 0);
    EXPECT_EQ(width->itemText(0), QStringLiteral("10.00"));
    EXPECT_TRUE(notices().empty());

    // 0.05 left with Tab is taken; typed again it matches no item and is
    // checked against 0.1 … 10 with a notice.
    for (int round = 0; round < 2; ++round) {
        width->lineEdit()->setFocus();
        width->lineEdit()->selectAll();
        QTest::keyClicks(width->lineEdit(), QStringLiteral("0.05"));
        QTest::keyClick(width->lineEdit(), Qt::Key_Tab);
        QTest::qWait(0);
    }
    EXPECT_EQ(width->lineEdit()->text(), QStringLiteral("0.10"));
    EXPECT_EQ(width->itemText(0), QStringLiteral("0.10"));
    EXPECT_EQ(width->itemText(1), QStringLiteral("0.05"));
    EXPECT_EQ(notices(), std::vector<std::u16string>{
                             std::u16string(u"範囲が正しくありません\n 0.1 ≦ n ≦ 10.0")});

    // Enter in the box commits there and is not the frame's.
    width->lineEdit()->setFocus();
    width->lineEdit()->selectAll();
    QTest::keyClicks(width->lineEdit(), QStringLiteral("2.5"));
    QTest::keyClick(width->lineEdit(), Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_EQ(width->lineEdit()->text(), QStringLiteral("2.50"));
    EXPECT_EQ(width->itemText(0), QStringLiteral("2.50"));
    EXPECT_EQ(width->count(), 5);
    EXPECT_TRUE(width->lineEdit()->hasFocus());

    // A tool click leaves what the boxes show.
    QTest::mouseClick(bar->OptionWidget(119), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(width->lineEdit()->text(), QStringLiteral("2.50"));
    EXPECT_EQ(width->currentIndex(), 0);
    EXPECT_EQ(layers->currentIndex(), 2);
}

// The mode combo keeps the table's width (half the command line, which
// follows the bar's font) and still shows every entry whole in any font
// size: each text fits the field its label is drawn in (the edit field
// less a pixel each side), and the arrow keeps a strip of its own.
TEST_F(CommandBarTest, ModeComboShowsWholeEntries)
{
    const QFont saved = QApplication::font();
    const struct FontBack {
        QFont font;
        ~FontBack() { QApplication::setFont(font); }
    } back{saved};
    // The system's font, and a Japanese one whose Latin letters (and so
    // the dialog units) are narrow.
    for (const QString& family : {saved.family(), QStringLiteral("IPAGothic")})
        for (const int pixels : {11, 12, 13, 14, 15, 16, 18, 20, 24}) {
            QFont font = saved;
            font.setFamily(family);
            font.setPixelSize(pixels);
            QApplication::setFont(font);
            CCommandBar own(nullptr);
            own.currentOperation = [] {
                CommandBarOperation op;
                op.title = u"テスト入力";
                op.keyInPrompt = u"点";
                op.optionControls = {101};
                return std::optional<CommandBarOperation>(op);
            };
            own.show();
            own.RefreshForOperation(false, true);
            auto* modeCombo = qobject_cast<QComboBox*>(own.OptionWidget(101));
            ASSERT_NE(modeCombo, nullptr) << pixels;
            EXPECT_EQ(modeCombo->width(), own.Model().LineWidth() * 50 / 100) << pixels;
            ASSERT_EQ(modeCombo->count(), 3) << pixels;
            QStyleOptionComboBox option;
            option.initFrom(modeCombo);
            option.editable = modeCombo->isEditable();
            option.frame = modeCombo->hasFrame();
            option.subControls = QStyle::SC_All;
            const QStyle* style = modeCombo->style();
            const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, modeCombo);
            const QRect arrow = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxArrow, modeCombo);
            EXPECT_GE(arrow.width(), 7) << pixels;
            EXPECT_LT(field.right(), arrow.left()) << pixels;
            EXPECT_LE(arrow.right(), modeCombo->rect().right()) << pixels;
            const QFontMetrics metrics(modeCombo->font());
            for (int i = 0; i < modeCombo->count(); ++i)
                EXPECT_LE(metrics.horizontalAdvance(modeCombo->itemText(i)), field.width() - 2)
                    << family.toStdString() << " " << pixels
                    << " px: " << modeCombo->itemText(i).toStdString();
        }
}

// Whether a control of the bar shows its whole text: each item of a list
// in the list's edit field, a label's text in its contents, a check box's
// text beside its mark, a button's within its margins.
std::vector<std::string> cutTexts(QWidget& widget)
{
    std::vector<std::string> cut;
    const QFontMetrics metrics(widget.font());
    const QStyle& style = *widget.style();
    const auto check = [&](const QString& text, int room) {
        if (!text.isEmpty() && metrics.horizontalAdvance(text) > room)
            cut.push_back(text.toStdString() + " in " + std::to_string(room));
    };
    if (auto* box = qobject_cast<QComboBox*>(&widget)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.subControls = QStyle::SC_All;
        const QRect field =
            style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
            check(box->itemText(i), field.width() - 2);
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        check(label->text(), label->contentsRect().width());
    } else if (auto* tick = qobject_cast<QCheckBox*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(tick);
        option.text = tick->text();
        check(tick->text(),
              style.subElementRect(QStyle::SE_CheckBoxContents, &option, tick).width());
    } else if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        check(button->text(),
              button->width() - style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) -
                  2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    }
    return cut;
}

// Every list, label, check box and button the operations put on the bar
// shows its text whole, in the system's font and a Japanese one, small and
// large; a control that grows moves the ones after it, which never
// overlap.
TEST_F(CommandBarTest, OptionControlsShowTheirWholeTexts)
{
    const QFont saved = QApplication::font();
    const struct FontBack {
        QFont font;
        ~FontBack() { QApplication::setFont(font); }
    } back{saved};
    const std::vector<std::vector<int32_t>> rows = {{101, 102, 103, 104, 105, 106},
                                                    {107, 108, 109, 110, 111, 112, 113, 114},
                                                    {126, 127, 128},
                                                    {115, 117, 123, 124}};
    for (const QString& family : {saved.family(), QStringLiteral("IPAGothic")})
        for (const int pixels : {11, 14, 18, 24})
            for (const std::vector<int32_t>& ids : rows) {
                QFont font = saved;
                font.setFamily(family);
                font.setPixelSize(pixels);
                QApplication::setFont(font);
                CCommandBar own(nullptr);
                own.currentOperation = [ids] {
                    CommandBarOperation op;
                    op.title = u"テスト入力";
                    op.keyInPrompt = u"点";
                    op.optionControls = ids;
                    return std::optional<CommandBarOperation>(op);
                };
                own.show();
                own.RefreshForOperation(false, true);
                int right = -1;
                for (const int32_t id : ids) {
                    QWidget* widget = own.OptionWidget(id);
                    if (!widget)
                        continue;
                    const std::string where = family.toStdString() + " " + std::to_string(pixels) +
                                              " px, control " + std::to_string(id);
                    for (const std::string& text : cutTexts(*widget))
                        ADD_FAILURE() << where << ": " << text;
                    EXPECT_GT(widget->x(), right) << where;
                    right = widget->geometry().right();
                }
            }
}

// The fill operation through the frame's menu: its lists show "自動閉ループ"
// and "自動トレース" whole.
TEST_F(CommandBarTest, FillListsShowWholeEntries)
{
    openDrawing();
    ASSERT_TRUE(mainFrame->OnCommand(ID_INPUT_FILL));
    QTest::qWait(0);
    int lists = 0;
    for (const int32_t id : {104, 105}) {
        QWidget* widget = bar->OptionWidget(id);
        if (!widget)
            continue;
        ++lists;
        EXPECT_TRUE(cutTexts(*widget).empty()) << id << ": " << cutTexts(*widget).front();
    }
    EXPECT_GE(lists, 1);
}

// The pen-width box is made 3·H high with its list, as a drop-down is: the
// open list drops below the box and ends 3·H below the box's top, however
// many widths it holds.
TEST_F(CommandBarTest, WidthListEndsThreeLineHeightsBelowTheBox)
{
    CFsDoc& doc = openDrawing();
    ASSERT_NO_FATAL_FAILURE(installPenBoxes(doc));
    auto* width = dynamic_cast<QtComboBox*>(bar->OptionWidget(118));
    ASSERT_NE(width, nullptr);
    // A full list would show more than fits.
    for (const double used : {1.5, 2.5, 3.5, 4.5, 5.5})
        bar->SetPenSketchWidth(used, false);
    ASSERT_EQ(width->count(), 5);
    const int h = bar->Model().LineHeight();
    ASSERT_GT(h, 0);
    width->showPopup();
    QTest::qWait(0);
    const QWidget* list = width->view()->window();
    ASSERT_NE(list, width->window());
    ASSERT_TRUE(list->isVisible());
    const QRect box(width->mapToGlobal(QPoint(0, 0)), width->size());
    EXPECT_GE(list->geometry().top(), box.bottom());
    EXPECT_EQ(list->geometry().bottom() + 1 - box.top(), 3 * h);
    width->hidePopup();
}

// A commit of the pen-width box (the focus leaving it, or Enter) switches
// its input method off: the edit field takes no composed input after it.
TEST_F(CommandBarTest, WidthCommitSwitchesTheInputMethodOff)
{
    CFsDoc& doc = openDrawing();
    ASSERT_NO_FATAL_FAILURE(installPenBoxes(doc));
    for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
        auto* width = dynamic_cast<QtComboBox*>(bar->OptionWidget(118));
        ASSERT_NE(width, nullptr);
        QLineEdit* edit = width->lineEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("2.5"));
        // Typing alone leaves it as it was.
        EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
        QTest::keyClick(edit, leave);
        QTest::qWait(0);
        EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled)) << int(leave);
        // A new box for the next round.
        bar->RefreshForOperation(false, true);
    }
}

// The filter button opens the element filter on the drawing's values; OK
// stores the checked kinds and turns box 126 and the filter switch on, and
// Select All then takes only the circle. Box 126 turns the switch off
// again, and Select All takes both.
TEST_F(CommandBarTest, FilterButtonSetsWhatSelectAllTakes)
{
    CFsDoc& doc = openDrawing();
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {60, 20};
    circle->radius = 5;
    circle->pen = 4;
    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(circle), 1), 0);
    const int32_t savedSwitch = SelectionFilterSwitch;

    // Kinds 1 (line) and 2 (circle); colours 0 and 4.
    dialogs.Queue(DialogKind::VectorFilter, {{{"kind.1", 1.0}}, kIdOk});
    auto* button = qobject_cast<QPushButton*>(bar->OptionWidget(127));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(0);
    ASSERT_EQ(dialogs.ShownCount(DialogKind::VectorFilter), 1u);
    const auto shown = dialogs.Loaded(DialogKind::VectorFilter).front();
    EXPECT_TRUE(shown.contains("kind.1") && !shown.contains("kind.2"));
    EXPECT_TRUE(shown.contains("colour.1") && !shown.contains("colour.2"));
    EXPECT_EQ(doc.RootGroup()->filter.kinds, (std::vector<int32_t>{2}));
    EXPECT_EQ(doc.RootGroup()->filter.kindEnabled, 1);
    auto* check = qobject_cast<QCheckBox*>(bar->OptionWidget(126));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(SelectionFilterSwitch, 1);

    ASSERT_TRUE(mainFrame->OnCommand(ID_SELECT_ALL));
    EXPECT_EQ(doc.selection.total, 1);
    EXPECT_FALSE(doc.RootGroup()->At(0)->IsSelected());
    EXPECT_TRUE(doc.RootGroup()->At(1)->IsSelected());

    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    QTest::qWait(0);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(SelectionFilterSwitch, 0);
    ASSERT_TRUE(mainFrame->OnCommand(ID_SELECT_ALL));
    EXPECT_EQ(doc.selection.total, 2);

    // Cancel leaves the filter and the box as they are.
    dialogs.Queue(DialogKind::VectorFilter, {{{"kind.0", 1.0}}, kIdCancel});
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(doc.RootGroup()->filter.kinds, (std::vector<int32_t>{2}));
    EXPECT_FALSE(check->isChecked());
    SelectionFilterSwitch = savedSwitch;
}

} // namespace
