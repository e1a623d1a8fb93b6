// The object panel's dimension page through the real main frame,
// offscreen: a click on a radius dimension selects it and starts the
// dimension selection, a double click opens the sheet on its dimension
// page, whose value button opens the value text dialog; the text given
// there is applied by the sheet's OK under one undo record.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/fs_view_widget.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dim_radial.h"
#include "operations/program/program_factory.h"
#include "resources/command_ids.h"
#include "tests/app/main/prop_sheet_frame_bench.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

namespace {

// Checks that a value text typed two dialogs deep ends up in the dimension entity. The bench base
// installs the program's operations and the Qt dialog faces before the test body runs and takes
// them down afterwards, so the test only builds a drawing, hands it to the frame and sends mouse
// events to the viewport. Dialogs are answered by handlers set with onDialog ahead of the click
// that opens them, the inner one from within the outer one. The handlers write into locals of the
// test, which are compared once the dialogs are closed.
class PropDimPageFrameTest : public PropSheetFrameBench {};

} // namespace

TEST_F(PropDimPageFrameTest, ADoubleClickedDimensionTakesItsNewValueText)
{
    // 100 × 50 mm in vector mode, a radius dimension of the circle about
    // (50, 25) with radius 10, its line along the x axis.
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394);
    drawing->vectorMode = 1;
    auto dim = std::make_unique<CKRVDimr>();
    dim->m_nDimStyle = 10;
    dim->m_nTerm1 = 1;
    dim->m_dTermSize = 3;
    dim->m_dHeight = 3;
    dim->m_nDecimals = 1;
    // Centre, circle point and text share y = 25, so the later click at (53, 25) lands on the
    // dimension's line, clear of the text anchor at x = 56.
    dim->m_ptCentre = {50, 25};
    dim->m_ptOnCircle = {60, 25};
    dim->m_ptAnchor = dim->m_ptText = {56, 25};
    dim->m_ptArcExtStart = dim->m_ptOnCircle;
    dim->m_vLeaderDir = {1, 0};
    CKRsVtGrp& root = *drawing->RootGroup();
    ASSERT_GT(root.AppendEntity(std::move(dim), 1), 0);
    root.At(0)->GetExtent(nullptr, &root);
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QStringList tabs;
    bool valueBoxOn = false;
    onDialog([&](QDialog& sheet) {
        if (auto* pages = sheet.findChild<QTabWidget*>(QStringLiteral("pages")))
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        auto* button = sheet.findChild<QPushButton*>(QStringLiteral("dim.value"));
        ASSERT_NE(button, nullptr);
        // Set before the button is pressed, because the modal text dialog has to be answered while
        // that click is still being handled.
        onDialog([](QDialog& text) {
            auto* value = text.findChild<QLineEdit*>(QStringLiteral("value"));
            ASSERT_NE(value, nullptr);
            value->setFocus();
            value->selectAll();
            QTest::keyClick(value, Qt::Key_Backspace);
            QTest::keyClicks(value, QStringLiteral("R12"));
            auto* buttons = text.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        auto* box = sheet.findChild<QCheckBox*>(QStringLiteral("dim.value.apply"));
        ASSERT_NE(box, nullptr);
        // Read before OK, while the sheet is still open; the text dialog has handed back R12 by
        // now.
        valueBoxOn = box->isChecked();
        auto* buttons = sheet.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    DcPoint at{};
    window->ViewWidget().View().DrawingToDevice({53, 25}, at);
    QWidget* viewport = window->ViewWidget().viewport();
    const QPoint point(at.x, at.y);
    QTest::mouseMove(viewport, point);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::qWait(0);
    ASSERT_EQ(document.selection.indices.size(), 1u) << "the first click selects";
    // The steps of the bench's DoubleClick are written out here, which leaves room to check the
    // running operation between the two clicks.
    QTest::qWait(50);
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t(CMD_SELECT_DIMENSIONS));
    const QPointF global = viewport->mapToGlobal(QPointF(point));
    // sendEvent delivers before it returns, so the event can live on the stack.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(point), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    QTest::qWait(0);

    EXPECT_EQ(tabs, (QStringList{QStringLiteral("寸法要素"), QStringLiteral("色と線形")}));
    EXPECT_TRUE(valueBoxOn) << "the value text given turns the box on";
    const auto* after = dynamic_cast<const CKRVDimr*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_strText, u"R12");
    // One record in total: accepting the value text dialog leaves none of its own.
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t(ID_EDIT_PROPERTY));
}
