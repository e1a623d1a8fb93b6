// The Qt faces of the dialogs over their models, offscreen: what is typed
// into a face reaches its model, the program's host shows each model
// through its face, and the save face answers with the name it writes.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/file_dialog_columns.h"
#include "dialogs/dlg_img_layer_select.h"
#include "dialogs/dlg_resize_new.h"
#include "dialogs/file_dialog_new.h"
#include "dialogs/model/dlg_img_layer_select.h"
#include "dialogs/model/dlg_input_ang.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/model/dlg_input_scale.h"
#include "dialogs/model/dlg_modify_text.h"
#include "dialogs/model/dlg_new_file.h"
#include "dialogs/model/dlg_resize_new.h"
#include "dialogs/model/file_dialog_new.h"
#include "dialogs/model/text_settings.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_open.h"
#include "platform/ui.h"
#include "tests/app/file_dialog_answer.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"
#include "tests/support/scratch_folder.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr uint32_t kWidth = 60; // the sheet of 6 × 4 mm at 10 pixels per mm
constexpr uint32_t kHeight = 40;
constexpr double kDpi = 254;

QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

class DialogFacesTest : public testing::Test {
protected:
    void SetUp() override { headlessUi().reset(); }
    void TearDown() override { headlessUi().reset(); }

    QApplication& application = TestApplication(); // before any widget
    QWidget parent;
    ScratchFolder scratch;
    const std::filesystem::path& dir = scratch.path();
};

} // namespace

// The Qt faces over their models: the resolution typed into the size
// dialog is the one its OK answers; the layer list's "全解除" and one
// checked row leave that layer alone the target.
TEST_F(DialogFacesTest, DialogFacesHandTheirFieldsToTheModels)
{
    ResizeSettings request;
    request.widthPixels = kWidth;
    request.heightPixels = kHeight;
    request.rowDpi = request.columnDpi = kDpi;
    request.paperIndex = kPaperUser;
    request.aspect = double(kHeight) / kWidth;
    CDlgResizeNew resize(request);
    WhenShown([](QWidget* dialog) {
        auto* resolution = dialog->findChild<QSpinBox*>(QStringLiteral("resolution"));
        ASSERT_NE(resolution, nullptr);
        resolution->setValue(400);
        PressOk(*dialog);
    });
    ASSERT_TRUE(RunResizeNewFace(&parent, resize));
    EXPECT_EQ(resize.dpi, 400);
    EXPECT_EQ(resize.customWidthMm, 6);

    std::array<int32_t, 255> choice{};
    choice.fill(1);
    CDlgImgLayerSelect layers({u"LAYER1", u"LAYER2", u"LAYER3"}, choice);
    WhenShown([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("clearAll")),
                          Qt::LeftButton);
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("layers"));
        ASSERT_EQ(list->count(), 3);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
        list->item(1)->setCheckState(Qt::Checked);
        PressOk(*dialog);
    });
    ASSERT_TRUE(RunImgLayerSelectFace(&parent, layers));
    EXPECT_EQ(layers.Choice()[0], 0);
    EXPECT_EQ(layers.Choice()[1], 1);
    EXPECT_EQ(layers.Choice()[2], 0);
    EXPECT_EQ(layers.Choice()[3], 1) << "layers past the list are left alone";
}

// The file dialog's detail list shows every size, type and date in full
// (a size such as "33.5 KiB" was cut to "33…iB"), all columns at once.
TEST_F(DialogFacesTest, FileListColumnsShowTheirTextsInFull)
{
    std::ofstream(dir / "scan.tif") << std::string(34300, 'x');
    std::ofstream(dir / "a.tif") << "x";
    CKFileDialogNew model(true, u"TIFF ファイル(*.tif)|*.tif|", dir / "*.tif", 1,
                          dir / "options.ini");
    bool checked = false;
    QTimer::singleShot(0, [&checked] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setViewMode(QFileDialog::Detail);
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        QAbstractItemModel* files = list->model();
        const QModelIndex root = list->rootIndex();
        ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(root) >= 2; }, 5000));
        QTest::qWait(50);
        // What the item delegate leaves for the text of a cell.
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        for (int row = 0; row < files->rowCount(root); ++row)
            for (int column = 1; column < files->columnCount(root); ++column) {
                if (list->isColumnHidden(column))
                    continue;
                const QString text = files->index(row, column, root).data().toString();
                EXPECT_GE(list->columnWidth(column),
                          list->fontMetrics().horizontalAdvance(text) + margins)
                    << column << " " << text.toStdString();
                checked = true;
            }
        // The dialog widens until the list shows all its columns beside
        // the panel, or until it is as wide as the screen.
        EXPECT_TRUE(list->header()->length() <= list->viewport()->width() ||
                    dialog->width() >= dialog->screen()->availableGeometry().width())
            << list->header()->length() << " " << list->viewport()->width();
        dialog->reject();
    });
    EXPECT_FALSE(RunFileDialogNewFace(&parent, model));
    EXPECT_TRUE(checked);
}

