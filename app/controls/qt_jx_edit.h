// The Qt face of the dialogs' edit fields and the dialog rules around them.
//
//   JxLineEdit      a QLineEdit showing one CjxEdit: typed characters go
//                   through the field's filter, Enter and Tab to the field,
//                   focus changes to its checks; the input method is told
//                   by hints whether the field wants it; the background
//                   shows the field's state (JxStateColour), and mouse
//                   clicks check, uncheck or mark it; once typing pushes
//                   the first character out on the left, a field that
//                   allows it opens its text in the enlarged-entry dialog
//   JxTextEdit      the same for a multi-line field (a QPlainTextEdit):
//                   Enter not taken by the field makes a new line, up to
//                   the field's line cap; the wheel scrolls the text and
//                   stays with the field; lines are broken by LF on the
//                   screen and by CR LF in the field's text
//   JxEditOf        the field a widget shows, or null
//   JxDialogRules   for the life of a face: the dialog owns its edit
//                   fields' notices (with the Enter rule of CDlgBase once
//                   the face has handed it its field exchange), Enter
//                   outside an edit moves the focus on instead of
//                   pressing a button, wheel turns no
//                   control took go to the dialog's OnWheel, and a dialog
//                   with its own font gets it
//   FindJxEdit      the JxLineEdit of a name in a dialog, or null
//   FindJxEditModel the field of a name in a dialog, one line or several
//   PlaceFaceNextToAnchor  moves a face next to its anchor widget before
//                   it is shown (PlaceNextToAnchor)
//
// QtFieldExchange finds the fields by object name, so the DDX_ helpers work
// through the same CjxEdit that the face shows.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QPlainTextEdit>

#include "dialogs/model/dlg_base.h"
#include "dialogs/model/jx_dialog.h"
#include "dialogs/model/jx_edit.h"

class QDialog;
class QWheelEvent;

class JxLineEdit : public QLineEdit, public JxEditFace {
public:
    // `name` is both the object name and the field's name.
    JxLineEdit(const QString& name, QWidget* parent);

    CjxEdit& Model() { return model_; }

    // JxEditFace
    void ShowText(std::u16string_view text) override;
    void Refresh() override;
    void Beep() override;
    void SelectAll() override;
    void SetTextLimit(int32_t length) override;
    bool FirstCharacterHidden() const override;
    std::optional<ScreenPoint> ScreenTopLeft() const override;
    void TakeFocus() override;

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CjxEdit model_;
    // The colours without a state look.
    QPalette plain_;
};

class JxTextEdit : public QPlainTextEdit, public JxEditFace {
public:
    // `name` is both the object name and the field's name.
    JxTextEdit(const QString& name, QWidget* parent);

    CjxEdit& Model() { return model_; }
    // The field's text as it holds it: lines broken by CR LF.
    std::u16string FieldText() const;

    // JxEditFace
    void ShowText(std::u16string_view text) override;
    void Refresh() override;
    void Beep() override;
    void SelectAll() override;
    void SetTextLimit(int32_t length) override;
    std::optional<ScreenPoint> ScreenTopLeft() const override;
    void TakeFocus() override;

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // A place in the shown text as a place in the field's text.
    int32_t FieldPosition(int position) const;

    CjxEdit model_;
    QPalette plain_;
    // At most this many characters of the field's text; 0: no limit.
    int32_t textLimit_ = 0;
    // Set while the field's own text is being shown.
    bool showing_ = false;
};

CjxEdit* JxEditOf(QWidget* widget);
JxLineEdit* FindJxEdit(QDialog& dialog, std::string_view name);
CjxEdit* FindJxEditModel(QDialog& dialog, std::string_view name);
void PlaceFaceNextToAnchor(QDialog& dialog, const QWidget& anchor);

class JxDialogRules : public QObject, public DlgBaseEditOwner {
public:
    // Owns the notices of every JxLineEdit in `dialog` made so far.
    JxDialogRules(QDialog& dialog, CjxDialog& model);
    ~JxDialogRules() override;
    JxDialogRules(const JxDialogRules&) = delete;
    JxDialogRules& operator=(const JxDialogRules&) = delete;

    // Enables each field as the model's rules say; the face calls it again
    // when a value they depend on changes.
    void ApplyEnableRules();

    void MoveFocus(bool previous) override;
    std::u16string Caption() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int32_t OnWheel(const QWheelEvent& wheel);

    QDialog& dialog_;
    CjxDialog& model_;
};
