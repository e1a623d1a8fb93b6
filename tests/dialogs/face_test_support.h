// What the offscreen tests of the dialogs' faces share.
//
//   DialogFaceTest  the Qt dialog host over a parent widget, the
//                   application made before any widget
//   TypeInto        a field's text replaced as the user types it
//   ButtonOf        the button of a role in the face's button box
//   PressOk         the accepting button clicked
//   WhenShown       what the user does once the modal dialog shows
//   FieldText       the text a field shows
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/qt_dialog_host.h"
#include "tests/support/qt_application.h"

class DialogFaceTest : public testing::Test {
protected:
    QApplication& application = TestApplication(); // before any widget
    QWidget parent;
    QtDialogHost host{&parent};
};

inline void TypeInto(QWidget& dialog, const char* field, const QString& keys)
{
    auto* edit = dialog.findChild<JxLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
}

// Null when the face has no button box or no button of the role.
inline QAbstractButton* ButtonOf(QWidget& dialog, QDialogButtonBox::ButtonRole role)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box)
        return nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role)
            return button;
    return nullptr;
}

inline void PressOk(QWidget& dialog)
{
    QAbstractButton* ok = ButtonOf(dialog, QDialogButtonBox::AcceptRole);
    ASSERT_NE(ok, nullptr) << "no accepting button";
    ok->click();
}

// Runs `act` on the modal dialog as soon as the event loop shows it.
template <class Act>
void WhenShown(Act act)
{
    QTimer::singleShot(0, [act] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// The text of the face's field; "<none>" when it has no such field.
inline QString FieldText(QWidget& dialog, const char* field)
{
    auto* edit = dialog.findChild<JxLineEdit*>(QString::fromLatin1(field));
    return edit ? edit->text() : QStringLiteral("<none>");
}
