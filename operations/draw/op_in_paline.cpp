/*
 * Collects a clicked path and turns it into two chains of separate lines, one on either side.
 * path_.vertices holds the fixed points followed by one moving point that tracks the cursor, and
 * from the first path click on step_ is kFirstPointStep plus the number of fixed points; clicking,
 * stepping back and finishing must keep the two in step. The preview and finish both get their
 * chains from OffsetPath with the same two offsets, the preview with the moving point and finish
 * without it. After a finish the widths remain and the next path can start at once.
 */
#include "operations/draw/op_in_paline.h"

#include <cmath>

#include "dialogs/model/command_bar.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_shape.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "geometry/lines.h"
#include "geometry/units.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"

namespace {

constexpr int32_t kAppendedLinesUndo = 30;
constexpr int kEmptyLine = 1;
// The path points Begin keeps room for, whatever is asked.
constexpr int32_t kBeginPoints = 5;
// Points closer than this count as one where a corner is mitred.
constexpr double kSamePoint = 1e-6;
constexpr double kNullComponent = 1e-200;

// The unit normal (−dy, dx) / |(dx, dy)| of the direction a → b; a null
// direction counts as (1, 0).
tagDVT2D unitNormal(tagDVT2D a, tagDVT2D b)
{
    // For (0, 0) → (3, 4) the length is 5 and the normal is (−0.8, 0.6).
    double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // Two equal points would divide by zero below; the answer is the normal of direction (1, 0).
    if (length == 0)
        return {0, 1};
    dx /= length;
    dy /= length;
    return {-dy, dx};
}

tagDVT2D moved(tagDVT2D p, tagDVT2D normal, double d)
{
    return {p.x + d * normal.x, p.y + d * normal.y};
}

// Where the lines of a → b and c → e, each moved by d, meet.
bool mitre(tagDVT2D a, tagDVT2D b, tagDVT2D c, tagDVT2D e, double d, tagDVT2D& out)
{
    // For the corner (0, 0) → (10, 0) → (10, 10) and d = 2 the sides move to y = 2 and x = 8 and
    // meet at (8, 2). With d = −2 they meet at (12, −2), beyond the ends of both moved sides,
    // which is why the meeting point of the lines is used and not of the segments.
    tagDVT2D a2, b2, c2, e2;
    VCKOpInPaLine::OffsetSegment(a, b, d, a2, b2);
    VCKOpInPaLine::OffsetSegment(c, e, d, c2, e2);
    return IntersectLines(a2, b2, c2, e2, out) != 0;
}

// The corner at b where the moved sides a → b and b → c do not meet (a
// path turning back, or a side without length): b moved by the side into
// it, or by the side out of it when the side into it has no length. Taking
// a neighbouring vertex instead would run a line across the shape.
tagDVT2D atVertex(tagDVT2D a, tagDVT2D b, tagDVT2D c, double d)
{
    // A side this short has no dependable direction, so the side leaving b decides.
    if (PointDistance(a, b) < kSamePoint)
        return moved(b, unitNormal(b, c), d);
    return moved(b, unitNormal(a, b), d);
}

} // namespace

void VCKOpInPaLine::OffsetSegment(tagDVT2D a, tagDVT2D b, double d, tagDVT2D& a2, tagDVT2D& b2)
{
    const tagDVT2D normal = unitNormal(a, b);
    a2 = moved(a, normal, d);
    b2 = moved(b, normal, d);
}

std::vector<tagDVT2D> VCKOpInPaLine::OffsetPath(const std::vector<tagDVT2D>& p, double d,
                                                bool closed)
{
    const size_t m = p.size();
    if (m < 2)
        return {};
    std::vector<tagDVT2D> q(m);
    // Two points have no corner to mitre: the closing side would run back over the same segment.
    // They are moved as one segment.
    if (m == 2 && closed) {
        OffsetSegment(p[0], p[1], d, q[0], q[1]);
        return q;
    }
    // The first point: moved, or mitred with the closing segment.
    if (!closed)
        q[0] = moved(p[0], unitNormal(p[0], p[1]), d);
    else if (!mitre(p[m - 1], p[0], p[0], p[1], d, q[0]))
        q[0] = atVertex(p[m - 1], p[0], p[1], d);
    // Inner vertices run from 1 to m − 2; a path of two points has none.
    for (size_t i = 1; i + 1 < m; ++i) {
        // The next side has no usable direction here, so the vertex moves by the side leading into
        // it.
        if (PointDistance(p[i], p[i + 1]) < kSamePoint)
            q[i] = moved(p[i], unitNormal(p[i - 1], p[i]), d);
        else if (!mitre(p[i - 1], p[i], p[i], p[i + 1], d, q[i]))
            q[i] = atVertex(p[i - 1], p[i], p[i + 1], d);
    }
    const tagDVT2D& last = p[m - 1];
    const tagDVT2D& before = p[m - 2];
    // The last corner is mitred with the side back to the first point, and q[0] was mitred with
    // that same side, so the closing line of the chain runs parallel to it.
    if (closed) {
        if (!mitre(before, last, last, p[0], d, q[m - 1]))
            q[m - 1] = atVertex(before, last, p[0], d);
        return q;
    }
    const double dx = last.x - before.x, dy = last.y - before.y;
    // A last segment without length occurs in the preview, as after the first click, when the
    // fixed and the moving point are the same. The segment before it then gives the direction if
    // there is one, so the chain's end does not jump to an unrelated normal.
    const bool nullLast = std::hypot(dx, dy) < kSamePoint ||
                          (std::fabs(dx) < kNullComponent && std::fabs(dy) < kNullComponent);
    if (!nullLast)
        q[m - 1] = moved(last, unitNormal(before, last), d);
    else if (m >= 3)
        q[m - 1] = moved(before, unitNormal(p[m - 3], before), d);
    else
        q[m - 1] = moved(before, unitNormal(before, last), d);
    return q;
}

