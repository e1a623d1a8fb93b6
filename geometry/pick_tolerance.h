// The pick tolerance: how far from an element a pick still hits it, in
// millimetres. Hit tests take it from their caller: a view hands on its own
// with each mouse event (8 device pixels at its zoom), so two views at
// different zooms never share one; picks outside a view use the default.
// The trace tolerance stays process-wide: tracing switches it while it
// works (TraceTolerances) and picks with it. User-interface thread only.
#pragma once

// The pick tolerance of a pick that no view made.
inline constexpr double kDefaultPickTolerance = 2.0;
// How far outside its box a pen-sketch stroke is still looked for.
extern double TraceTolerance; // 1.0 at start
