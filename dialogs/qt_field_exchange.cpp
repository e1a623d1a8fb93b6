/*
 * Moves values between a dialog's model and the widgets of its face, and runs the face modally.
 * UpdateData is handed a QtFieldExchange, which looks each widget up by object name on every call
 * and keeps only the dialog. A run loads the fields before the dialog shows; OK saves them before
 * the model is asked, and the dialog's own buttons do so where the model wants it. The dialog's
 * result code then tells OK, Cancel and own buttons apart.
 */
#include "dialogs/qt_field_exchange.h"

#include <memory>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "app/controls/qt_jx_edit.h"

namespace {

QString toQString(std::u16string_view text)
{
    // The length is passed because a view need not end in a zero.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

double number(const FieldValue& value)
{
    const double* n = std::get_if<double>(&value);
    return n ? *n : 0;
}

std::u16string text(const FieldValue& value)
{
    const std::u16string* t = std::get_if<std::u16string>(&value);
    return t ? *t : std::u16string();
}

} // namespace

CjxEdit* QtFieldExchange::Edit(std::string_view field)
{
    return FindJxEditModel(dialog_, field);
}

std::optional<FieldValue> QtFieldExchange::Read(std::string_view field)
{
    const QString name = QString::fromLatin1(field.data(), qsizetype(field.size()));
    // A button group is no QWidget, so the widget search below would miss it. With no button
    // checked the id is -1.
    if (auto* group = dialog_.findChild<QButtonGroup*>(name))
        return double(group->checkedId());
    QWidget* widget = dialog_.findChild<QWidget*>(name);
    if (!widget)
        return std::nullopt;
    if (auto* real = qobject_cast<QDoubleSpinBox*>(widget))
        return real->value();
    if (auto* whole = qobject_cast<QSpinBox*>(widget))
        return double(whole->value());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->isChecked() ? 1.0 : 0.0;
    if (auto* font = qobject_cast<QFontComboBox*>(widget))
        return font->currentFont().family().toStdU16String();
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text().toStdU16String();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return edit->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toStdU16String();
    return std::nullopt;
}

bool QtFieldExchange::Modified(std::string_view field)
{
    if (const CjxEdit* edit = Edit(field))
        return edit->Modified();
    const QString name = QString::fromLatin1(field.data(), qsizetype(field.size()));
    // Qt's setText clears the modified mark, so a line just written reads as unmodified until it
    // is edited. Other widgets, spin boxes among them, report false.
    if (auto* line = dialog_.findChild<QLineEdit*>(name))
        return line->isModified();
    return false;
}

void QtFieldExchange::Write(std::string_view field, const FieldValue& value)
{
    if (CjxEdit* edit = Edit(field)) {
        edit->SetText(text(value));
        return;
    }
    const QString name = QString::fromLatin1(field.data(), qsizetype(field.size()));
    if (auto* group = dialog_.findChild<QButtonGroup*>(name)) {
        // The number is cut to a whole id. An id without a button, such as the -1 read from an
        // unchecked group, leaves the group as it is.
        if (QAbstractButton* button = group->button(int(number(value))))
            button->setChecked(true);
        return;
    }
    QWidget* widget = dialog_.findChild<QWidget*>(name);
    if (!widget)
        return;
    if (auto* real = qobject_cast<QDoubleSpinBox*>(widget))
        real->setValue(number(value));
    else if (auto* whole = qobject_cast<QSpinBox*>(widget))
        whole->setValue(int(number(value)));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setChecked(number(value) != 0);
    else if (auto* font = qobject_cast<QFontComboBox*>(widget))
        font->setCurrentFont(QFont(toQString(text(value))));
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(toQString(text(value)));
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        edit->setPlainText(
            toQString(text(value)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The handlers refer to `model` and stay connected until the dialog goes. The model must therefore
// outlive the dialog's use, and a second run on the same dialog would connect them twice.
int RunFaceModalCode(QDialog& dialog, QDialogButtonBox& buttons, CjxDialog& model)
{
    QtFieldExchange load(ExchangeMode::Load, dialog);
    (void)model.UpdateData(load);
    QObject::connect(&buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, &model] {
        QtFieldExchange save(ExchangeMode::Save, dialog);
        // OnOK is asked only once the fields have passed; when neither branch applies, the dialog
        // stays open.
        if (model.UpdateData(save) && model.OnOK())
            dialog.accept();
        else if (model.cancelledOnOK)
            dialog.reject();
    });
    QObject::connect(&buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const int code = dialog.exec();
    // Escape lands here too. An own button's code of 0 would as well, and a 1 would pass for OK
    // below, so those codes must avoid both.
    if (code == QDialog::Rejected) {
        // A model that cancelled itself during OK also ended through reject and is not told a
        // second time.
        if (!model.cancelledOnOK)
            model.OnCancel();
        return kIdCancel;
    }
    return code == QDialog::Accepted ? kIdOk : code;
}

bool RunFaceModal(QDialog& dialog, QDialogButtonBox& buttons, CjxDialog& model)
{
    return RunFaceModalCode(dialog, buttons, model) == kIdOk;
}

void ConnectFaceButton(QDialog& dialog, QAbstractButton& button, CjxDialog& model, std::string name)
{
    QObject::connect(&button, &QAbstractButton::clicked, &dialog,
                     [&dialog, &model, name = std::move(name)] {
                         // A refused save returns before OnButton, so the model never acts on
                         // fields it rejected.
                         if (model.ButtonTakesFields(name)) {
                             QtFieldExchange take(ExchangeMode::Save, dialog);
                             if (!model.UpdateData(take))
                                 return;
                         }
                         const int code = model.OnButton(name);
                         if (code != CjxDialog::kKeepOpen) {
                             dialog.done(code);
                             return;
                         }
                         // OnButton may have changed the model's values, so the fields are shown
                         // afresh.
                         QtFieldExchange again(ExchangeMode::Load, dialog);
                         (void)model.UpdateData(again);
                     });
}

FieldExchangeMaker FaceFieldExchange(QDialog& dialog)
{
    return [&dialog](ExchangeMode mode) { return std::make_unique<QtFieldExchange>(mode, dialog); };
}
