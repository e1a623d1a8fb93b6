// What the offscreen tests of the dialogs' faces share.
//
//   TypeInto  a field's text replaced as the user types it
//   ButtonOf  the button of a role in the face's button box
#pragma once

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"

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
