/*
 * Draws a floating tool palette with plain painter calls and keeps one such window per modeless
 * dialog. Refresh takes size, list place and rows from the model and then asks for a repaint;
 * paintEvent reads everything else from the model as it draws, so the widget holds no copy of the
 * tool, pen width or layer state. The mouse handlers only pass positions on, and a change shows
 * once Refresh runs, which the host's Show and Repaint see to. The host finds faces by the
 * dialog's address, so a dialog must be forgotten before it is destroyed.
 */
#include "dialogs/dlg_sketch.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>

#include "dialogs/dlg_eraser_size.h"
#include "dialogs/model/colour_controls.h"
#include "dialogs/model/dlg_sketch.h"
#include "environment/option_values.h"
#include "operations/raster/eraser_size.h"

namespace {

QString toQString(std::u16string_view text)
{
    // The length is passed because a string view need not end in a null character.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QColor toQColor(Color c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

QRect toQRect(const DcRect& r)
{
    // Built from width and height, since QRect's right() and bottom() lie one pixel inside left +
    // width and top + height.
    return QRect(r.left, r.top, r.width(), r.height());
}

QFont paletteFont()
{
    QFont font(QStringLiteral("MS PGothic"));
    // Pixels rather than points, so the text keeps its size against a layout given in pixels.
    font.setPixelSize(12);
    return font;
}

// Simple drawings of the five tools in a square of `size` pixels.
void paintToolImage(QPainter& p, int tool, QRect square)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Two pixels stay free on each side: a 16 pixel square leaves 12 by 12 to draw in.
    const QRectF r = QRectF(square).adjusted(2, 2, -2, -2);
    // One ink per pen, indexed by the tool number. The test below lets through only numbers under
    // kEraserTool, so a further pen needs a further colour here.
    static const QColor kInk[] = {QColor(30, 60, 160), QColor(90, 90, 90), QColor(240, 220, 0)};
    if (tool < CDlgSketch::kEraserTool) {
        // A pen lying from bottom left to top right, its tip at the bottom.
        QPainterPath body;
        body.moveTo(r.left(), r.bottom());
        body.lineTo(r.left() + r.width() * 0.2, r.bottom() - r.height() * 0.45);
        body.lineTo(r.right() - r.width() * 0.1, r.top());
        body.lineTo(r.right(), r.top() + r.height() * 0.1);
        body.lineTo(r.left() + r.width() * 0.45, r.bottom() - r.height() * 0.2);
        body.closeSubpath();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(kInk[tool]);
        p.drawPath(body);
    } else {
        // A block eraser; delete-all shares it.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(250, 180, 190));
        // The block takes the middle half of the height: of 12 pixels, 3.6 go at the top and 2.4
        // at the bottom, leaving 6.
        p.drawRoundedRect(r.adjusted(0, r.height() * 0.3, 0, -r.height() * 0.2), 2, 2);
    }
    p.restore();
}

} // namespace

int SketchPaletteFace::ImageSize(int sizeClass)
{
    return sizeClass == 0 ? 16 : sizeClass == 1 ? 24 : 32;
}

SketchPaletteFace::SketchPaletteFace(CDlgSketch& model, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowCloseButtonHint), model_(model)
{
    setWindowTitle(toQString(CDlgSketch::kCaption));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking Qt reports moves only while a button is held, and the hot tool could not
    // follow the pointer.
    setMouseTracking(true);
    setFont(paletteFont());
    const int image = ImageSize(model_.SizeClass());
    // Set before the Refresh below reads the model's client size and rectangles.
    model_.SetImageSize({image, image});

    list_ = new QTableWidget(this);
    list_->setColumnCount(3);
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("No"), QStringLiteral("レイヤ色"), QStringLiteral("レイヤ名")});
    list_->verticalHeader()->hide();
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    // Connected before the first fill, so the signals that fill raises already reach
    // onItemChanged, where filling_ stops them.
    QObject::connect(list_, &QTableWidget::itemChanged, this,
                     [this](QTableWidgetItem* item) { onItemChanged(item); });
    // A double click in column 0 lands on the check box column and is not handed on as a row's
    // double click; the palette is refreshed in either case.
    QObject::connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column > 0)
            model_.DoubleClickRow(row);
        Refresh();
    });
    Refresh();
}

void SketchPaletteFace::Refresh()
{
    const DcSize client = model_.ClientSize();
    // A fixed size keeps the user from resizing the window, yet lets it follow the model at each
    // refresh.
    setFixedSize(client.cx, client.cy);
    list_->setGeometry(toQRect(model_.ListRect()));
    const int noWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("国国9999"));
    list_->setColumnWidth(0, noWidth);
    list_->setColumnWidth(1, 60);
    // The name column gets what the others leave, less 24 pixels: a list 300 wide with a number
    // column of 48 gives 300 - 48 - 84 = 168. A narrow list still leaves it 20.
    list_->setColumnWidth(2, std::max(20, model_.ListRect().width() - noWidth - 84));
    fillRows();
    update();
}

