// The toolbar customise dialog through the real CMainFrame, offscreen:
// opened from a toolbar's context menu, OK applies the shown states, the
// fixed position, the icon size and the resets, and what is stored is
// there again in a new frame; Cancel changes nothing.
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/frame/tm_toolbar_mgr.h"
#include "app/frame/toolbar_customize_dlg.h"
#include "tests/app/frame/toolbar_frame_fixture.h"

namespace {

// Each test drives the dialog as a user would: openFromMenu() sends a context-menu event to a
// toolbar, triggers the customise entry and hands back the dialog, whose widgets are then set and
// whose OK or Cancel is clicked. The outcome is read from the frame's toolbars, not from the
// dialog that was closed. restart() closes the frame and builds another from the same paths, which
// shows what was stored. The fixed position is kept outside the frame, so restart() has to clear
// it in between. Toolbars are matched by id throughout, never by their place in a list.
QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The toolbars a new frame is expected to start with; the checks look each one up, so the order
// here does not matter.
constexpr uint32_t kDefaultIds[] = {140, 141, 142, 143, 144, 145, 148, 149, 150, 146, 147};

class ToolbarCustomizeDlgTest : public ToolbarFrameFixture {
protected:
    void SetUp() override
    {
        ToolbarFrameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    }

    // Opens the dialog by the context menu of toolbar `id`.
    CToolbarCustomizeDlg* openFromMenu(uint32_t id)
    {
        CkExMFCToolBar& tb = bar(id);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                tb.mapToGlobal(QPoint(2, 2)));
        // Delivered directly, so the handler has run on return, but the loop below still allows
        // the popup up to 100 × 10 ms, about a second, to appear.
        QApplication::sendEvent(&tb, &event);
        QMenu* menu = nullptr;
        for (int i = 0; i < 100 && !menu; ++i) {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                QTest::qWait(10);
        }
        if (!menu)
            return nullptr;
        // Found by its text, so the entry may stand anywhere in the menu; if it is missing,
        // nothing is triggered.
        QAction* customize = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == q(u"カスタマイズ..."))
                customize = a;
        if (customize)
            customize->trigger();
        // Left open, this menu could be the active popup that the next call picks up.
        menu->close();
        // Relies on a closed dialog being destroyed: one still among the frame's children could be
        // found in place of the new one. Null if no dialog came up.
        return mainFrame->findChild<CToolbarCustomizeDlg*>();
    }

    // Each row carries its toolbar's id as user data, so a toolbar is found wherever its row
    // stands; null if it has no row.
    static QListWidgetItem* itemOf(CToolbarCustomizeDlg& dialog, uint32_t id)
    {
        for (int row = 0; row < dialog.Toolbars().count(); ++row)
            if (dialog.Toolbars().item(row)->data(Qt::UserRole).toUInt() == id)
                return dialog.Toolbars().item(row);
        return nullptr;
    }

    void restart()
    {
        mainFrame->close(); // writes the settings
        releaseFrame();
        SetToolbarFixPos(0); // the new frame reads it back
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
        QTest::qWait(0);
    }
};

