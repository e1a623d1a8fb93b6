// The object panel through the real main frame, offscreen: a double click
// on a circle in the selection opens the sheet's face, the radius typed
// into its circle page is applied under one undo record.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "app/controls/qt_jx_edit.h"
#include "app/controls/qt_list_ctrl_vts.h"
#include "app/fs_view_widget.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/fill.h"
#include "entities/polyline.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/startup_settings.h"
#include "operations/program/program_factory.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/app/main/prop_sheet_frame_bench.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

namespace {

// Runs the sheet from the double click to OK for a circle, an arc, a polyline and a hatching. Each
// test builds a drawing with a single entity, starts the select operation, moves the drawing into
// a frame window and sets an onDialog handler before DoubleClick opens the sheet. The handler
// plays the user: it notes what the page shows, edits through key and mouse events and presses OK.
// Afterwards the entity is read back from the root group and the undo records are counted, so a
// test covers both what was shown and what was written.
class PropSheetFrameTest : public PropSheetFrameBench {};

} // namespace

TEST_F(PropSheetFrameTest, ADoubleClickedCircleTakesTheTypedRadius)
{
    // 100 × 50 mm in vector mode, one circle about (50, 25) of radius 10.
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394);
    drawing->vectorMode = 1;
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {50, 25};
    circle->radius = 10;
    // The entity moves into the group and the local pointer is empty from here on; later checks
    // reach it through the group.
    ASSERT_GT(drawing->RootGroup()->AppendEntity(std::move(circle), 1), 0);
    // Started while the drawing is still held here; after the move into the frame it is reachable
    // only through the window's Document().
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    // Lets the events posted by opening the window run before a sheet point is turned into a
    // viewport position.
    QTest::qWait(0);

    QString caption;
    QStringList tabs;
    QString radiusShown;
    onDialog([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        if (auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("pages")))
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        // Found by object name and type together; a field of another class under this name would
        // come back null.
        auto* edit = dialog.findChild<JxLineEdit*>(QStringLiteral("circ.radius"));
        ASSERT_NE(edit, nullptr);
        radiusShown = edit->text();
        edit->setFocus();
        // The old text is selected and deleted first, otherwise the typed digits would join it.
        // Key events also count as user edits, which setText would not, and the apply box below
        // depends on that.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("15"));
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("circ.radius.apply"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked()) << "typing turns the box on";
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The point lies on the outline: 50 + 10 = 60 at the height of the centre. The macro is needed
    // because a fatal failure inside the helper returns only from the helper; here it ends the
    // test.
    ASSERT_NO_FATAL_FAILURE(DoubleClick(*window, document, {60, 25}));

    EXPECT_EQ(caption, QStringLiteral("オブジェクトパネル"));
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("円"), QStringLiteral("色と線形")}));
    EXPECT_EQ(radiusShown, QStringLiteral("10"));
    // Fetched from the group again instead of through a pointer kept from before, so the check
    // holds whether OK changes the entity or puts a new one in its place.
    const auto* after = dynamic_cast<const CKRVCircle*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->radius, 15.0);
    // Only the radius was edited, so the centre must come back exactly as it was built.
    EXPECT_EQ(after->centre, (tagDVT2D{50, 25}));
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t(ID_EDIT_PROPERTY));
}

