// The print preview at actual size: the paper with the page drawn on it
// as the printer gets it, the drawing's edges and corners marked, and the
// drawing dragged to another place on the paper, where the print started
// from the preview then puts it. Its state is CkPrnPreviewView
// (document/prn_preview.h); fitted to the printable area the program
// shows Qt's own preview instead.
//
//   CkPViewBar        the button bar: print, print setup, next and
//                     previous page, two pages, zoom in and out, close;
//                     enabled as the preview's state says
//   PrnPreviewPage    the paper, its page through DrawPrintPage, the page
//                     marks, the corner squares and the dragged outline;
//                     the mouse drags the drawing
//   PrnPreviewDialog  the window of the two
//   DrawFittedPreview Qt's preview fitted to the printable area: its pages
//                     drawn at the resolution they are shown at, the scan
//                     reduced as the view reduces it (every black pixel
//                     kept), and drawn again when the zoom changes; its
//                     print button only asks for the print, which the
//                     frame makes as the File menu's print does
#pragma once

#include <functional>

#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTransform>

#include "document/prn_preview.h"

class CFsView;
class QPrinter;
class QScrollArea;

inline constexpr char16_t kPreviewPrint[] = u"印刷(&P)...";
inline constexpr char16_t kPreviewPrintSetup[] = u"印刷設定(&S)...";
inline constexpr char16_t kPreviewNextPage[] = u"次ページ(&N)";
inline constexpr char16_t kPreviewPreviousPage[] = u"前ページ(&V)";
inline constexpr char16_t kPreviewTwoPages[] = u"2ページ(&T)";
inline constexpr char16_t kPreviewZoomIn[] = u"拡大(&I)";
inline constexpr char16_t kPreviewZoomOut[] = u"縮小(&O)";
inline constexpr char16_t kPreviewClose[] = u"閉じる(&C)";

class CkPViewBar : public QWidget {
public:
    explicit CkPViewBar(QWidget* parent = nullptr);
    void Update(const PViewBarState& state);

    // Named "print", "printSetup", "nextPage", "previousPage", "twoPages",
    // "zoomIn", "zoomOut" and "close".
    QPushButton* print;
    QPushButton* printSetup;
    QPushButton* nextPage;
    QPushButton* previousPage;
    QPushButton* twoPages;
    QPushButton* zoomIn;
    QPushButton* zoomOut;
    QPushButton* close;
};

class PrnPreviewPage : public QWidget {
public:
    PrnPreviewPage(CkPrnPreviewView& layout, CFsView& view, QWidget* parent = nullptr);

    // The page's printer pixels, resolution and window pixels per printer
    // pixel; the widget takes the size that shows the paper so.
    void SetPage(const DeviceCaps& page, double ratio);
    double Ratio() const { return ratio_; }
    // The paper in the widget.
    QRect PaperRect() const;
    // Printer pixels of the printable area to widget pixels.
    QTransform ToWidget() const;
    // The paper as drawn now, without marks: white, the page drawn with
    // the drawing at the pan offsets.
    const QImage& PaperImage();
    // The drawing moved: the paper is drawn again.
    void Redraw();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CkPrnPreviewView& layout_;
    CFsView& view_;
    DeviceCaps page_;
    double ratio_ = 0;
    QImage paper_; // null until drawn for the current state
};

class PrnPreviewDialog : public QDialog {
public:
    // Lays the page out for `printer`'s paper with the drawing at 0, 0.
    PrnPreviewDialog(CFsView& view, QPrinter& printer, QWidget* parent = nullptr);

    // The print setup of the bar; the printer is taken again afterwards.
    std::function<void(QPrinter&)> runPrintSetup;
    // True when the preview closed by its print button: the frame then
    // prints with the offsets it leaves in viewApp().
    bool PrintRequested() const { return printRequested_; }

    CkPrnPreviewView& Layout() { return layout_; }
    CkPViewBar& Bar() { return *bar_; }
    PrnPreviewPage& Page() { return *page_; }

protected:
    // The paper follows the window's size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes the printer's page: the layout starts again.
    void setPrintView();
    // Fits the paper into the window, twice as large zoomed in.
    void fitPage();
    void refreshBar();

    CFsView& view_;
    QPrinter& printer_;
    CkPrnPreviewView layout_;
    DeviceCaps caps_; // the printer's page at the drawing's resolution
    CkPViewBar* bar_;
    QScrollArea* scroll_;
    PrnPreviewPage* page_;
    bool printRequested_ = false;
};

class QPrintPreviewDialog;

// Draws the preview's pages from `view`; `failed` is called when the
// preview's printer cannot be drawn on. When the preview's print button
// has the printer (or its PDF file) chosen, nothing is drawn on it there:
// `printRequested` is called, and the frame prints once the preview ends,
// at the print's own resolution rather than the one shown.
void DrawFittedPreview(QPrintPreviewDialog& dialog, CFsView& view,
                       const std::function<void()>& failed,
                       const std::function<void()>& printRequested);
