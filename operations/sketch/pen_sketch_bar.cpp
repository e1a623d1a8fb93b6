/*
 * Keeps a pointer to the installed bar, which it does not own, and falls back to a static headless
 * one while that is null.
 */
#include "operations/sketch/pen_sketch_bar.h"

namespace {

PenSketchBar*& installed()
{
    static PenSketchBar* bar = nullptr;
    return bar;
}

} // namespace

PenSketchBar& penSketchBar()
{
    static HeadlessPenSketchBar headless;
    PenSketchBar* bar = installed();
    return bar ? *bar : headless;
}

PenSketchBar* installPenSketchBar(PenSketchBar* bar)
{
    PenSketchBar* previous = installed();
    installed() = bar;
    return previous;
}