// An arc double-clicked in the view opens its page; the end angle typed
// moves its end point onto that ray. The sheet opens at the shared dialog
// position, kept on the screen, and leaves its own position there.
TEST_F(PropSheetFrameTest, ADoubleClickedArcTakesTheTypedAngleAndTheSheetKeepsItsPlace)
{
    // The upper half of a circle about (50, 25) of radius 10, from 0 to 180
    // degrees as seen.
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394);
    drawing->vectorMode = 1;
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = {50, 25};
    arc->radius = 10;
    // Start and end lie 10 right and 10 left of the centre. Sheet y grows downwards, so the upper
    // half passes through (50, 15).
    arc->start = {60, 25};
    arc->end = {40, 25};
    ASSERT_GT(drawing->RootGroup()->AppendEntity(std::move(arc), 1), 0);
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);
    const CkProfileTmOption settings(settingsFolder() / kOptionIniName);
    // Must be stored before the sheet opens. Both values are off the screen, x far past the right
    // edge and y above the top, so each direction has to be corrected.
    ASSERT_TRUE(settings.WriteDialogPos(100000, -40));

    QStringList tabs;
    QString startShown, endShown;
    QRect opened, area;
    onDialog([&](QDialog& dialog) {
        // The frame the window manager puts round it stays on the screen too.
        opened = dialog.frameGeometry();
        // Taken from the dialog's own screen while it is open; the available area leaves out space
        // the system reserves, such as a task bar.
        area = dialog.screen()->availableGeometry();
        if (auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("pages")))
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        auto* start = dialog.findChild<JxLineEdit*>(QStringLiteral("arc.start"));
        auto* end = dialog.findChild<JxLineEdit*>(QStringLiteral("arc.end"));
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        startShown = start->text();
        endShown = end->text();
        end->setFocus();
        end->selectAll();
        QTest::keyClick(end, Qt::Key_Backspace);
        QTest::keyClicks(end, QStringLiteral("90"));
        // Moved before OK, so that the place left behind differs from both the stored one and the
        // corrected one.
        dialog.move(30, 40);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The top of the arc, 25 - 10 = 15 straight above the centre.
    ASSERT_NO_FATAL_FAILURE(DoubleClick(*window, document, {50, 15}));

    EXPECT_EQ(tabs, (QStringList{QStringLiteral("円弧"), QStringLiteral("色と線形")}));
    EXPECT_EQ(startShown, QStringLiteral("0"));
    EXPECT_EQ(endShown, QStringLiteral("180"));
    const auto* after = dynamic_cast<const CKRVArc*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->start, (tagDVT2D{60, 25}));
    // At 90 degrees the end is x = 50 + 10 · cos 90° = 50 and y = 25 - 10 · sin 90° = 15. It comes
    // out of trigonometry, hence the tolerance, while the untouched start is compared exactly.
    EXPECT_NEAR(after->end.x, 50, 1e-9);
    EXPECT_NEAR(after->end.y, 15, 1e-9);
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    // Stored far right and above the top, it opened at the screen's edges.
    EXPECT_EQ(opened.top(), area.top());
    // The frame's right edge meets the area's right edge, so the sheet was pulled back just far
    // enough. The sum is used because QRect::right() is one less than left plus width.
    EXPECT_EQ(opened.left() + opened.width(), area.left() + area.width());
    // Zero differs from both expected values, so a read that fills in nothing fails the checks
    // below.
    int32_t x = 0, y = 0;
    settings.ReadDialogPos(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

// A polyline's page: a cell edited in the point list and "閉" clicked reach
// the polyline; the rows not edited keep their points exactly.
TEST_F(PropSheetFrameTest, APolylinePointEditedInTheListIsWritten)
{
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394);
    drawing->vectorMode = 1;
    auto polyline = std::make_unique<CKRVPolyLine>();
    // The long decimals in the first and last points would show any loss if those points were
    // rebuilt from rounded cell text.
    polyline->vertices = {{20.123456789, 10}, {50, 40}, {80, 10.987654321}};
    ASSERT_GT(drawing->RootGroup()->AppendEntity(std::move(polyline), 1), 0);
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QString count;
    onDialog([&](QDialog& dialog) {
        auto* list = dialog.findChild<QtListCtrlVts*>(QStringLiteral("poly.points"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->rowCount(), 3);
        if (auto* shown = dialog.findChild<QLineEdit*>(QStringLiteral("poly.count")))
            count = shown->text();
        // Row 1 is the second point and column 2 its y, as the vertices checked below show.
        ASSERT_TRUE(list->EditCell(1, 2));
        ASSERT_NE(list->Editor(), nullptr);
        // Typed without clearing the cell first: the result below is 30 itself, so the digits
        // replace the old value. Return then ends the cell's edit.
        QTest::keyClicks(list->Editor(), QStringLiteral("30"));
        QTest::keyClick(list->Editor(), Qt::Key_Return);
        for (QRadioButton* radio : dialog.findChildren<QRadioButton*>())
            if (radio->text() == QStringLiteral("閉"))
                radio->click();
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("poly.closed.apply"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked()) << "a click on the pair turns the box on";
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // On the first segment: from (20.12, 10) to (50, 40) the line is at y = 24.94 when x = 35,
    // about 0.06 mm from the point clicked.
    ASSERT_NO_FATAL_FAILURE(DoubleClick(*window, document, {35, 25}));

    EXPECT_EQ(count, QStringLiteral("3"));
    const auto* after = dynamic_cast<const CKRVPolyLine*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->vertices.size(), 3u);
    EXPECT_EQ(after->vertices[0], (tagDVT2D{20.123456789, 10}));
    EXPECT_NEAR(after->vertices[1].x, 50, 1e-9);
    // The list counts y up from the bottom edge while the entity counts down from the top, so 30
    // becomes about 50 - 30 = 20. The height is asked of the document because 394 pixels need not
    // be exactly 50 mm.
    EXPECT_NEAR(after->vertices[1].y, document.SheetHeightMm() - 30, 1e-9);
    EXPECT_EQ(after->vertices[2], (tagDVT2D{80, 10.987654321}));
    EXPECT_EQ(after->open, 0);
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
}

// A double click on a hatching opens its page: the values sit under their
// labels, another pattern relabels and refills the slots, and the typed
// angle is still there on coming back; OK writes it in one undo record.
TEST_F(PropSheetFrameTest, ADoubleClickedHatchingOpensItsPage)
{
    // One single hatching over the square (40, 15) … (60, 35).
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394);
    drawing->vectorMode = 1;
    auto fill = std::make_unique<CKRVFill>();
    auto region = std::make_unique<CKRVFillSub>();
    region->patternType = 1;
    // Angle 30 and spacing 2; the single pattern uses two values, which is why its third slot is
    // expected to be hidden.
    region->params = {30, 2};
    region->vertices = {{40, 15}, {60, 15}, {60, 35}, {40, 35}};
    fill->boundaries.push_back(std::move(region));
    ASSERT_GT(drawing->RootGroup()->AppendEntity(std::move(fill), 1), 0);
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QStringList tabs;
    QStringList single, cross, back; // value1 … value3 texts, "-" when hidden
    QString thirdLabel;
    onDialog([&](QDialog& dialog) {
        if (auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("pages")))
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        // A missing field and a hidden one both give "-". isHidden looks at the field's own state,
        // where isVisible would also be false if a parent were not shown.
        const auto texts = [&dialog] {
            QStringList shown;
            for (int s = 1; s <= 3; ++s) {
                auto* edit = dialog.findChild<JxLineEdit*>(QStringLiteral("fill.value%1").arg(s));
                shown << (edit && !edit->isHidden() ? edit->text() : QStringLiteral("-"));
            }
            return shown;
        };
        single = texts();
        auto* angle = dialog.findChild<JxLineEdit*>(QStringLiteral("fill.value1"));
        auto* patterns = dialog.findChild<QComboBox*>(QStringLiteral("fill.pattern.box"));
        ASSERT_NE(angle, nullptr);
        ASSERT_NE(patterns, nullptr);
        angle->setFocus();
        angle->selectAll();
        QTest::keyClick(angle, Qt::Key_Backspace);
        QTest::keyClicks(angle, QStringLiteral("20"));
        patterns->setFocus();
        // A key press moves the box by one entry as a user would, and makes it emit activated,
        // which setCurrentIndex does not.
        QTest::keyClick(patterns, Qt::Key_Down); // クロス
        cross = texts();
        // Read while the cross pattern is still chosen, since the third slot goes away again with
        // the next key.
        if (auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("fill.value3.apply")))
            thirdLabel = box->text();
        QTest::keyClick(patterns, Qt::Key_Up); // シングル again
        back = texts();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The middle of the square's right edge, x = 60 between y = 15 and y = 35.
    ASSERT_NO_FATAL_FAILURE(DoubleClick(*window, document, {60, 25}));

    EXPECT_EQ(tabs, (QStringList{QStringLiteral("ハッチング"), QStringLiteral("色と線形")}));
    EXPECT_EQ(single, (QStringList{"30", "2", "-"}));
    // The options' cross values: angle, spacing, angle 2.
    EXPECT_EQ(cross, (QStringList{"45", "10", "135"}));
    EXPECT_EQ(thirdLabel, QStringLiteral("角度２(&R)"));
    // The typed 20 and the original 2 return, not the 45 and 10 the cross pattern had put in the
    // same slots.
    EXPECT_EQ(back, (QStringList{"20", "2", "-"}));
    const auto* after = dynamic_cast<const CKRVFill*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->boundaries.at(0)->patternType, 1);
    // Exactly two values: the cross pattern's third, 135, must not stay behind.
    EXPECT_EQ(after->boundaries.at(0)->params, (std::vector<double>{20, 2}));
    // Switching the pattern there and back adds no record of its own.
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
}