std::u16string VCKOpInPaLine::GetKeyInPrompt() const
{
    if (step_ < kFirstPointStep)
        return u"幅を指定";
    return step_ == kFirstPointStep ? u"通過点を指定" : u"通過点を指定又は、終了";
}

std::u16string VCKOpInPaLine::GetStatusPrompt() const
{
    if (step_ < kFirstPointStep)
        return u"全幅、線幅を入力してください。";
    return step_ == kFirstPointStep ? u"通過点を指定してください。"
                                    : u"通過点を指定してください、又は終了してください。";
}

std::vector<int32_t> VCKOpInPaLine::GetOptionControls() const
{
    // Negative while the widths are being asked for, so finishing is not offered then. The limits
    // of 3 points closed and 2 open match what OnOptionCommand accepts.
    const int32_t fixed = step_ - kFirstPointStep;
    if (fixed >= (GetPolylineCloseMode() != 0 ? 3 : 2))
        return {CommandBarId::kModeCombo, kOpenClosedList, kFinishButton};
    return {CommandBarId::kModeCombo, kOpenClosedList};
}

int VCKOpInPaLine::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    (void)VCKOperate::Begin(document, commandId, kBeginPoints);
    // The call that follows arrives with its point unused: below kFirstPointStep OnPoint opens the
    // width dialog. If that is cancelled, the widths can still be typed.
    ApplyCurrentAttributes(&path_);
    (void)OnPoint(0, {}, {0, 0}, {0, 0});
    return 1;
}

int VCKOpInPaLine::EditWidths()
{
    CDlgInputPaLine dialog;
    dialog.SetValues(totalWidth_, lineWidth_);
    const int result = dialogHost().Show(dialog);
    // The dialog's figures are in the current unit while the members are in mm, hence the
    // conversion.
    if (result == kIdOk) {
        totalWidth_ = CurrentUnitToMm(dialog.totalWidth);
        lineWidth_ = CurrentUnitToMm(dialog.lineWidth);
    }
    return result;
}

int VCKOpInPaLine::DrawFeedback(CKDrawContext& ctx)
{
    const std::vector<tagDVT2D>& p = path_.vertices;
    if (step_ < 1 || p.size() < 2 || !ctx.dc || ctx.IsPrinting())
        return 1;
    for (size_t i = 1; i < p.size(); ++i)
        DrawXorLine(*ctx.dc, p[i - 1], p[i]);
    // The two offsets differ by exactly the total width. Total 10 and line width 2 give −2 and 8;
    // the defaults 10 and 5 give −5 and 5. The chains are drawn open even when the list says
    // closed.
    for (const double d : {-lineWidth_, totalWidth_ - lineWidth_}) {
        const std::vector<tagDVT2D> q = OffsetPath(p, d, false);
        for (size_t i = 1; i < q.size(); ++i)
            DrawXorLine(*ctx.dc, q[i - 1], q[i]);
    }
    return 1;
}

int VCKOpInPaLine::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    std::vector<tagDVT2D>& v = path_.vertices;
    if (step_ < kFirstPointStep) {
        if (EditWidths() != kIdOk)
            return 0;
        step_ = kFirstPointStep;
        return 1;
    }
    if (step_ == kFirstPointStep) {
        // The same point twice: the first is fixed, the second becomes the moving point.
        v.assign(2, snapped);
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = kFirstPointStep + 1;
        return 1;
    }
    // Tested before the click is fixed, so the closing click adds no point on top of the first
    // one.
    if (ClosesAtStart(v, flags, snapped)) {
        if (document_)
            document_->lastInputPoint = v.front();
        finish(true);
        return 1;
    }
    // A refused point must not advance step_, or it would no longer match the number of fixed
    // points.
    if (!FixMovingPoint(v, flags, snapped))
        return 0;
    if (document_)
        document_->lastInputPoint = v.back();
    ++step_;
    return 1;
}

