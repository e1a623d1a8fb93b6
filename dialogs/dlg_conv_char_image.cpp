/*
 * Shows the picture of one character beside fields for the character, its angle and its
 * confidence, and returns a code instead of a bool because there are three ways out. Field names
 * are shared by the edits and the model.
 */
#include "dialogs/dlg_conv_char_image.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/dialog_picture_face.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_conv_char_image.h"
#include "dialogs/qt_field_exchange.h"

int RunConvCharImageFace(QWidget* parent, CDlgConvCharImage& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("文字単位認識"));
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(NewPictureFrame(&dialog, FacePicture(model.picture), 210, 210, "picture"), 0, 0,
                    4, 1);
    // Adds one line of the form. The same name identifies the edit and asks the model whether it
    // is enabled; an empty unit leaves the fourth column free.
    const auto row = [&](int r, const QString& label, const char* name, const QString& unit) {
        auto* edit = new JxLineEdit(QString::fromLatin1(name), &dialog);
        auto* caption = new QLabel(label, &dialog);
        caption->setBuddy(edit);
        grid->addWidget(caption, r, 1);
        grid->addWidget(edit, r, 2);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, &dialog), r, 3);
        edit->setEnabled(model.FieldEnabled(name));
        return edit;
    };
    QLineEdit* character = row(0, QStringLiteral("文字(&S):"), "character", {});
    row(1, QStringLiteral("角度(&A):"), "angle", QStringLiteral("Deg"));
    row(2, QStringLiteral("信用度(&N):"), "confidence", QStringLiteral("%"));
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    // The action role does not close the dialog by itself; ConnectFaceButton ties the click to the
    // model under "ignore".
    QPushButton* ignore =
        buttons->addButton(QStringLiteral("無視(&Q)"), QDialogButtonBox::ActionRole);
    ignore->setObjectName(QStringLiteral("ignore"));
    ConnectFaceButton(dialog, *ignore, model, "ignore");
    grid->addWidget(buttons, 4, 0, 1, 4);
    character->setFocus();
    return RunFaceModalCode(dialog, *buttons, model);
}
