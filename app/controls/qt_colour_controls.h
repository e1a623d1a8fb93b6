// The Qt faces of the colour controls (dialogs/model/colour_controls.h).
//
//   QtColourPalette   one palette button: drawn by its CBtnColorPal
//                     through a QtRasterDC; hover, click and double click
//                     go to the dialog's model
//   RunSelColorFace   the colour selection dialog ("色選択") as a modal
//                     QDialog laid out from its template in dialog units;
//                     true on OK with the model's chosen index set
//   MakeColourComboBox  a QtComboBox over a filled CkColorComboBox
#pragma once

#include <QWidget>
#include <memory>

#include "dialogs/model/colour_controls.h"

class QtComboBox;

class QtColourPalette : public QWidget {
public:
    QtColourPalette(CDlgSelColor& dialog, CBtnColorPal& button, QWidget* parent);

    CBtnColorPal& Button() { return button_; }
    // Called after the dialog's model changed.
    std::function<void()> changed;
    // Called when a double click ended the dialog with OK.
    std::function<void()> accepted;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int32_t HitAt(const QPoint& p) const;

    CDlgSelColor& dialog_;
    CBtnColorPal& button_;
};

bool RunSelColorFace(QWidget* parent, CDlgSelColor& model);

QtComboBox* MakeColourComboBox(std::string name, int32_t mode, QWidget* parent);
