// The Qt face of the combo boxes: a choice by keyboard or mouse reaches the
// model, the family's clicks and keys follow its rules, an owner-drawn
// closed box shows its selected item as the model draws it, and the colour
// dialog's face hands its choice back. Runs offscreen.
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

#include <gtest/gtest.h>

#include "app/controls/qt_colour_controls.h"
#include "app/controls/qt_jx_combo.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/layer_combo.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "support/qt_application.h"

namespace {

Color MadeUp(int32_t i)
{
    return rgb(uint8_t(i & 0xFF), uint8_t(i >> 8), 50);
}

class Owner : public ComboBoxOwner {
public:
    int selChanges = 0;
    std::vector<int> messages;
    std::vector<bool> moves;
    void MoveFocus(bool previous) override { moves.push_back(previous); }
    void OnComboSelChange(ComboBoxModel&) override { ++selChanges; }
    void OnComboMessage(ComboBoxModel&, int message) override { messages.push_back(message); }
};

class ComboFaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)TestApplication();
        ResetOptionValues();
        for (size_t i = 0; i < Options().PenColorTable.size(); ++i)
            Options().PenColorTable[i] = MadeUp(int32_t(i));
        SharedRecentColours() = RecentColours{};
        headlessUi().reset();
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 200);
    }
    void TearDown() override
    {
        window_.reset();
        ResetOptionValues();
    }

    template <class T>
    QtComboBox* Make(std::unique_ptr<T> model)
    {
        auto* box = new QtComboBox(std::move(model), window_.get());
        box->setGeometry(10, 10, 160, 24);
        return box;
    }
    void Show()
    {
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Opens the list and clicks item `row`.
    static void ClickItem(QtComboBox& box, int row)
    {
        box.showPopup();
        QAbstractItemView* view = box.view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY(!view->isVisible());
        QCoreApplication::processEvents(); // the choice reaches the model
    }

    std::unique_ptr<QWidget> window_;
};

} // namespace

TEST_F(ComboFaces, WidthBoxChoiceByKeyboardAndMouseReachesTheModel)
{
    Owner owner;
    auto* box = Make(std::make_unique<CLWidthComboBox>("width"));
    auto& model = box->ModelAs<CLWidthComboBox>();
    model.SetOwner(&owner);
    model.FillWidths(0);
    Show();
    ASSERT_EQ(box->count(), 16);
    EXPECT_EQ(box->itemText(15), QStringLiteral("W16"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(model.GetCurSel(), 1);
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(model.GetCurSel(), 15);
    ClickItem(*box, 4);
    EXPECT_EQ(model.GetCurSel(), 4);
    EXPECT_EQ(owner.selChanges, 3);
    // The program's own selection tells nobody.
    model.SetCurSel(7);
    EXPECT_EQ(box->currentIndex(), 7);
    EXPECT_EQ(owner.selChanges, 3);
}

TEST_F(ComboFaces, LayerBoxShowsTheChosenLayersColourSquare)
{
    Owner owner;
    auto* box = Make(std::make_unique<CLayerComboBox>("layer"));
    auto& model = box->ModelAs<CLayerComboBox>();
    model.SetOwner(&owner);
    const std::vector<LayerEntry> layers = {{u"下図", 40}, {u"寸法", 90}, {u"文字", 140}};
    model.FillLayers(&layers);
    Show();
    ClickItem(*box, 2);
    EXPECT_EQ(model.GetCurSel(), 2);
    EXPECT_EQ(owner.selChanges, 1);
    const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto count = [&](Color c) {
        int n = 0;
        const QRgb want = qRgb(redOf(c), greenOf(c), blueOf(c));
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixel(x, y) == want;
        return n;
    };
    // The square's inside is (height - 4 - 2)² at least 4 × 4 pixels.
    EXPECT_GE(count(MadeUp(140)), 16);
    EXPECT_EQ(count(MadeUp(40)), 0);
    EXPECT_EQ(count(MadeUp(90)), 0);
    model.FillLayers(nullptr);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->count(), 0);
}

TEST_F(ComboFaces, SeveralValuesClickOnlyClearsTheLookAndKeysDoNotChoose)
{
    auto* box = Make(std::make_unique<CkOnoffComboBox>("italic"));
    auto& model = box->ModelAs<CkOnoffComboBox>();
    model.SetCurSel(0);
    model.SetIndeterminate(true);
    Show();
    EXPECT_EQ(box->palette().color(QPalette::Button), QColor(128, 128, 128));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_FALSE(model.Indeterminate());
    EXPECT_NE(box->palette().color(QPalette::Button), QColor(128, 128, 128));
    // A right click brings the look back.
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(20, 12));
    EXPECT_TRUE(model.Indeterminate());
    // Arrow keys on the closed box change nothing.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(model.GetCurSel(), 0);
    // A choice clears the look.
    ClickItem(*box, 1);
    EXPECT_EQ(model.GetCurSel(), 1);
    EXPECT_FALSE(model.Indeterminate());
}

