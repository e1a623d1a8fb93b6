#include "dialogs/dlg_jx_edit_ext.h"

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_jx_edit_ext.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Moves `dialog` to (x, y), pulled back so that its right and bottom edges
// stay on the desktop; its size is kept.
void placeOnDesktop(QDialog& dialog, int x, int y)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        dialog.move(x, y);
        return;
    }
    const QRect desktop = screen->geometry();
    dialog.adjustSize();
    const QSize size = dialog.frameGeometry().size();
    x = std::min(x, desktop.right() + 1 - size.width());
    y = std::min(y, desktop.bottom() + 1 - size.height());
    dialog.move(x, y);
}

} // namespace

bool RunJxEditExtFace(QWidget* parent, CDlgJxEditExt& model)
{
    QDialog dialog(parent);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(toQString(model.label), &dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setVisible(!model.label.empty());
    layout->addWidget(label);
    const QString name =
        QString::fromLatin1(CDlgJxEditExt::kField.data(), qsizetype(CDlgJxEditExt::kField.size()));
    auto* edit = new JxTextEdit(name, &dialog);
    label->setBuddy(edit);
    const QFontMetrics metrics(edit->font());
    edit->setMinimumSize(metrics.averageCharWidth() * 48, metrics.lineSpacing() * 5);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    // The inner field's Tab and Enter notices go to this dialog.
    JxDialogRules rules(dialog, model);
    if (model.x >= 0 && model.y >= 0)
        placeOnDesktop(dialog, model.x, model.y);
    // Once the dialog runs and its field holds the text: the caret at the
    // end, as a click into the field's bottom-right corner puts it.
    QPointer<JxTextEdit> field(edit);
    QMetaObject::invokeMethod(
        &dialog,
        [field] {
            if (!field)
                return;
            field->setFocus(Qt::OtherFocusReason);
            field->moveCursor(QTextCursor::End);
        },
        Qt::QueuedConnection);
    return RunFaceModal(dialog, *buttons, model);
}
