/*
 * Shows the eraser's bitmap editor as a tool window and passes user input on to a CEraserSize. The
 * model holds the picture, scroll position, zoom, field texts and window rectangle; the widget
 * keeps little more than its controls. Most handlers call the model and then Refresh, which reads
 * the state back into the controls, places them and asks for a repaint. A flag stops the zoom
 * slider from reporting the values that Refresh itself sets. Finishing, by button or close box, is
 * left to the model.
 */
#include "dialogs/dlg_eraser_size.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include "app/icons/command_icons.h"
#include "document/fs_view.h"
#include "operations/raster/eraser_size.h"
#include "resources/command_ids.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

std::u16string toU16(const QString& text)
{
    // Both sides are 16-bit UTF-16 units. The size counts units, so a surrogate pair counts as
    // two.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

QRect toQRect(const DcRect& r)
{
    // Built from width and height because QRect's own right edge is one less than left plus width:
    // left 10 and width 5 give right() = 14.
    return QRect(r.left, r.top, r.width(), r.height());
}

uint32_t buttonsOf(Qt::MouseButtons buttons)
{
    // Buttons held together are combined into one value; other Qt buttons are dropped.
    return (buttons & Qt::LeftButton ? MK_LEFT : 0u) | (buttons & Qt::RightButton ? MK_RIGHT : 0u) |
           (buttons & Qt::MiddleButton ? MK_MIDDLE : 0u);
}

DcPoint pointOf(const QPointF& p)
{
    // The fraction is cut off, so 12.7 becomes 12.
    return {int32_t(p.x()), int32_t(p.y())};
}

constexpr int kRowHeight = 24;

} // namespace

EraserEditorFace::EraserEditorFace(CEraserSize& model, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowCloseButtonHint), model_(model)
{
    setWindowTitle(QStringLiteral("消しゴム ビットマップエディタ"));
    // Showing the editor does not take the activation from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking, Qt reports moves just while a button is held, and the model would not hear
    // of the pointer hovering.
    setMouseTracking(true);
    horizontal_ = new QScrollBar(Qt::Horizontal, this);
    vertical_ = new QScrollBar(Qt::Vertical, this);
    horizontal_->installEventFilter(this);
    vertical_->installEventFilter(this);
    // The model gets the bars' thickness before its first LayoutControls, as the bars are placed
    // along the edges of the frame it works out.
    model_.SetScrollBarSizes(vertical_->sizeHint().width(), horizontal_->sizeHint().height());
    // actionTriggered reports user actions and is not sent by setValue, so Refresh can move the
    // bars without calling the model again.
    connect(horizontal_, &QScrollBar::actionTriggered, this,
            [this](int action) { onScroll(false, action); });
    connect(vertical_, &QScrollBar::actionTriggered, this,
            [this](int action) { onScroll(true, action); });

    penLabel_ = new QLabel(QStringLiteral("ペン幅(&W):"), this);
    penWidth_ = new QLineEdit(this);
    penLabel_->setBuddy(penWidth_);
    sizeLabel_ = new QLabel(QStringLiteral("メイン画面消しゴムサイズ(&S):"), this);
    mainSize_ = new QLineEdit(this);
    sizeLabel_->setBuddy(mainSize_);
    // textEdited is sent for typing but not for setText, so the texts written by Refresh do not
    // come back as edits.
    connect(penWidth_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.penWidthText = toU16(text);
        model_.PenWidthEdited();
    });
    connect(mainSize_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.mainSizeText = toU16(text); });
    for (QLineEdit* edit : {penWidth_, mainSize_})
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            model_.OnEnter();
            Refresh();
        });
    // The spins step the field's number within its limits.
    const auto spin = [this](QLineEdit* edit, std::u16string CEraserSize::*text, int step,
                             int minimum, int maximum) {
        auto* button = new QToolButton(this);
        button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        // The handler outlives this call of spin, so the edit, the member pointer, the step and
        // the limits are captured by copy.
        connect(button, &QToolButton::clicked, this, [=, this] {
            // Text that is no number counts as 0 before the step. The result is clamped, so
            // stepping up at the maximum gives the maximum again.
            const int value = std::clamp(edit->text().toInt() + step, minimum, maximum);
            model_.*text = toU16(QString::number(value));
            model_.OnEnter();
            Refresh();
        });
        return button;
    };
    penUp_ = spin(penWidth_, &CEraserSize::penWidthText, 1, CEraserSize::kPenWidthMin,
                  CEraserSize::kPenWidthMax);
    penDown_ = spin(penWidth_, &CEraserSize::penWidthText, -1, CEraserSize::kPenWidthMin,
                    CEraserSize::kPenWidthMax);
    sizeUp_ = spin(mainSize_, &CEraserSize::mainSizeText, 1, CEraserSize::kMainSizeMin,
                   CEraserSize::kMainSizeMax);
    sizeDown_ = spin(mainSize_, &CEraserSize::mainSizeText, -1, CEraserSize::kMainSizeMin,
                     CEraserSize::kMainSizeMax);

    zoom_ = new QSlider(Qt::Horizontal, this);
    zoom_->setRange(0, CEraserSize::kSliderMax);
    zoom_->setSingleStep(1);
    zoom_->setPageStep(1);
    connect(zoom_, &QSlider::valueChanged, this, [this](int position) {
        // valueChanged is also sent when Refresh sets the slider; without this check that would
        // run OnSlider and Refresh again from inside Refresh.
        if (refreshing_)
            return;
        model_.OnSlider(position);
        Refresh();
    });
    zoomLabel_ = new QLabel(QStringLiteral("1倍"), this);
    undo_ = new QToolButton(this);
    undo_->setIcon(CommandIcon(ID_EDIT_UNDO));
    undo_->setToolTip(QStringLiteral("Undo"));
    redo_ = new QToolButton(this);
    redo_->setIcon(CommandIcon(ID_EDIT_REDO));
    redo_->setToolTip(QStringLiteral("Redo"));
    connect(undo_, &QToolButton::clicked, this, [this] {
        model_.OnUndo();
        Refresh();
    });
    connect(redo_, &QToolButton::clicked, this, [this] {
        model_.OnRedo();
        Refresh();
    });
    finish_ = new QPushButton(QStringLiteral("終了"), this);
    connect(finish_, &QPushButton::clicked, this, [this] {
        // The place is stored first, so the model already has it when OnFinish runs.
        keepRect();
        model_.OnFinish();
    });

    // An empty rectangle means no place is kept yet, and the default size is used. The rectangle
    // is without the window frame, as in keepRect, so reopening does not shift the window.
    const DcRect& kept = model_.windowRect;
    if (kept.width() > 0 && kept.height() > 0)
        setGeometry(kept.left, kept.top, kept.width(), kept.height());
    else
        resize(CEraserSize::kDefaultClient.cx, CEraserSize::kDefaultClient.cy);
    // Called here because Qt holds back the resize event of a hidden widget until it is shown, and
    // Refresh needs the layout now.
    model_.LayoutControls({width(), height()});
    Refresh();
}