// A file dialog that widens for the list's columns once the folder is read
// grows both ways: one placed centred on its window stays centred.
TEST_F(DialogFacesTest, AFileDialogWideningForItsColumnsKeepsItsMiddle)
{
    std::ofstream(dir / "scan.tif") << std::string(34300, 'x');
    QFileDialog chooser(nullptr, QStringLiteral("開く"), QString::fromStdString(dir.string()));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setViewMode(QFileDialog::Detail);
    FitDetailColumns(chooser);
    chooser.move(100, 120);
    QRect opened, widened;
    QTimer::singleShot(0, [&] {
        opened = chooser.frameGeometry();
        (void)QTest::qWaitFor([&] { return chooser.width() > opened.width(); }, 5000);
        QTest::qWait(50);
        widened = chooser.frameGeometry();
        chooser.reject();
    });
    (void)chooser.exec();
    ASSERT_GT(widened.width(), opened.width() + 20) << "the dialog did not widen";
    ASSERT_LE(widened.right(), chooser.screen()->availableGeometry().right());
    EXPECT_LE(std::abs(widened.center().x() - opened.center().x()), 1)
        << opened.x() << " " << opened.width() << " → " << widened.x() << " " << widened.width();
    EXPECT_EQ(widened.top(), opened.top());
}

// The resolution faces of New and of the PDF open refuse what a drawing
// may not have, with the range message, and stay open: a drawing made or
// converted finer would be refused when it is opened again. The PDF
// dialog's list pick is its answer, and the next showing starts on it.
TEST_F(DialogFacesTest, ResolutionFacesRefuseWhatNoDrawingMayHave)
{
    QtDialogHost host(&parent);
    const auto typeThenAccept = [](std::vector<QString> texts) {
        WhenShown([texts](QWidget* dialog) {
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("dpi"));
            ASSERT_NE(field, nullptr);
            for (const QString& text : texts) {
                field->selectAll();
                QTest::keyClicks(field, text);
                PressOk(*dialog);
            }
        });
    };
    NewFileSettings settings;
    settings.dpi = 400;
    CDlgNewFile newFile(settings);
    typeThenAccept({QStringLiteral("2400"), QStringLiteral("abc"), QStringLiteral("2*1000")});
    ASSERT_EQ(host.Show(newFile), kIdOk);
    EXPECT_EQ(newFile.settings.dpi, kMaxSheetDpi);

    CDlgInputDPI inputDpi(CDlgInputDPI::LastChosen());
    EXPECT_EQ(inputDpi.dpi, 400) << "the first entry at start";
    typeThenAccept({QStringLiteral("2001"), QStringLiteral("x"), QStringLiteral("1200")});
    ASSERT_EQ(host.Show(inputDpi), kIdOk);
    EXPECT_EQ(inputDpi.dpi, 1200);
    size_t refusals = 0;
    for (const auto& m : headlessUi().messages())
        refusals += m.text.find(u"数値の入力範囲は 30 から 2000 まで。") != std::u16string::npos;
    EXPECT_EQ(refusals, 4u);

    CDlgInputDPI picked(CDlgInputDPI::LastChosen());
    WhenShown([](QWidget* dialog) {
        auto* list = dialog->findChild<QComboBox*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 5);
        EXPECT_EQ(list->itemText(0), QStringLiteral("400"));
        EXPECT_EQ(list->itemText(4), QStringLiteral("800"));
        list->setCurrentIndex(2);
        emit list->textActivated(list->currentText());
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(picked), kIdOk);
    EXPECT_EQ(picked.dpi, 600);
    EXPECT_EQ(CDlgInputDPI::LastChosen(), 600) << "the next showing starts on the pick";
}