void SketchPaletteFace::fillRows()
{
    // Writing texts, colours and check marks raises itemChanged; the flag keeps these writes from
    // going back to the model as clicks. It must be cleared on every way out.
    filling_ = true;
    const std::vector<PenLayerEntry>& entries = model_.Entries();
    // The table is resized only when the number of entries changes. Shrinking it deletes the items
    // of the dropped rows, while the rest stay valid.
    if (rowsShown_ != entries.size()) {
        list_->setRowCount(int(entries.size()));
        rowsShown_ = entries.size();
    }
    // Items are kept and changed in place: a row's box may be the item
    // whose change is being reported.
    const auto itemAt = [this](int row, int column, Qt::ItemFlags flags) {
        QTableWidgetItem* item = list_->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(flags);
            // The table owns the item from here on.
            list_->setItem(row, column, item);
        }
        return item;
    };
    const Qt::ItemFlags shown = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    for (int row = 0; row < int(entries.size()); ++row) {
        const PenLayerEntry& e = entries[size_t(row)];
        // Only the number column can be checked, and onItemChanged relies on that column being 0.
        QTableWidgetItem* number = itemAt(row, 0, shown | Qt::ItemIsUserCheckable);
        number->setText(QString::number(row + 1));
        number->setCheckState(model_.RowChecked(row) ? Qt::Checked : Qt::Unchecked);
        itemAt(row, 1, shown)->setBackground(toQColor(PaletteColour(e.colour)));
        itemAt(row, 2, shown)->setText(toQString(e.name));
    }
    // No row chosen, or one past the entries, leaves the scroll position alone.
    if (model_.ChosenRow() >= 0 && model_.ChosenRow() < int(entries.size()))
        list_->scrollToItem(list_->item(model_.ChosenRow(), 0));
    filling_ = false;
}

void SketchPaletteFace::onItemChanged(QTableWidgetItem* item)
{
    if (filling_ || !item || item->column() != 0)
        return;
    // The model has the last word: the rows are then written again from RowChecked, so a box it
    // did not accept goes back and others it changed follow.
    model_.ClickRowBox(item->row(), item->checkState() == Qt::Checked);
    fillRows();
}

void SketchPaletteFace::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setFont(font());
    p.setPen(palette().windowText().color());
    p.drawText(toQRect(model_.LayerLabel()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               toQString(CDlgSketch::kLayerLabel));
    p.drawText(toQRect(model_.WidthLabel()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               toQString(CDlgSketch::kWidthLabel));

    const int active = model_.ActiveTool();
    for (int tool = 0; tool < CDlgSketch::kTools; ++tool) {
        const QRect r = toQRect(model_.ToolRect(tool));
        const bool down = tool == active;
        const bool hot = tool == model_.HotTool();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(down ? palette().dark().color() : palette().mid().color(), 1));
        p.setBrush(down ? palette().midlight() : hot ? palette().light() : palette().button());
        // Moved in by half a pixel, so the one pixel outline falls on whole pixels instead of
        // blurring across two.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.restore();
        const int image = ImageSize(model_.SizeClass());
        // The image is centred in a square at the button's left end and the label takes the rest.
        // For a button at x 10, 100 wide and 30 high, the square ends at 39 and the text runs from
        // 42 to 108.
        const QRect square(r.left(), r.top(), r.height(), r.height());
        paintToolImage(
            p, tool,
            QRect(square.center().x() - image / 2, square.center().y() - image / 2, image, image));
        p.drawText(QRect(square.right() + 3, r.top(), r.right() - square.right() - 3, r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   toQString(CDlgSketch::kLabels[size_t(tool)]));
    }

    // The sample stroke in the current pen's layer colour.
    const QRect box = toQRect(model_.SampleBox());
    p.save();
    // Keeps a broad stroke from painting over its neighbours.
    p.setClipRect(box);
    const int w = model_.SampleWidth();
    const double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0;
    // The S is two curves with points spaced evenly in height. In a box 40 high d is 6, so they
    // lie 2, 8, 14, 20, 26, 32 and 38 pixels below its top.
    const double d = (box.height() - 4) / 6.0;
    // How far the control points stand from the middle, less for a broader pen: a box 60 wide and
    // a stroke of 10 give 22. The curve itself reaches three quarters of that, 16.5. The floor of
    // 1 covers strokes wider than the box.
    const double r = std::max(1.0, (box.width() - w - 6) / 2.0);
    QPainterPath path(QPointF(cx, box.top() + 2));
    path.cubicTo(QPointF(cx - r, box.top() + d + 2), QPointF(cx - r, box.top() + 2 * d + 2),
                 QPointF(cx, cy));
    path.cubicTo(QPointF(cx + r, cy + d), QPointF(cx + r, cy + 2 * d),
                 QPointF(cx, box.top() + box.height() - 2));
    // Stays black while no valid row is chosen.
    QColor ink = Qt::black;
    const int chosen = model_.ChosenRow();
    if (chosen >= 0 && size_t(chosen) < model_.Entries().size())
        ink = toQColor(PaletteColour(model_.Entries()[size_t(chosen)].colour));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();

    // The slider.
    const int a = model_.TrackLeft(), b = model_.TrackRight(), m = model_.TrackMiddle();
    // A track without length leaves out the whole slider, its value text and end labels included.
    if (b > a) {
        p.drawText(toQRect(model_.ValueBox()), Qt::AlignCenter | Qt::TextSingleLine,
                   toQString(model_.ValueText()));
        const int thumb = model_.ThumbX();
        const QColor left = palette().highlight().color();
        const QColor right = palette().mid().color();
        // Two bars meet at the thumb, four pixels high around the track's middle; the thumb is
        // painted after them so that it lies on top.
        p.fillRect(QRect(a, m - 2, thumb - a, 4), left);
        p.fillRect(QRect(thumb, m - 2, b - thumb, 4), right);
        p.fillRect(toQRect(model_.ThumbRect()), left);
        const QRect slider = toQRect(model_.Slider());
        // Each end label has a box 40 wide, centred on its end of the track.
        p.drawText(QRect(a - 20, m + 2, 40, slider.bottom() - m + 10),
                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("0.01"));
        p.drawText(QRect(b - 20, m + 2, 40, slider.bottom() - m + 10),
                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("10"));
    }
}

void SketchPaletteFace::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps sending moves to the widget where the button went down, so during a drag the
    // position may lie outside the palette or be negative.
    const QPoint at = event->position().toPoint();
    model_.OnMouseMove({at.x(), at.y()});
}