TEST_F(ComboFaces, FontBoxTypedNameCommitsOnEnterOrIsRefused)
{
    FontChoices fonts;
    fonts.list = {u"Times", u"Arial", u"Courier"};
    Owner owner;
    auto* box = Make(std::make_unique<CkFontComboBox>("font", fonts));
    auto& model = box->ModelAs<CkFontComboBox>();
    model.SetOwner(&owner);
    // Attaching the face keeps what the box's creation set: Tab moves on.
    EXPECT_TRUE(model.flags & JxComboFlag::kTabMoves);
    model.SetCurSel(0); // Times
    Show();
    ASSERT_NE(box->lineEdit(), nullptr);
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    EXPECT_TRUE(box->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));
    QTest::keyClicks(box->lineEdit(), "Courier");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(model.GetCurSel(), 2);
    EXPECT_EQ(owner.selChanges, 1);
    // The commit switched the input method off; back in the field it may
    // be used again.
    EXPECT_FALSE(box->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));
    box->lineEdit()->clearFocus();
    box->lineEdit()->setFocus();
    QTest::qWait(0);
    EXPECT_TRUE(box->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(headlessUi().messages().empty());
    // Enter moved the focus on; Tab does so too, Shift+Tab backwards.
    EXPECT_EQ(owner.moves, (std::vector<bool>{false}));
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    QTest::keyClick(box->lineEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(owner.moves, (std::vector<bool>{false, false, true}));

    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "courier");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, CkFontComboBox::kBadName);
    EXPECT_EQ(model.GetCurSel(), 2);
    EXPECT_EQ(box->lineEdit()->text(), QStringLiteral("Courier"));

    // Several values: a click into the field clears the look, a right
    // click there brings it back while the text is unmodified.
    model.FillFonts(1);
    EXPECT_TRUE(model.Indeterminate());
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(model.Indeterminate());
    // A right click reaches the field as the platform's context-menu event.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 box->lineEdit()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box->lineEdit(), &rightClick);
    EXPECT_TRUE(model.Indeterminate());
}

namespace {

// Shows the colour dialog's face and lets `act` work it once it is up.
class FaceHost : public DialogHost {
public:
    std::function<void(QDialog&)> act;
    // Waits for the dialog to show, then works it.
    void Act()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("selColor") && top->isVisible()) {
                act(*static_cast<QDialog*>(top));
                return;
            }
        QTimer::singleShot(10, [this] { Act(); });
    }
    int Show(CjxDialog& dialog) override
    {
        QTimer::singleShot(0, [this] { Act(); });
        return RunSelColorFace(nullptr, static_cast<CDlgSelColor&>(dialog)) ? kIdOk : kIdCancel;
    }
};

} // namespace

TEST_F(ComboFaces, ColourBoxChooseItemRunsTheDialogFace)
{
    Owner owner;
    QtComboBox* box = MakeColourComboBox("colour", 0, window_.get());
    box->setGeometry(10, 10, 120, 24);
    auto& model = box->ModelAs<CkColorComboBox>();
    model.SetOwner(&owner);
    model.SelectColour(6);
    Show();
    ASSERT_EQ(box->count(), 24);
    FaceHost host;
    DialogHost* previous = installDialogHost(&host);

    // Typed index 45 ends the dialog with OK.
    host.act = [](QDialog& face) {
        auto* entry = face.findChild<QLineEdit*>(QStringLiteral("entry"));
        ASSERT_NE(entry, nullptr);
        // The preset green shows its system number, 4.
        EXPECT_EQ(entry->text(), QStringLiteral("4"));
        entry->clear();
        QTest::keyClicks(entry, "45");
        QTest::keyClick(entry, Qt::Key_Return);
    };
    ClickItem(*box, 23);
    EXPECT_EQ(model.CurrentColour(), 45);
    EXPECT_EQ(model.Selected(), 22);
    EXPECT_EQ(owner.messages, std::vector<int>{ComboMessage::kColourChosen});

    // A double click on the grid's cell of index 31 + 10·2 + 8 (column 2, row 0).
    host.act = [](QDialog& face) {
        auto* grid = dynamic_cast<QtColourPalette*>(
            face.findChild<QWidget*>(QStringLiteral("palette.grid")));
        ASSERT_NE(grid, nullptr);
        const int w = grid->Button().cellWidth, h = grid->Button().cellHeight;
        QTest::mouseDClick(grid, Qt::LeftButton, {}, QPoint(2 * w + w / 2, h / 2));
    };
    ClickItem(*box, 23);
    EXPECT_EQ(model.CurrentColour(), 59);

    // Cancel keeps the selection.
    host.act = [](QDialog& face) { face.reject(); };
    ClickItem(*box, 23);
    EXPECT_EQ(model.CurrentColour(), 59);
    EXPECT_EQ(owner.selChanges, 2);
    installDialogHost(previous);
}