// The save dialog answers with the name that will be written: a typed name
// without one of the list's extensions gets the chosen filter's, never the
// caller's default.
TEST_F(DialogFacesTest, SaveDialogGivesTypedNamesTheChosenFiltersExtension)
{
    constexpr char16_t kSaveAs[] =
        u"TIFF ファイル(*.tif)|*.tif|TIFF ファイル(*.tiff)|*.tiff|TessmarlineV11 ファイル "
        u"(*.rvk)|*.rvk|TessmarlineV10 ファイル (*.rvj)|*.rvj|TessmarlineV9 ファイル "
        u"(*.rvi)|*.rvi|TessmarlineV8 ファイル (*.rvh)|*.rvh|TessmarlineV7 ファイル "
        u"(*.rvg)|*.rvg|TessmarlineV6 ファイル (*.rvf)|*.rvf|TessmarlineV5 ファイル "
        u"(*.zuz)|*.zuz|TessmarlineV4 ファイル (*.rvx)|*.rvx|PDF ファイル (*.pdf)|*.pdf||";
    constexpr char16_t kVector[] =
        u"A2K DXF ファイル(*.dxf)|*.dxf|A2K DWG ファイル(*.dwg)|*.dwg|R12J DXF ファイル(*.dxf)|"
        u"*.dxf|R12J DWG ファイル(*.dwg)|*.dwg|Calvix ファイル (*.cvg)|*.cvg|TEXT ファイル "
        u"(*.txt)|*.txt|";
    struct Case {
        const char16_t* filters;
        int filter;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {kSaveAs, 1, "plan", "plan.tif"},          {kSaveAs, 2, "plan", "plan.tiff"},
        {kSaveAs, 3, "plan", "plan.rvk"},          {kSaveAs, 4, "plan", "plan.rvj"},
        {kSaveAs, 5, "plan", "plan.rvi"},          {kSaveAs, 6, "plan", "plan.rvh"},
        {kSaveAs, 7, "plan", "plan.rvg"},          {kSaveAs, 8, "plan", "plan.rvf"},
        {kSaveAs, 9, "plan", "plan.zuz"},          {kSaveAs, 10, "plan", "plan.rvx"},
        {kSaveAs, 11, "plan", "plan.pdf"},         {kSaveAs, 3, "plan.v2", "plan.v2.rvk"},
        {kSaveAs, 3, "PLAN.TIF", "PLAN.TIF"},      {kSaveAs, 1, "plan.rvk", "plan.rvk"},
        {kSaveAs, 11, "plan.dxf", "plan.dxf.pdf"}, {kVector, 1, "plan", "plan.dxf"},
        {kVector, 2, "plan", "plan.dwg"},          {kVector, 3, "plan", "plan.dxf"},
        {kVector, 4, "plan", "plan.dwg"},          {kVector, 5, "plan", "plan.cvg"},
        {kVector, 6, "plan", "plan.txt"},          {kVector, 1, "plan.abc", "plan.abc.dxf"},
        {kVector, 1, "plan.DWG", "plan.DWG"},      {kVector, 2, "out.dxf", "out.dxf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.filter << " " << c.typed);
        CKFileDialogNew model(false, c.filters, dir / "*.tif", 1, dir / "options.ini");
        answerFileDialog(c.filter, q((dir / c.typed).u16string()));
        ASSERT_TRUE(RunFileDialogNewFace(&parent, model));
        EXPECT_EQ(model.chosen, dir / c.written);
        EXPECT_EQ(model.filterIndex, c.filter);
    }
    EXPECT_TRUE(headlessUi().messages().empty());
}

// The question before a file is replaced names the file that will be
// written; No keeps the dialog open and answers nothing. A TIFF written
// over is asked about too.
TEST_F(DialogFacesTest, SaveDialogAsksAboutTheNameItWrites)
{
    std::ofstream(dir / "plan.dxf") << "old";
    std::ofstream(dir / "scan.tif") << "old";
    const auto run = [&](int filter, const char* typed) {
        CKFileDialogNew model(false, u"A2K DXF ファイル(*.dxf)|*.dxf|TIFF ファイル(*.tif)|*.tif|",
                              dir / "*.dxf", 1, dir / "options.ini");
        answerFileDialog(filter, q((dir / typed).u16string()));
        return RunFileDialogNewFace(&parent, model) ? model.chosen : std::filesystem::path();
    };
    const std::u16string question =
        (dir / "plan.dxf").u16string() + u" " + u"は既に存在します。\n上書きしますか?";

    headlessUi().queueAnswer(MessageAnswer::No);
    EXPECT_EQ(run(1, "plan"), std::filesystem::path()) << "No keeps the dialog open";
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, question);
    EXPECT_EQ(headlessUi().messages()[0].buttons, MessageButtons::YesNo);

    headlessUi().queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(run(1, "plan"), dir / "plan.dxf");
    ASSERT_EQ(headlessUi().messages().size(), 2u);

    headlessUi().queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(run(2, "scan"), dir / "scan.tif");
    ASSERT_EQ(headlessUi().messages().size(), 3u);
    EXPECT_EQ(headlessUi().messages()[2].text,
              (dir / "scan.tif").u16string() + u" " + u"は既に存在します。\n上書きしますか?");
    EXPECT_EQ(run(1, "new"), dir / "new.dxf");
    EXPECT_EQ(headlessUi().messages().size(), 3u) << "nothing more asked";
}

