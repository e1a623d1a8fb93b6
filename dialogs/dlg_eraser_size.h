// The Qt face of the eraser's bitmap editor ("消しゴム ビットマップエディタ"):
// a tool window beside the views that paints the model's enlarged window of
// the work image, its pen square and controls, and hands the model the
// mouse, the scroll bars, the zoom slider, the two edits and the buttons.
// QtModelessHost shows it for CEraserSize.
#pragma once

#include <QWidget>

class CEraserSize;
class QLabel;
class QLineEdit;
class QScrollBar;
class QSlider;
class QToolButton;
class QPushButton;

class EraserEditorFace : public QWidget {
public:
    EraserEditorFace(CEraserSize& model, QWidget* owner);

    // Controls, scroll bars, fields and buttons again from the model.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeControls();
    void keepRect();
    void onScroll(bool vertical, int action);

    CEraserSize& model_;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    QLineEdit* penWidth_ = nullptr;
    QLineEdit* mainSize_ = nullptr;
    QToolButton* penUp_ = nullptr;
    QToolButton* penDown_ = nullptr;
    QToolButton* sizeUp_ = nullptr;
    QToolButton* sizeDown_ = nullptr;
    QSlider* zoom_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* penLabel_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QToolButton* undo_ = nullptr;
    QToolButton* redo_ = nullptr;
    QPushButton* finish_ = nullptr;
    bool refreshing_ = false;
};
