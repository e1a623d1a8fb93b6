// What the text dialogs' faces share: a notice of a field that takes the
// values and tells the model without showing them again (the caret stays
// where the user typed).
#pragma once

#include <string>

#include <QDialog>

#include "dialogs/model/jx_dialog.h"
#include "dialogs/qt_field_exchange.h"

// Takes the values and, when they pass, hands the model the notice `name`.
inline void NotifyFaceField(QDialog& dialog, CjxDialog& model, const std::string& name)
{
    QtFieldExchange take(ExchangeMode::Save, dialog);
    if (model.UpdateData(take))
        (void)model.OnButton(name);
}