void EraserEditorFace::Refresh()
{
    refreshing_ = true;
    // The ranges come in scroll steps, so the visible cells are divided by the step for the page
    // size. With 100 cells and a step of 8 a page is 12; 5 cells would give 0 and are raised to 1.
    const CEraserSize::ScrollRange h = model_.HorizontalRange(), v = model_.VerticalRange();
    // The range goes in before the value, because setValue clips to the range in force.
    horizontal_->setRange(h.minimum, h.maximum);
    horizontal_->setPageStep(std::max(model_.CellsAcross() / h.step, 1));
    horizontal_->setValue(model_.HorizontalPosition());
    vertical_->setRange(v.minimum, v.maximum);
    vertical_->setPageStep(std::max(model_.CellsDown() / v.step, 1));
    vertical_->setValue(model_.VerticalPosition());
    // A field the user is typing in keeps its text, so a repaint caused by the mouse does not
    // overwrite it. An empty field is filled even while it has the focus.
    if (!penWidth_->hasFocus() || penWidth_->text().isEmpty())
        penWidth_->setText(toQString(model_.penWidthText));
    if (!mainSize_->hasFocus() || mainSize_->text().isEmpty())
        mainSize_->setText(toQString(model_.mainSizeText));
    zoom_->setValue(model_.SliderPosition());
    zoomLabel_->setText(toQString(model_.ZoomLabel()));
    undo_->setEnabled(model_.UndoEnabled());
    redo_->setEnabled(model_.RedoEnabled());
    refreshing_ = false;
    placeControls();
    update();
}

// Puts the scroll bars against the bottom and right edges of the model's frame and the other
// controls in two rows below. Positions are set by hand, so a new control needs its own place call
// here.
void EraserEditorFace::placeControls()
{
    const DcRect frame = model_.FrameRect();
    horizontal_->setGeometry(frame.left, frame.bottom, frame.width(),
                             horizontal_->sizeHint().height());
    vertical_->setGeometry(frame.right, frame.top, vertical_->sizeHint().width(), frame.height());
    int y = frame.bottom + horizontal_->sizeHint().height() + 6;
    int x = 8;
    const auto place = [&](QWidget* w, int width) {
        w->setGeometry(x, y, width, kRowHeight - 2);
        // x moves on by the width and a gap of 4: a label 60 wide at x = 8 puts the next control
        // at 72.
        x += width + 4;
    };
    place(penLabel_, penLabel_->sizeHint().width());
    place(penWidth_, 36);
    place(penUp_, 14);
    place(penDown_, 14);
    x += 8;
    place(sizeLabel_, sizeLabel_->sizeHint().width());
    place(mainSize_, 36);
    place(sizeUp_, 14);
    place(sizeDown_, 14);
    y += kRowHeight + 4;
    x = 8;
    place(zoom_, 120);
    place(zoomLabel_, 44);
    place(undo_, 28);
    place(redo_, 28);
    place(finish_, finish_->sizeHint().width());
}

