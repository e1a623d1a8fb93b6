// Loop tracing around a point: the closed chain of entity pieces that
// surrounds a clicked point, for loop selection, hatching, section erase and
// the offset of a picked boundary.
//
//   TraceLoopAtPoint   traces the loop and adds it to a path, or removes an
//                      equal loop already there
//   EntityTangentAt    the unit direction of an entity at a point
//
// Method: a ray from the point to the right crosses the candidate entities;
// from each crossing in x order the walk leaves going up (y increasing), so
// that the point lies on its left and loops run through increasing angle.
// At every knot — where the walk may leave the current entity for another —
// the continuations are tried in a fixed order: left turns first, nearest
// and sharpest first; then straight and right turns, farthest and
// straightest first. The search is depth first with backtracking over an
// explicit stack, so its depth is bounded by memory, not by the call stack.
// A knot list tried in full goes to the visited list and its knots are
// never tried again, which bounds the search by the number of distinct
// knots. A chain closes when it comes back to the start of its first piece
// and the point lies inside the pieces joined as entities.
//
// Tolerances: the tracing set (0.001) is in force while the loop is traced
// and compared with the path; the saved trace tolerance is restored after.
#pragma once

#include <cstdint>
#include <functional>

#include "geometry/dvt2d.h"

class CKRsVt;
class CKRsVtGrp;
class CMxTrackPath;

// The offset command leaves splines out of its loops.
constexpr int32_t kOffsetCommandId = 33612;

struct CKLoopTracer {
    CKRsVtGrp* group = nullptr;
    int aborted = 0;       // set when the user cancelled; cleared by each trace
    int32_t commandId = 0; // of the operation that traces
    // Asked between knots: true when an Escape key press or a mouse-button
    // press waits in the operation's input, which cancels the search and
    // stays there for the operation to handle.
    std::function<bool()> cancelPending;
};

// Traces the loop around p and appends it to `path` as a new loop, or, when
// `path` holds an equal loop, removes that one if `toggle` is set (false
// otherwise). `box` receives the box of the loop added or removed. False,
// with `path` unchanged, when no loop surrounds p or the search was
// cancelled. Candidates are the entities of the tracer's group on visible
// layers of the active document, construction lines excepted. A polyline,
// open or closed, bounds as the lines of its sides would: a piece along a
// side names the polyline with both its points given.
bool TraceLoopAtPoint(CKLoopTracer& tracer, tagDVT2D p, CMxTrackPath& path, DBox& box, bool toggle);

// The unit tangent of the entity at q in its own direction (circles and
// ellipses through increasing angle); 0 when it has none.
int EntityTangentAt(const CKRsVt& entity, tagDVT2D q, tagDVT2D& out);