// The text edit face shows the entity's CR LF lines as lines and hands
// them back so; the fixed-size box clicked enables the size, which the
// model keeps as the fixed text size on OK.
TEST_F(DialogFacesTest, ModifyTextFaceExchangesLinesAndTheFixedSize)
{
    ResetTextSettings();
    CDlgModifyText model(u"AB\r\nCD", LogFont{});
    WhenShown([](QWidget* dialog) {
        auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), QStringLiteral("AB\nCD"));
        auto* size = dialog->findChild<QLineEdit*>(QStringLiteral("size"));
        ASSERT_NE(size, nullptr);
        EXPECT_FALSE(size->isEnabled()) << "the fixed size is off";
        text->setPlainText(QStringLiteral("X\nY\nZ"));
        dialog->findChild<QCheckBox*>(QStringLiteral("fixedSize"))->click();
        EXPECT_TRUE(size->isEnabled());
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("2.5"));
        PressOk(*dialog);
    });
    ASSERT_EQ(QtDialogHost(&parent).Show(model), kIdOk);
    EXPECT_EQ(model.text, u"X\r\nY\r\nZ");
    EXPECT_TRUE(model.fixedSize);
    EXPECT_TRUE(textSettings().fixedSize);
    EXPECT_EQ(textSettings().fixedSizeMm, 2.5);
    ResetTextSettings();
}

// The scale face shown by the program's host: with one percentage the y
// field is disabled and the label reads "XY方向", and OK gives y the x
// value; with separate percentages both are typed.
TEST_F(DialogFacesTest, ScaleFaceTakesOneOrTwoPercentages)
{
    QtDialogHost host(&parent);
    CDlgInputScale one(100, 100, 0);
    WhenShown([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), q(u"倍率入力"));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("xLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), q(u"XY方向"));
        auto* y = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("yRatio"));
        ASSERT_NE(y, nullptr);
        EXPECT_FALSE(y->isEnabled());
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("xRatio"))->setValue(50);
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(one), kIdOk);
    EXPECT_EQ(one.xRatio, 50);
    EXPECT_EQ(one.yRatio, 50);

    CDlgInputScale two(100, 100, 1);
    WhenShown([](QWidget* dialog) {
        auto* y = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("yRatio"));
        ASSERT_NE(y, nullptr);
        EXPECT_TRUE(y->isEnabled());
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("xRatio"))->setValue(200);
        y->setValue(25);
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(two), kIdOk);
    EXPECT_EQ(two.xRatio, 200);
    EXPECT_EQ(two.yRatio, 25);
}

// The angle face, shown by the program's host under the model's caption:
// the angle typed becomes the fixed rotation angle that the next showing
// starts from; Cancel leaves it.
TEST_F(DialogFacesTest, AngleFaceStoresTheFixedRotationAngle)
{
    QtDialogHost host(&parent);
    FixedRotationAngle() = 10;
    const auto type = [](double degrees, bool ok, QString* title, double* shown) {
        WhenShown([=](QWidget* dialog) {
            *title = dialog->windowTitle();
            auto* field = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("angle"));
            ASSERT_NE(field, nullptr);
            *shown = field->value();
            field->setValue(degrees);
            if (ok)
                PressOk(*dialog);
            else
                static_cast<QDialog*>(dialog)->reject();
        });
    };
    QString title;
    double shown = 0;
    CDlgInputAng first;
    type(-45, true, &title, &shown);
    ASSERT_EQ(host.Show(first), kIdOk);
    EXPECT_EQ(title, QStringLiteral("固定回転"));
    EXPECT_EQ(shown, 10);
    EXPECT_EQ(FixedRotationAngle(), -45);

    CDlgInputAng second;
    second.caption = u"角度入力";
    type(30, false, &title, &shown);
    EXPECT_EQ(host.Show(second), kIdCancel);
    EXPECT_EQ(title, QStringLiteral("角度入力"));
    EXPECT_EQ(shown, -45);
    EXPECT_EQ(FixedRotationAngle(), -45);
    FixedRotationAngle() = 10;
}