void EraserEditorFace::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect frame = toQRect(model_.FrameRect());
    p.setPen(palette().color(QPalette::Dark));
    // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size, so it
    // is shrunk to stay inside.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    const int across = model_.CellsAcross(), down = model_.CellsDown();
    // One image pixel stands for one cell, and drawImage enlarges the whole to the preview
    // rectangle. Index 0 is white and 1 black, matching the value set for each cell.
    QImage image(across, down, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            image.setPixel(x, y, model_.CellBlack(x, y) ? 1 : 0);
    p.drawImage(toQRect(model_.PreviewRect()), image);
    // Drawn after the image so that it lies on top; a width of 0 means there is no pen square to
    // show.
    const DcRect cursor = model_.PenCursor();
    if (cursor.width() > 0) {
        p.setPen(QPen(QColor(0x7E, 0x7E, 0x7E), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(toQRect(cursor).adjusted(0, 0, -1, -1));
    }
}

void EraserEditorFace::resizeEvent(QResizeEvent*)
{
    // The model learns the new size before CaptureImage, and Refresh comes last to show the state
    // these calls leave behind.
    model_.LayoutControls({width(), height()});
    model_.CaptureImage();
    keepRect();
    Refresh();
}

void EraserEditorFace::moveEvent(QMoveEvent*)
{
    keepRect();
}

void EraserEditorFace::keepRect()
{
    const QRect g = geometry();
    // Right and bottom are left plus width and top plus height, one past QRect's own edges. A
    // window at 100 with width 300 stores 400, where right() would give 399.
    model_.windowRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void EraserEditorFace::mousePressEvent(QMouseEvent* event)
{
    const DcPoint p = pointOf(event->position());
    if (event->button() == Qt::LeftButton)
        model_.OnLButtonDown(p);
    else if (event->button() == Qt::RightButton)
        model_.OnRButtonDown(p);
    else if (event->button() == Qt::MiddleButton)
        model_.OnMButtonDown(p);
    // The model decides whether the press began a pan, so the hand cursor is set after it has
    // handled the button.
    if (model_.Panning())
        setCursor(Qt::ClosedHandCursor);
    Refresh();
}

void EraserEditorFace::mouseMoveEvent(QMouseEvent* event)
{
    // A move has no button of its own, so the held ones are passed along.
    model_.OnMouseMove(pointOf(event->position()), buttonsOf(event->buttons()));
    if (!model_.Panning())
        unsetCursor();
    Refresh();
}

void EraserEditorFace::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        model_.OnMButtonUp();
        unsetCursor();
    } else {
        // Left and right share one release call; the middle button has its own, which also takes
        // back the hand cursor.
        model_.OnButtonUp();
    }
    Refresh();
}

void EraserEditorFace::wheelEvent(QWheelEvent* event)
{
    // Over the rest of the window the wheel does nothing to the model; the scroll bars get theirs
    // through eventFilter.
    if (toQRect(model_.FrameRect()).contains(event->position().toPoint())) {
        model_.OnWheel(CEraserSize::WheelArea::Preview, event->angleDelta().y() > 0);
        Refresh();
    }
}

bool EraserEditorFace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == horizontal_ || watched == vertical_)) {
        const bool up = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0;
        model_.OnWheel(watched == horizontal_ ? CEraserSize::WheelArea::HorizontalBar
                                              : CEraserSize::WheelArea::VerticalBar,
                       up);
        Refresh();
        // The event ends here, otherwise the bar would also scroll by itself on top of the model's
        // move.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Translates a bar's action into the model's scroll codes. Qt sends the signal before the bar
// takes over its new value, so the Refresh is queued to run after that and have the last word.
void EraserEditorFace::onScroll(bool vertical, int action)
{
    using Code = CEraserSize::ScrollCode;
    QScrollBar* bar = vertical ? vertical_ : horizontal_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: model_.OnScroll(vertical, Code::LineLess, 0); break;
    case QAbstractSlider::SliderSingleStepAdd: model_.OnScroll(vertical, Code::LineMore, 0); break;
    case QAbstractSlider::SliderPageStepSub: model_.OnScroll(vertical, Code::PageLess, 0); break;
    case QAbstractSlider::SliderPageStepAdd: model_.OnScroll(vertical, Code::PageMore, 0); break;
    case QAbstractSlider::SliderMove:
        // While dragging, the bar's value still lags behind; sliderPosition is where the thumb is
        // now.
        model_.OnScroll(vertical, Code::Track, bar->sliderPosition());
        break;
    // Other actions are not passed on, and no Refresh is queued for them.
    default: return;
    }
    // The bar shows the model's position, not the one it moved to itself.
    QMetaObject::invokeMethod(
        this, [this] { Refresh(); }, Qt::QueuedConnection);
}

void EraserEditorFace::changeEvent(QEvent* event)
{
    // Qt sends this event when the window becomes active as well as when it stops being so; just
    // the loss goes to the model.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        model_.OnDeactivate();
        Refresh();
    }
    QWidget::changeEvent(event);
}

void EraserEditorFace::closeEvent(QCloseEvent* event)
{
    // The close box is 終了.
    keepRect();
    // Ignoring the event keeps Qt from closing the window itself; what happens next is up to
    // OnFinish.
    event->ignore();
    model_.OnFinish();
}
