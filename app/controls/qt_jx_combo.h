// The Qt face of the combo-box models (dialogs/model/jx_combo.h): one
// QComboBox that shows any ComboBoxModel and hands the user's acts to it.
//
//   QtComboBox     owns its model; the list, the selection, the enabled
//                  state and the several-values and checked looks follow
//                  the model; the open list may end where a box made with
//                  a given height (list included) would end it; a choice in the list (mouse or keys) goes to
//                  the model's OnUserSelect; the CjxComboBox family also
//                  gets its clicks, right clicks and keys, and its edit
//                  field's Enter, Tab, typing and focus loss
//   PrimaryMonitorScalePercent  the primary screen's scale, as a new
//                  layer box takes it (effective DPI / 96 × 100, truncated)
//   DrawComboItem  one owner-drawn item painted through a QtRasterDC the
//                  size of the item, so the models draw with the same
//                  code the tests check as pixels
//
// Owner-drawn items are drawn by the model in the list (a delegate) and in
// the closed box's field (inField set).
#pragma once

#include <QComboBox>
#include <QPalette>
#include <memory>

#include "dialogs/model/jx_combo.h"

class QPainter;

class QtComboBox : public QComboBox, public ComboBoxFace {
public:
    QtComboBox(std::unique_ptr<ComboBoxModel> model, QWidget* parent);
    ~QtComboBox() override;

    ComboBoxModel& Model() { return *model_; }
    template <class T>
    T& ModelAs()
    {
        return static_cast<T&>(*model_);
    }

    // ComboBoxFace
    void Refresh() override;
    void CloseList() override;
    int32_t TextWidth(std::u16string_view text) const override;
    int32_t ScrollBarWidth() const override;
    int32_t StandardSelectionHeight() const override;
    // The edit field (or the box) takes no input method from now on.
    void CloseInputMethod() override;

    // The height the box is made with, its list included: the open list
    // ends this far from the box's far edge. 0: the list's own height.
    void SetDroppedHeight(int pixels) { droppedHeight_ = pixels; }
    void showPopup() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CjxComboBox* Family() const;
    // Makes the list hold the model's items when it does not.
    void SyncItems();

    std::unique_ptr<ComboBoxModel> model_;
    // The look without a state colour.
    QPalette plain_;
    bool refreshing_ = false;
    int droppedHeight_ = 0;
};

int32_t PrimaryMonitorScalePercent();

// Paints `item` of `model` at `item.rect` (device pixels of the painter).
void DrawComboItem(QPainter& painter, const ComboBoxModel& model, const ComboDrawItem& item);