int VCKOpInPaLine::StepBack(uint32_t, DcPoint)
{
    std::vector<tagDVT2D>& v = path_.vertices;
    if (step_ == 0)
        return 0;
    --step_;
    tagDVT2D remembered{};
    // Removing the last vertex drops the moving point and turns the newest fixed point into the
    // moving one, which matches the lowered step_.
    if (v.size() > 2) {
        (void)path_.DeleteVertex(path_.VertexCount() - 1);
    } else if (!v.empty()) {
        // One fixed point was left. It is taken back as well, but remembered so that the cursor
        // can return to it.
        v.pop_back();
        if (v.size() == 1) {
            remembered = v.front();
            v.clear();
        }
    }
    // Going back past the first path point asks for the widths again. If the dialog is cancelled,
    // step_ stays on the width step and the value can be typed.
    if (step_ < kFirstPointStep) {
        UpdatePrompt(1);
        v.clear();
        if (EditWidths() == kIdOk)
            step_ = kFirstPointStep;
        return 1;
    }
    MoveCursorTo(v.empty() ? remembered : v.back());
    return 1;
}

int VCKOpInPaLine::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    std::vector<tagDVT2D>& v = path_.vertices;
    if (step_ <= kFirstPointStep || v.size() < 2)
        return 0;
    DragMovingPoint(v, flags, snapped, view_, point);
    return 1;
}

int VCKOpInPaLine::OnKeyIn()
{
    if (step_ < kFirstPointStep) {
        double width = 0;
        // Bad input is reported and the step stays, so the same width is asked for again.
        if (const int code = ReadKeyInValue(width, 1); code != 0) {
            (void)documentFrame().ShowInputError(code);
            return 0;
        }
        (step_ == 0 ? totalWidth_ : lineWidth_) = width;
        ++step_;
        return 1;
    }
    tagDVT2D typed{};
    if (const int code = ReadKeyInPoint(typed); code != 0) {
        (void)documentFrame().ShowInputError(code);
        // An empty line ends the path once a first point is fixed; before that there is nothing to
        // finish.
        if (code == kEmptyLine && step_ > kFirstPointStep)
            return OnOptionCommand(kFinishButton);
        return 0;
    }
    // Passed without flags, so a typed point is not turned by the angle step.
    return OnPoint(0, {}, typed, typed);
}

int VCKOpInPaLine::OnOptionCommand(int32_t control)
{
    if (control == kOpenClosedList)
        return 1; // the caller shows the prompts and controls again
    if (control != kFinishButton)
        return 0;
    const auto k = path_.vertices.size(); // fixed and moving
    const bool closed = GetPolylineCloseMode() != 0;
    // k counts the moving point too: 3 means two fixed points, enough for an open pair but not for
    // a closed one. Too few points are ignored and the path stays as it is.
    if (k <= 2 || (k == 3 && closed))
        return 1;
    finish(closed);
    return 1;
}

void VCKOpInPaLine::finish(bool closed)
{
    std::vector<tagDVT2D> fixed = path_.vertices;
    // Needs a non-empty path. Both callers ensure that: a click on the start needs at least three
    // points, and the finish command has checked the count.
    fixed.pop_back(); // the moving point
    const size_t m = fixed.size();
    // Four fixed points give 4 lines per chain when closed and 3 when open, so 8 or 6 lines in
    // all.
    const size_t n = closed ? m : m - 1;

    CKRVLine pattern;
    ApplyCurrentAttributes(&pattern);
    std::vector<std::unique_ptr<CKRsVt>> lines;
    for (const double d : {-lineWidth_, totalWidth_ - lineWidth_}) {
        const std::vector<tagDVT2D> q = OffsetPath(fixed, d, closed);
        // The size test guards the indexing, since OffsetPath returns no points for a path of
        // fewer than two.
        for (size_t i = 0; i < n && q.size() == m; ++i) {
            std::unique_ptr<CKRsVt> copy = pattern.Clone();
            auto& line = static_cast<CKRVLine&>(*copy);
            line.start = q[i];
            // The remainder matters for the last line of a closed chain, which runs from point m −
            // 1 back to point 0. In an open chain i + 1 stays below m.
            line.end = q[(i + 1) % m];
            lines.push_back(std::move(copy));
        }
    }
    // The record opens before the first line goes in and keeps them all.
    const auto count = static_cast<int32_t>(lines.size());
    (void)AppendEntitiesWithUndo(std::move(lines), kAppendedLinesUndo, UndoParam(count));
    // The path must be emptied together with the step, since kFirstPointStep means that no point
    // is fixed yet.
    path_.vertices.clear();
    step_ = kFirstPointStep;
}