TEST_F(ToolbarCustomizeDlgTest, OkHidesAndFixesAndTheNextFrameKeepsBoth)
{
    CToolbarCustomizeDlg* dialog = openFromMenu(141);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The eleven toolbars by their titles, all shown.
    ASSERT_EQ(dialog->Toolbars().count(), 11);
    for (const uint32_t id : kDefaultIds) {
        QListWidgetItem* item = itemOf(*dialog, id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->text(), bar(id).windowTitle()) << id;
        EXPECT_EQ(item->checkState(), Qt::Checked) << id;
    }
    EXPECT_EQ(itemOf(*dialog, 146)->text(), q(u"計測ツールバー"));
    EXPECT_FALSE(dialog->FixedPosition().isChecked());

    itemOf(*dialog, 146)->setCheckState(Qt::Unchecked);
    dialog->FixedPosition().setChecked(true);
    dialog->Buttons().button(QDialogButtonBox::Ok)->click();
    QTest::qWait(0);
    EXPECT_EQ(mainFrame->findChild<CToolbarCustomizeDlg*>(), nullptr); // closed and gone
    EXPECT_TRUE(bar(146).isHidden());
    for (const uint32_t id : kDefaultIds) {
        // isHidden() tells an explicit hide, whatever the state of the parent window: true for 146
        // and false for the other ten.
        EXPECT_EQ(bar(id).isHidden(), id == 146) << id;
        EXPECT_FALSE(bar(id).isMovable()) << id;
    }

    ASSERT_NO_FATAL_FAILURE(restart());
    // restart() set it to 0, so the 1 can only come from the stored settings.
    EXPECT_EQ(ToolbarFixPos(), 1);
    for (const uint32_t id : kDefaultIds) {
        EXPECT_EQ(bar(id).isHidden(), id == 146) << id;
        EXPECT_FALSE(bar(id).isMovable()) << id;
    }
    // The dialog opens with what the frame shows.
    CToolbarCustomizeDlg* again = openFromMenu(140);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(itemOf(*again, 146)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(again->FixedPosition().isChecked());
    again->reject();
}

TEST_F(ToolbarCustomizeDlgTest, IconSizesAndResetsApplyOnOk)
{
    // The entry in the dialog's size combo, the icon size it gives, and the least size of a button
    // holding such an icon.
    struct Size {
        int index;
        QSize image, button;
    };
    // The icon sizes: large 24/34, extra large 48/69, small 16/23 × 22.
    // Large last: the reset below keeps that size.
    for (const Size& s :
         {Size{2, {48, 48}, {69, 69}}, Size{0, {16, 16}, {23, 22}}, Size{1, {24, 24}, {34, 34}}}) {
        SCOPED_TRACE(s.index);
        CToolbarCustomizeDlg* dialog = openFromMenu(141);
        ASSERT_NE(dialog, nullptr);
        dialog->IconSize().setCurrentIndex(s.index);
        dialog->Buttons().button(QDialogButtonBox::Ok)->click();
        QTest::qWait(0);
        for (const uint32_t id : kDefaultIds)
            EXPECT_EQ(bar(id).iconSize(), s.image) << id;
        QWidget* zoom = bar(141).widgetForAction(bar(141).CommandAction(ID_ZOOM_ALL));
        ASSERT_NE(zoom, nullptr);
        EXPECT_EQ(zoom->minimumSize(), s.button);
    }

    // Reset the selected toolbar: its buttons come back, in the size shown.
    const qsizetype viewCount = bar(141).actions().size();
    const qsizetype drawCount = bar(150).actions().size();
    // One button is taken from each of two toolbars, so that a reset of 141 alone can be told from
    // a reset of all.
    bar(141).removeAction(bar(141).actions()[0]);
    bar(150).removeAction(bar(150).actions()[0]);
    CToolbarCustomizeDlg* dialog = openFromMenu(141);
    ASSERT_NE(dialog, nullptr);
    dialog->Toolbars().setCurrentItem(itemOf(*dialog, 141));
    dialog->ResetOne().click();
    dialog->Buttons().button(QDialogButtonBox::Ok)->click();
    QTest::qWait(0);
    ASSERT_EQ(bar(141).actions().size(), viewCount);
    EXPECT_EQ(bar(141).actions()[0]->data().toUInt(), uint32_t(ID_ZOOM_ALL));
    EXPECT_EQ(bar(150).actions().size(), drawCount - 1); // not selected: left alone
    QWidget* zoom = bar(141).widgetForAction(bar(141).CommandAction(ID_ZOOM_ALL));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->minimumSize(), QSize(34, 34));

    // Reset all.
    dialog = openFromMenu(150);
    ASSERT_NE(dialog, nullptr);
    dialog->ResetAll().click();
    dialog->Buttons().button(QDialogButtonBox::Ok)->click();
    QTest::qWait(0);
    EXPECT_EQ(bar(150).actions().size(), drawCount);
}

TEST_F(ToolbarCustomizeDlgTest, CancelChangesNothing)
{
    const qsizetype viewCount = bar(141).actions().size();
    // Gives ResetAll something to restore: the count still one short at the end shows that Cancel
    // dropped the reset.
    bar(141).removeAction(bar(141).actions()[0]);
    CToolbarCustomizeDlg* dialog = openFromMenu(141);
    ASSERT_NE(dialog, nullptr);
    itemOf(*dialog, 146)->setCheckState(Qt::Unchecked);
    dialog->FixedPosition().setChecked(true);
    dialog->IconSize().setCurrentIndex(2);
    dialog->ResetAll().click();
    dialog->Buttons().button(QDialogButtonBox::Cancel)->click();
    QTest::qWait(0);
    EXPECT_EQ(mainFrame->findChild<CToolbarCustomizeDlg*>(), nullptr);
    EXPECT_FALSE(bar(146).isHidden());
    EXPECT_EQ(ToolbarFixPos(), 0);
    for (const uint32_t id : kDefaultIds) {
        EXPECT_TRUE(bar(id).isMovable()) << id;
        // The size the frame started with; index 2, chosen above, would have made it 48 × 48.
        EXPECT_EQ(bar(id).iconSize(), QSize(16, 16)) << id;
    }
    EXPECT_EQ(bar(141).actions().size(), viewCount - 1);
}

} // namespace
