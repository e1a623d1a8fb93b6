// The option dialogs opened from the real main frame's Options menu,
// offscreen through the Qt faces, at the default font: every label, box
// and button gets the room its text needs, and none is cut.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "dialogs/qt_dialog_host.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class DialogTextsFrameTest : public ProgramFrameFixture {};

TEST_F(DialogTextsFrameTest, OptionDialogsShowTheirTextsInFull)
{
    QtDialogHost host(mainFrame.get());
    const DialogHostScope scope(host);
    const uint32_t commands[] = {ID_OPTION_COLOR,     ID_OPTION_PARAMETER, ID_OPTION_LTYPE,
                                 ID_OPTION_DIMN,      ID_OPTION_ANNDIM,    ID_OPTION_DEFDIM,
                                 ID_OPTION_HATCH,     ID_OPTION_CONVERT,   ID_OPTION_CONVTEXT,
                                 ID_OPTION_FIXEDTEXT, ID_OPTION_PMODESET};
    for (uint32_t command : commands) {
        SCOPED_TRACE(command);
        QAction* item = ShownMenuItem(command);
        ASSERT_NE(item, nullptr);
        int seen = 0;
        QTimer::singleShot(0, [&seen] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                if (!w->isVisible() ||
                    !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
                    continue;
                if (auto* label = qobject_cast<QLabel*>(w); label && label->text().isEmpty())
                    continue; // a picture or a colour sample
                ++seen;
                const QString text = qobject_cast<QLabel*>(w)
                                         ? qobject_cast<QLabel*>(w)->text()
                                         : qobject_cast<QAbstractButton*>(w)->text();
                EXPECT_GE(w->width(), w->sizeHint().width())
                    << w->objectName().toStdString() << " " << text.toStdString();
            }
            dialog->close();
        });
        item->trigger();
        QTest::qWait(0);
        EXPECT_GT(seen, 2);
    }
}

} // namespace
