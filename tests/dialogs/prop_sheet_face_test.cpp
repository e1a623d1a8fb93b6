// The object panel's face, offscreen: its buttons speak the program's
// texts, and every label, box and button of its pages shows its text in
// full.
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/model/prop_sheet.h"
#include "dialogs/prop_sheet.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_radial.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "tests/dialogs/model/prop_sheet_bench.h"
#include "tests/support/qt_application.h"

namespace {

class PropSheetFaceTest : public PropSheetBench {
protected:
    QApplication& application = TestApplication(); // before any widget

    // Runs the face over the added entities; `look` sees it on each page
    // in turn, then the face is cancelled.
    void Look(const std::function<void(QDialog&, QWidget& page)>& look)
    {
        std::unique_ptr<CDlgPropMain> sheet = Sheet();
        sheet->BuildPages();
        bool looked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("pages"));
            ASSERT_NE(tabs, nullptr);
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QTest::qWait(0);
                SCOPED_TRACE(tabs->tabText(i).toStdString());
                look(*dialog, *tabs->widget(i));
            }
            looked = true;
            dialog->reject();
        });
        EXPECT_FALSE(RunPropSheetFace(nullptr, *sheet));
        EXPECT_TRUE(looked);
    }
};

} // namespace

// The sheet's OK and Cancel show the program's texts, not Qt's English.
TEST_F(PropSheetFaceTest, ButtonsSpeakTheProgramsTexts)
{
    Add(std::make_unique<CKRVLine>());
    Look([](QDialog& dialog, QWidget&) {
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->buttons().size(), 2);
        EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    });
}

// Every label, box and button of every page gets the room its text needs,
// at the default font, for each kind of entity.
TEST_F(PropSheetFaceTest, EveryPageShowsItsTextsInFull)
{
    const std::vector<std::function<void()>> selections = {
        [this] { Add(std::make_unique<CKRVLine>()); },
        [this] { Add(std::make_unique<CKRVCircle>()); },
        [this] { Add(std::make_unique<CKRVArc>()); },
        [this] { Add(std::make_unique<CKRVOval>()); },
        [this] { Add(std::make_unique<CKRVEarc>()); },
        [this] { Add(std::make_unique<CKRVCline>()); },
        [this] { Add(std::make_unique<CKRVText>()); },
        [this] { Add(std::make_unique<CKRVFill>()); },
        [this] { Add(std::make_unique<CKRVPenSketch>()); },
        [this] { Add(std::make_unique<CKRVPolyLine>()); },
        [this] { Add(std::make_unique<CKRVDimr>()); },
    };
    int seen = 0;
    for (const auto& select : selections) {
        Restart();
        select();
        Look([&seen](QDialog&, QWidget& page) {
            for (QWidget* w : page.findChildren<QWidget*>()) {
                if (!w->isVisible() ||
                    !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
                    continue;
                ++seen;
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
                EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
            }
        });
    }
    EXPECT_GT(seen, 30);
}

// The dimension page's two apply boxes have no caption of their own: each
// stands right before the button that names it, and is named after it.
TEST_F(PropSheetFaceTest, DimensionApplyBoxesStandBeforeTheirButtons)
{
    Add(std::make_unique<CKRVDimr>());
    Look([](QDialog&, QWidget& page) {
        if (!page.findChild<QPushButton*>(QStringLiteral("dim.style")))
            return; // the attributes page
        const struct {
            const char* box;
            const char* button;
            const char16_t* name;
        } pairs[] = {{"dim.style.apply", "dim.style", u"スタイル編集"},
                     {"dim.value.apply", "dim.value", u"寸法値編集"}};
        for (const auto& pair : pairs) {
            auto* box = page.findChild<QCheckBox*>(QString::fromLatin1(pair.box));
            auto* button = page.findChild<QPushButton*>(QString::fromLatin1(pair.button));
            ASSERT_NE(box, nullptr) << pair.box;
            ASSERT_NE(button, nullptr) << pair.button;
            EXPECT_EQ(box->accessibleName(), QString::fromStdU16String(pair.name));
            EXPECT_EQ(box->toolTip(), QString::fromStdU16String(pair.name));
            const QRect b = box->geometry();
            const QRect p = button->geometry();
            EXPECT_LT(b.right(), p.left());
            EXPECT_LE(p.left() - b.right(), 16) << "the box stands right before its button";
            EXPECT_TRUE(b.top() < p.bottom() && p.top() < b.bottom()) << "on the button's row";
        }
    });
}
