// The Qt face of the pen-sketch palette ("ペンスケッチ詳細"): a tool window
// that stays beside the views without taking the focus, painting what its
// model lays out and handing it the mouse, with the layer list as a table
// of one check box per row. QtModelessHost shows the program's modeless
// models through their faces.
#pragma once

#include <map>

#include <QPointer>
#include <QWidget>

#include "dialogs/model/modeless_host.h"

class CDlgSketch;
class QTableWidget;
class QTableWidgetItem;

class SketchPaletteFace : public QWidget {
public:
    SketchPaletteFace(CDlgSketch& model, QWidget* owner);

    // The rows again from the model's entries and check marks.
    void Refresh();
    QTableWidget& LayerList() { return *list_; }
    // The square image of a tool at the palette's size class.
    static int ImageSize(int sizeClass);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillRows();
    void onItemChanged(QTableWidgetItem* item);

    CDlgSketch& model_;
    QTableWidget* list_ = nullptr;
    bool filling_ = false;
    size_t rowsShown_ = 0;
};

class QtModelessHost : public ModelessHost {
public:
    explicit QtModelessHost(QWidget* owner) : owner_(owner) {}
    ~QtModelessHost() override;

    void Show(ModelessDialog& dialog, bool show) override;
    bool IsShown(const ModelessDialog& dialog) const override;
    void Repaint(ModelessDialog& dialog) override;
    void Forget(ModelessDialog& dialog) override;
    // Null until the dialog was first shown.
    QWidget* Face(const ModelessDialog& dialog) const;

private:
    QWidget* owner_;
    std::map<const ModelessDialog*, QPointer<QWidget>> faces_;
};
