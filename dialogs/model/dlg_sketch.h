// The pen-sketch palette without a window: a modeless tool window beside
// the views with the three pens, the stroke eraser and delete-all, a
// sample of the current stroke, the layer list the pen takes its colour
// from and a pen-width slider from 0.01 to 10 mm.
//
//   PenSketchTarget     what the palette asks of the pen-sketch operation
//                       it is attached to (the operation lives above this
//                       folder and implements it)
//   PenLayerEntry       one row of the layer list
//   ShownLayerColour    the colour code a layer row shows
//   CDlgSketch          the palette: size class and tool images, layout,
//                       slider, tool clicks, layer rows
//
// Everything the palette changes is stored at once: in the operation, in
// the per-pen settings (Options().PenSketch) and on the command bar; it
// has no OK or Cancel. Without an operation the slider and the rows do
// nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/modeless_host.h"
#include "platform/dc.h"

struct PenLayerEntry {
    int32_t visible = 0;
    int32_t colour = 0; // as shown (ShownLayerColour)
    std::u16string name;
};

class PenSketchTarget {
public:
    virtual ~PenSketchTarget() = default;
    virtual int32_t PenIndex() const = 0; // 0 ballpoint, 1 pencil, 2 highlighter
    virtual bool InEraserMode() const = 0;
    virtual void UsePen(int32_t pen) = 0;
    virtual void UseEraser() = 0;
    virtual void DeleteAllSketches() = 0;
    // The width (mm) and layer the next stroke takes.
    virtual void SetTemplateWidth(double width) = 0;
    virtual void SetTemplateLayer(int32_t layer) = 0;
    virtual int CommitStrokes() = 0;
    // The document's layers with their own colour codes.
    virtual std::vector<PenLayerEntry> DocumentLayers() const = 0;
    // Pixels a millimetre of the active view; 0 without one.
    virtual double ViewPixelsPerMm() const = 0;
    virtual void SetPixelWidth(int32_t width) = 0;
    // The command bar's width and layer boxes, without calling back.
    virtual void ShowWidthOnBar(double width) = 0;
    virtual void ShowLayerOnBar(int32_t layer) = 0;
};

// Layer codes 18 to 29 show as the standard colours 277 onwards, two codes
// a colour; every other code as itself.
int32_t ShownLayerColour(int32_t code);

class CDlgSketch : public ModelessDialog {
public:
    static constexpr int kTools = 5; // three pens, eraser, delete-all
    static constexpr int kEraserTool = 3;
    static constexpr int kDeleteAllTool = 4;
    static constexpr double kMinWidth = 0.01;
    static constexpr double kMaxWidth = 10.0;
    static const std::array<std::u16string_view, kTools> kLabels;
    static constexpr std::u16string_view kCaption = u"ペンスケッチ詳細";
    static constexpr std::u16string_view kLayerLabel = u"レイヤ指定(色)";
    static constexpr std::u16string_view kWidthLabel = u"ペン幅: ";

    // Text extents in the palette's 12-pixel font.
    using Measure = std::function<DcSize(std::u16string_view)>;

    // `barHeight` is the command bar's height H, which sizes the palette;
    // `screenPixelsPerMm` the screen's, which sizes the slider's thumb.
    explicit CDlgSketch(int32_t barHeight, Measure measure = {},
                        double screenPixelsPerMm = 96 / 25.4);
    ~CDlgSketch() override;

    // --- Images and layout --------------------------------------------------------
    int SizeClass() const { return sizeClass_; }
    // The image resource of a tool for the size class.
    int32_t ImageId(int tool) const;
    // The tool images' size (of the first that loads); lays the palette
    // out again.
    void SetImageSize(DcSize size);
    DcRect ToolRect(int tool) const { return tools_[size_t(tool)]; }
    DcRect SampleBox() const { return sample_; }
    DcRect LayerLabel() const { return layerLabel_; }
    DcRect ListRect() const { return list_; }
    DcRect WidthLabel() const { return widthLabel_; }
    DcRect ValueBox() const { return valueBox_; }
    DcRect Slider() const { return slider_; }
    DcSize ClientSize() const { return client_; }

    // --- Slider -------------------------------------------------------------------
    int32_t TrackLeft() const { return slider_.left + 4; }
    int32_t TrackRight() const { return slider_.right - 4; }
    int32_t TrackMiddle() const { return slider_.top + slider_.height() / 2; }
    int32_t ThumbWidth() const { return thumbWidth_; }
    // The thumb's centre x.
    int32_t ThumbX() const;
    DcRect ThumbRect() const;
    // The width at x on a track from a to b: 0.01 at a or left of it, 10 at
    // b or right of it, in between proportional, two decimals.
    static double WidthAt(int32_t x, int32_t a, int32_t b);
    // "%.2f mm" of the width shown: the dragged, the pen's, or 0.01 for
    // the eraser and without an operation.
    std::u16string ValueText() const;
    // The sample stroke's pixel width.
    int32_t SampleWidth() const;

    // --- The operation ------------------------------------------------------------
    PenSketchTarget* Document() const { return target_; }
    // Attaches (null detaches), fills the layer list and selects the
    // current pen's row.
    void SetDocument(PenSketchTarget* target);
    void FillLayerList();
    // Checks only that row's box; nothing without an operation.
    void SelectLayer(int32_t row);
    // 3 in eraser mode, else the pen; -1 without an operation.
    int ActiveTool() const;
    int HotTool() const { return hot_; }
    bool Dragging() const { return dragging_; }

    // --- Layer rows ---------------------------------------------------------------
    const std::vector<PenLayerEntry>& Entries() const { return entries_; }
    bool RowChecked(int32_t row) const;
    int32_t ChosenRow() const { return chosen_; }
    // The row's box was clicked and is now `checked`.
    void ClickRowBox(int32_t row, bool checked);
    // A double click on the row's colour or name.
    void DoubleClickRow(int32_t row);

    // --- Mouse (client pixels) ----------------------------------------------------
    void OnMouseMove(DcPoint p);
    void OnLButtonDown(DcPoint p);
    void OnLButtonUp(DcPoint p);
    // The window's close box: hidden, never destroyed.
    void OnClose();

    // The host repaints; the face listens for the repaint of its list.
    void Repaint();

private:
    void layout();
    int toolAt(DcPoint p) const;
    void setWidth(double width, bool showOnBar);
    void chooseRow(int32_t row);
    double penWidth() const;

    int32_t barHeight_;
    Measure measure_;
    int sizeClass_ = 0;
    int32_t thumbWidth_ = 6;
    DcSize image_{};
    std::array<DcRect, kTools> tools_{};
    DcRect sample_, layerLabel_, list_, widthLabel_, valueBox_, slider_;
    DcSize client_{};
    PenSketchTarget* target_ = nullptr;
    int hot_ = -1;
    bool dragging_ = false;
    int32_t dragX_ = -1;
    std::vector<PenLayerEntry> entries_;
    std::vector<bool> boxes_;
    int32_t chosen_ = -1;
};
