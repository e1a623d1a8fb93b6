// The command bar's pen controls as the pen-sketch operation sets them:
// the tool buttons 119-122, the layer box 116 and the width box 118,
// without the bar calling the operation back.
//
//   PenSketchBar           the interface the main frame's bar installs
//   penSketchBar           the installed one (the headless one by default)
//   installPenSketchBar    installs another one; returns the previous
//   HeadlessPenSketchBar   keeps what was shown, for tests
#pragma once

#include <cstdint>

class PenSketchBar {
public:
    virtual ~PenSketchBar() = default;
    virtual void ShowTool(int32_t id) = 0;
    virtual void ShowLayer(int32_t layer) = 0;
    virtual void ShowWidth(double width) = 0;
    // The bar's height in pixels, which sizes the palette.
    virtual int32_t Height() const = 0;
};

PenSketchBar& penSketchBar();
PenSketchBar* installPenSketchBar(PenSketchBar* bar);

class HeadlessPenSketchBar : public PenSketchBar {
public:
    int32_t tool = 0;
    int32_t layer = -1;
    double width = 0;
    void ShowTool(int32_t id) override { tool = id; }
    void ShowLayer(int32_t l) override { layer = l; }
    void ShowWidth(double w) override { width = w; }
    int32_t height = 26;
    int32_t Height() const override { return height; }
};