void SketchPaletteFace::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    model_.OnLButtonDown({at.x(), at.y()});
}

void SketchPaletteFace::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    model_.OnLButtonUp({at.x(), at.y()});
}

void SketchPaletteFace::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the operation keeps its palette.
    event->ignore();
    // Nothing here hides the window; that is left to what the model does on this call.
    model_.OnClose();
}

// ---------------------------------------------------------------------------

QtModelessHost::~QtModelessHost()
{
    // An owner destroyed first takes its child faces with it. Their QPointers are then null, and
    // deleting null does nothing.
    for (auto& [dialog, face] : faces_)
        delete face.data();
}

void QtModelessHost::Show(ModelessDialog& dialog, bool show)
{
    // Looking up with [] adds a null entry for an unknown dialog, even on a call to hide, so an
    // entry does not prove that a face exists.
    QPointer<QWidget>& face = faces_[&dialog];
    // A face is built on the first showing, and again if the earlier one was destroyed along with
    // its owner.
    if (!face && show) {
        if (auto* palette = dynamic_cast<CDlgSketch*>(&dialog)) {
            palette->SetImageSize({SketchPaletteFace::ImageSize(palette->SizeClass()),
                                   SketchPaletteFace::ImageSize(palette->SizeClass())});
            face = new SketchPaletteFace(*palette, owner_);
        } else if (auto* eraser = dynamic_cast<CEraserSize*>(&dialog)) {
            face = new EraserEditorFace(*eraser, owner_);
        }
    }
    // Reached without a face when hiding a dialog never shown, or for a dialog of neither kind
    // above.
    if (!face)
        return;
    // Refreshed before it appears, so that it does not open with an outdated state.
    if (show) {
        if (auto* palette = dynamic_cast<SketchPaletteFace*>(face.data()))
            palette->Refresh();
        else if (auto* eraser = dynamic_cast<EraserEditorFace*>(face.data()))
            eraser->Refresh();
        face->show();
    } else {
        face->hide();
    }
}

bool QtModelessHost::IsShown(const ModelessDialog& dialog) const
{
    const QWidget* face = Face(dialog);
    return face && face->isVisible();
}

void QtModelessHost::Repaint(ModelessDialog& dialog)
{
    // Without a face both casts give null and nothing happens. A hidden face is refreshed too.
    if (auto* palette = dynamic_cast<SketchPaletteFace*>(Face(dialog)))
        palette->Refresh();
    else if (auto* eraser = dynamic_cast<EraserEditorFace*>(Face(dialog)))
        eraser->Refresh();
}

void QtModelessHost::Forget(ModelessDialog& dialog)
{
    const auto it = faces_.find(&dialog);
    if (it == faces_.end())
        return;
    // The face goes at once, as it refers to the model. Leaving the entry would hand the old face
    // to a later dialog at the same address.
    delete it->second.data();
    faces_.erase(it);
}

QWidget* QtModelessHost::Face(const ModelessDialog& dialog) const
{
    // Uses find, so that asking never adds an entry as Show does.
    const auto it = faces_.find(&dialog);
    return it == faces_.end() ? nullptr : it->second.data();
}
