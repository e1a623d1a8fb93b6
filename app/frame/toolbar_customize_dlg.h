// The toolbar customise dialog: the frame's eleven toolbars to show or
// hide, the fixed position, the icon size and the toolbars to reset, over
// ToolbarCustomize (dialogs/model/toolbar_customize.h). OK applies the
// changes to the toolbars through their manager; Cancel changes nothing.
//
//   CToolbarCustomizeDlg   the dialog; controls named "toolbars",
//                          "fixedPosition", "iconSize", "resetOne",
//                          "resetAll"
//   ApplyToolbarCustomize  resets, shown states (the frame's pane toggle),
//                          fixed position, icon size
//   OpenToolbarCustomize   opens it window-modal on the manager's frame
#pragma once

#include <QDialog>

#include "dialogs/model/toolbar_customize.h"

class CkExToolBarManager;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QListWidget;
class QPushButton;

class CToolbarCustomizeDlg : public QDialog {
public:
    CToolbarCustomizeDlg(CkExToolBarManager& manager, QWidget* parent);

    const ToolbarCustomize& Model() const { return model_; }
    QListWidget& Toolbars() const { return *list_; }
    QCheckBox& FixedPosition() const { return *fixed_; }
    QComboBox& IconSize() const { return *iconSize_; }
    QPushButton& ResetOne() const { return *resetOne_; }
    QPushButton& ResetAll() const { return *resetAll_; }
    QDialogButtonBox& Buttons() const { return *buttons_; }

    void accept() override;

private:
    CkExToolBarManager& manager_;
    ToolbarCustomize model_;
    QListWidget* list_;
    QCheckBox* fixed_;
    QComboBox* iconSize_;
    QPushButton* resetOne_;
    QPushButton* resetAll_;
    QDialogButtonBox* buttons_;
};

void ApplyToolbarCustomize(CkExToolBarManager& manager, const ToolbarCustomizeApply& apply);
CToolbarCustomizeDlg* OpenToolbarCustomize(CkExToolBarManager& manager);
