// The program's own dialogs opened through the real main frame, offscreen:
// where they open, what their labels lead to, and Enter.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "dialogs/model/dialog_host.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "entities/text.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/startup_settings.h"
#include "resources/command_ids.h"
#include "tests/app/conv_text_frame_fixture.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class DialogFacesFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ProgramFrameFixture::SetUp();
        faces = std::make_unique<QtDialogHost>(mainFrame.get());
        previousHost = installDialogHost(faces.get());
        mainFrame->move(40, 30);
        mainFrame->resize(700, 520);
        QTest::qWait(0);
    }
    void TearDown() override
    {
        installDialogHost(previousHost);
        ProgramFrameFixture::TearDown();
    }

    // A 100 × 50 mm vector drawing in its window.
    void openDrawing()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        doc->Operations().StartOperation(CMD_SELECT);
        ASSERT_NE(mainFrame->AddDocumentWindow(std::move(doc)), nullptr);
        QTest::qWait(0);
    }

    // Runs the menu item of `command`; `act` answers the dialog it opens.
    void run(uint32_t command, std::function<void(QDialog&)> act)
    {
        bool answered = false;
        onDialog([&answered, act](QDialog& dialog) {
            answered = true;
            act(dialog);
        });
        QAction* item = ShownMenuItem(command);
        ASSERT_TRUE(item && item->isEnabled());
        item->trigger();
        QTest::qWait(0);
        ASSERT_TRUE(answered);
    }

    static void cancel(QDialog& dialog)
    {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    }

    std::unique_ptr<QtDialogHost> faces;
    DialogHost* previousHost = nullptr;
};

// The frame of a dialog as the user sees it: where it opened.
QRect shownFrame(const QDialog& dialog)
{
    return dialog.frameGeometry();
}

// The parallel lines' dialog opens centred on the main window before any
// dialog was closed, then where the user left the last one; a place off
// the screen brings it back whole onto the screen.
TEST_F(DialogFacesFrameTest, DialogsOpenCentredThenWhereLeftAndWhole)
{
    ASSERT_NO_FATAL_FAILURE(openDrawing());
    const QRect screen = mainFrame->screen()->availableGeometry();
    QRect first, second, third;
    ASSERT_NO_FATAL_FAILURE(run(ID_INPUT_PALINE, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("平行線"));
        first = shownFrame(dialog);
        dialog.move(90, 120);
        cancel(dialog);
    }));
    const QPoint centre = mainFrame->frameGeometry().center();
    EXPECT_LE((first.center() - centre).manhattanLength(), 2)
        << first.x() << "," << first.y() << " " << first.width() << "x" << first.height();
    EXPECT_TRUE(screen.contains(first));

    ASSERT_NO_FATAL_FAILURE(run(ID_INPUT_PALINE, [&](QDialog& dialog) {
        second = shownFrame(dialog);
        cancel(dialog);
    }));
    EXPECT_EQ(second.topLeft(), QPoint(90, 120));

    const CkProfileTmOption store(settingsFolder() / kOptionIniName);
    ASSERT_TRUE(store.WriteDialogPos(screen.right() + 400, -300));
    ASSERT_NO_FATAL_FAILURE(run(ID_INPUT_PALINE, [&](QDialog& dialog) {
        third = shownFrame(dialog);
        cancel(dialog);
    }));
    EXPECT_TRUE(screen.contains(third)) << third.x() << "," << third.y();
}

// A stored place anywhere in the integers, as a hand-edited settings file
// may give: the dialog opens whole on the screen.
TEST_F(DialogFacesFrameTest, AStoredPlaceFarOffOpensOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(openDrawing());
    const QRect screen = mainFrame->screen()->availableGeometry();
    const CkProfileTmOption store(settingsFolder() / kOptionIniName);
    const struct {
        int32_t x, y;
    } places[] = {{INT_MAX, INT_MAX},     {INT_MAX - 1, 40}, {40, INT_MAX - 200},
                  {INT_MIN + 1, 40},      {40, INT_MIN + 1}, {INT_MIN + 1, INT_MAX},
                  {INT_MAX, INT_MIN + 1}, {-100000, 100000}};
    for (const auto& place : places) {
        ASSERT_TRUE(store.WriteDialogPos(place.x, place.y));
        QRect shown;
        ASSERT_NO_FATAL_FAILURE(run(ID_INPUT_PALINE, [&](QDialog& dialog) {
            shown = shownFrame(dialog);
            cancel(dialog);
        }));
        EXPECT_TRUE(screen.contains(shown))
            << place.x << "," << place.y << ": " << shown.x() << "," << shown.y() << " "
            << shown.width() << "x" << shown.height();
    }
}

