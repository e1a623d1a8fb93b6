// The toolbar customise dialog: the frame's toolbars (the eleven and the
// user's) to show or hide, the fixed position, the icon size and the
// toolbars to reset, over ToolbarCustomize
// (dialogs/model/toolbar_customize.h); OK applies those through the
// manager, Cancel drops them. While it is open the toolbars are in the
// customization mode (toolbar_customize_mode.h): buttons are dragged
// between them, and from its command list onto them; what is dragged, and
// the user toolbars made or deleted here, stay whichever way it closes.
//
//   CToolbarCustomizeDlg   the dialog, modeless; controls named "toolbars",
//                          "fixedPosition", "iconSize", "resetOne",
//                          "resetAll", "commands", "toolbarName",
//                          "newToolbar", "deleteToolbar"
//   CButtonAppearanceDlg   one button's look (image, text, both), its image
//                          (the command's own or a user image) and text;
//                          controls "imageOnly", "textOnly",
//                          "imageAndText", "images", "text"
//   ApplyToolbarCustomize  resets, shown states (the frame's pane toggle),
//                          fixed position, icon size
//   OpenToolbarCustomize   opens it on the manager's frame
//   OpenButtonAppearance   opens the look of button `index` of toolbar `id`
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QDialog>

#include "dialogs/model/toolbar_buttons.h"
#include "dialogs/model/toolbar_customize.h"

class CkExToolBarManager;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CToolbarCustomizeDlg : public QDialog {
public:
    CToolbarCustomizeDlg(CkExToolBarManager& manager, QWidget* parent);
    ~CToolbarCustomizeDlg() override;

    const ToolbarCustomize& Model() const { return model_; }
    QListWidget& Toolbars() const { return *list_; }
    QCheckBox& FixedPosition() const { return *fixed_; }
    QComboBox& IconSize() const { return *iconSize_; }
    QPushButton& ResetOne() const { return *resetOne_; }
    QPushButton& ResetAll() const { return *resetAll_; }
    QDialogButtonBox& Buttons() const { return *buttons_; }
    // The customization list: every command with an image, then the groups.
    QListWidget& Commands() const { return *commands_; }
    const std::vector<CustomizeListEntry>& CommandEntries() const { return entries_; }
    QLineEdit& ToolbarName() const { return *name_; }
    QPushButton& NewToolbar() const { return *newToolbar_; }
    QPushButton& DeleteToolbar() const { return *deleteToolbar_; }

    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addToolbarItem(const ToolbarCustomizeEntry& entry);
    void newToolbar();
    void deleteToolbar();

    CkExToolBarManager& manager_;
    ToolbarCustomize model_;
    QListWidget* list_;
    QCheckBox* fixed_;
    QComboBox* iconSize_;
    QPushButton* resetOne_;
    QPushButton* resetAll_;
    QDialogButtonBox* buttons_;
    std::vector<CustomizeListEntry> entries_;
    QListWidget* commands_;
    QLineEdit* name_;
    QPushButton* newToolbar_;
    QPushButton* deleteToolbar_;
};

class CButtonAppearanceDlg : public QDialog {
public:
    // `removeOnCancel`: the button was just dropped and goes again when
    // the dialog is cancelled.
    CButtonAppearanceDlg(CkExToolBarManager& manager, uint32_t id, size_t index,
                         const ToolbarButton& button, bool removeOnCancel, QWidget* parent);

    QRadioButton& ImageOnly() const { return *image_; }
    QRadioButton& TextOnly() const { return *text_; }
    QRadioButton& ImageAndText() const { return *both_; }
    // Row 0: the command's own image; row i: user image i - 1.
    QListWidget& Images() const { return *images_; }
    QLineEdit& Text() const { return *textEdit_; }
    QDialogButtonBox& Buttons() const { return *buttons_; }

    void accept() override;
    void reject() override;

private:
    CkExToolBarManager& manager_;
    uint32_t id_;
    size_t index_;
    ToolbarButton button_;
    bool removeOnCancel_;
    QRadioButton* image_;
    QRadioButton* text_;
    QRadioButton* both_;
    QListWidget* images_;
    QLineEdit* textEdit_;
    QDialogButtonBox* buttons_;
};

void ApplyToolbarCustomize(CkExToolBarManager& manager, const ToolbarCustomizeApply& apply);
CToolbarCustomizeDlg* OpenToolbarCustomize(CkExToolBarManager& manager);
// Null when toolbar `id` has no such button.
CButtonAppearanceDlg* OpenButtonAppearance(CkExToolBarManager& manager, uint32_t id, size_t index,
                                           bool removeOnCancel = false);
