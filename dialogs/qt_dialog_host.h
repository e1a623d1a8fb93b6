// The program's dialog host: each model shown through its Qt face.
#pragma once

#include "dialogs/model/dialog_host.h"

class QWidget;

class QtDialogHost : public DialogHost {
public:
    // The faces open over `parent` (may be null).
    explicit QtDialogHost(QWidget* parent) : parent_(parent) {}

    int Show(CjxDialog& dialog) override;

private:
    QWidget* parent_;
};