// The file dialog of the DXF append, with its preview and reading options
// beside the files, opens with its top left (the title bar) on the screen,
// and whole on it where it fits.
TEST_F(DialogFacesFrameTest, FileDialogOpensOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(openDrawing());
    const QRect screen = mainFrame->screen()->availableGeometry();
    QRect shown;
    ASSERT_NO_FATAL_FAILURE(run(ID_INPUT_DXF, [&](QDialog& dialog) {
        QTest::qWait(20);
        shown = shownFrame(dialog);
        dialog.reject();
    }));
    EXPECT_TRUE(screen.contains(shown.topLeft())) << shown.x() << "," << shown.y();
    if (shown.width() <= screen.width() && shown.height() <= screen.height())
        EXPECT_TRUE(screen.contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

// The file dialogs open centred on the main window, and stay so once the
// folder is read and they widen to show every column of the list.
TEST_F(DialogFacesFrameTest, FileDialogsOpenCentredOnTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(openDrawing());
    const QRect screen = mainFrame->screen()->availableGeometry();
    const struct {
        uint32_t command;
        const char* name;
    } dialogs[] = {
        {ID_FILE_OPEN, "open"}, {ID_FILE_SAVE_AS, "save as"}, {ID_INPUT_DXF, "DXF append"}};
    for (const auto& d : dialogs) {
        QRect opened, read;
        ASSERT_NO_FATAL_FAILURE(run(d.command, [&](QDialog& dialog) {
            opened = shownFrame(dialog);
            // Until the list has read its folder and the widening has run.
            QTest::qWait(300);
            read = shownFrame(dialog);
            dialog.reject();
        })) << d.name;
        // Centred on the main window, moved only as far as keeps it whole
        // on the screen, its top left first.
        const QPoint centre = mainFrame->frameGeometry().center();
        const auto centred = [&](int middle, int size, int low, int high) {
            return std::max(low, std::min(middle - size / 2, high + 1 - size));
        };
        for (const QRect& shown : {opened, read}) {
            EXPECT_LE(std::abs(shown.left() -
                               centred(centre.x(), shown.width(), screen.left(), screen.right())),
                      2)
                << d.name << ": " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                << shown.height();
            EXPECT_LE(std::abs(shown.top() -
                               centred(centre.y(), shown.height(), screen.top(), screen.bottom())),
                      2)
                << d.name;
        }
    }
}

// The cloud's dialog: each label with an access key shows it, and Alt with
// the key puts the focus in the label's field.
TEST_F(DialogFacesFrameTest, CloudLabelsLeadToTheirFields)
{
    ASSERT_NO_FATAL_FAILURE(openDrawing());
    int labelled = 0;
    ASSERT_NO_FATAL_FAILURE(run(ID_INPUT_CLOUD, [&](QDialog& dialog) {
        QTest::qWait(20); // what the frame had queued has run
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            const qsizetype mark = label->text().indexOf(u'&');
            if (mark < 0 || mark + 1 >= label->text().size())
                continue;
            ++labelled;
            ASSERT_NE(label->buddy(), nullptr) << label->text().toStdString();
            const QChar key = label->text()[mark + 1].toUpper();
            QTest::keyClick(&dialog, Qt::Key(key.unicode()), Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << label->text().toStdString();
        }
        cancel(dialog);
    }));
    EXPECT_GE(labelled, 2); // the pitch and the longest arc
}

// "文字列" on a selected line of raster text with the program's own
// dialogs: Enter in each character's field confirms it, as does Enter in
// the string's dialog; one key per character.
TEST_F(ConvTextFrameTest, EnterConfirmsEachCharacterInTheRealDialogs)
{
    constexpr int32_t kPixels = 32;
    ASSERT_NO_FATAL_FAILURE(trainAlphabet(kPixels));
    QtDialogHost faces(mainFrame.get());
    DialogHost* const previous = installDialogHost(&faces);
    DocumentWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSheet(kPixels, window));
    CFsDoc& document = window->Document();
    ASSERT_EQ(document.Layer(0).SelectWholeImage(0, 1), 1);
    document.Layer(0).UpdateSelectionFlag();

    int characters = 0, strings = 0, stuck = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        QWidget* focus = QApplication::focusWidget();
        const bool character = dialog->windowTitle() == QStringLiteral("文字単位認識");
        const char* field = character ? "character" : "text";
        if (!focus || focus->objectName() != QString::fromLatin1(field)) {
            focus = dialog->findChild<QWidget*>(QString::fromLatin1(field));
            focus->setFocus();
        }
        (character ? characters : strings) += 1;
        QTest::keyClick(focus, Qt::Key_Return);
        if (dialog->isVisible()) {
            // Enter left it open: end it so that the test goes on.
            ++stuck;
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }
    });
    answer.start(5);
    QAction* item = ShownMenuItem(ID_MODIFY_VEC_TEXT);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    answer.stop();
    installDialogHost(previous);

    EXPECT_EQ(stuck, 0) << "Enter left a dialog open";
    EXPECT_EQ(strings, 1);
    EXPECT_GE(characters, 5);
    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 1);
    ASSERT_EQ(root.At(0)->GetType(), kTypeText);
    std::u16string text = static_cast<const CKRVText*>(root.At(0))->text;
    text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
    EXPECT_EQ(text, u"NO305");
}

} // namespace
