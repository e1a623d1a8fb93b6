/*
 * Erases the stretch of an element between the crossings on either side of a click, in a single
 * pick. OnPoint selects the element, projects the click onto it, gathers the crossings with other
 * visible elements and lets FindEraseSection choose the two ends. With two ends found, TrimAt
 * makes a record that ApplyPieceErase carries out; with none, EraseWhole removes the element under
 * its own undo record. The section finders differ by kind: lines compare directions, round kinds
 * compare lengths along the curve, and splines compare parameter distances. Both paths clear
 * highlighted_ before the element can change.
 */
#include "operations/erase/op_clip_sect.h"

#include <array>
#include <cmath>
#include <new>
#include <optional>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/arc_extent.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/trace/entity_intersections.h"
#include "entities/trace/trace_path.h"
#include "operations/erase/erase_common.h"
#include "operations/erase/piece_erase.h"
#include "platform/math_constants.h"

namespace {

constexpr int32_t kEraseUndo = 17;
constexpr int kHintBox = 1;
// Boxes meet with this slack on each side (mm).
constexpr double kBoxSlack = 1e-6;
// Section ends closer than this are one place.
constexpr double kDistinct = 1e-6;
// Sweeps below this (radians) are a full turn.
constexpr double kFullTurn = 1e-6;

double distance(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Meant for unit vectors: opposite directions such as (1, 0) and (-1, 0) differ by 2, far above
// the tolerances used here.
bool sameDirection(tagDVT2D u, tagDVT2D v, double tolerance)
{
    return std::fabs(u.x - v.x) < tolerance && std::fabs(u.y - v.y) < tolerance;
}

tagDVT2D unitToward(tagDVT2D from, tagDVT2D to)
{
    const double d = distance(from, to);
    // Coinciding points have no direction; the fixed (1, 0) avoids a division by zero.
    return d < 1e-200 ? tagDVT2D{1, 0} : tagDVT2D{(to.x - from.x) / d, (to.y - from.y) / d};
}

// Sorts the crossings by their direction from f and keeps the nearest on each side. On a line from
// (0, 0) to (10, 0) with f at x = 5 and crossings at x = 2, 3 and 8, the first side improves from
// 2 to 3 and the second takes 8, so a is at 3 and b at 8.
bool lineSection(const CKRVLine& line, tagDVT2D f, const std::vector<tagDVT2D>& points, tagDVT2D& a,
                 tagDVT2D& b)
{
    std::array<tagDVT2D, 2> direction{};
    std::array<double, 2> best{1e200, 1e200};
    std::array<tagDVT2D, 2> end{};
    int directions = 0;
    const tagDVT2D none{0, 0};
    for (const tagDVT2D& p : points) {
        const tagDVT2D u = unitToward(f, p);
        const double d = distance(f, p);
        for (int k = 0; k < 2; ++k) {
            if (sameDirection(u, direction[k], 1e-6)) {
                if (d < best[k]) {
                    best[k] = d;
                    end[k] = p;
                }
                break;
            }
            // A zero vector marks an unused slot. A unit vector cannot match it in the test above,
            // so the first crossing on a new side always lands here.
            if (direction[k] == none) {
                direction[k] = u;
                best[k] = d;
                end[k] = p;
                ++directions;
                break;
            }
        }
    }
    // No crossing at all: the caller then erases the whole line.
    if (directions == 0)
        return false;
    if (directions == 1) {
        // Crossed on one side: on to the line's end on the other.
        const tagDVT2D toStart = unitToward(f, line.start);
        // Normally the two ends lie on opposite sides of f. When both lie the same way, f is at or
        // beyond an end of the line, and the nearer end is taken. Otherwise the end away from the
        // crossing is: with f at x = 5 and one crossing at x = 3, b becomes the end at x = 10.
        const tagDVT2D toEnd = unitToward(f, line.end);
        if (sameDirection(toStart, toEnd, 1e-10))
            end[1] = distance(f, line.start) <= distance(f, line.end) ? line.start : line.end;
        else
            end[1] = sameDirection(direction[0], toStart, 1e-6) ? line.end : line.start;
    }
    a = end[0];
    b = end[1];
    return true;
}

// The sweep from parameter `from` to `to` in the sense (0 decreasing, 1
// increasing angle), a full turn when below kFullTurn.
double sweep(double from, double to, int sense)
{
    // fmod keeps the sign of its first argument, so a negative result gets one turn added. From
    // 350 to 10 degrees, the increasing sense gives -340 and then 20; the decreasing sense gives
    // 340 directly.
    double s = sense == 1 ? to - from : from - to;
    s = std::fmod(s, 2 * kPi);
    if (s < 0)
        s += 2 * kPi;
    return s < kFullTurn ? 2 * kPi : s;
}

// Length along a circle or an ellipse from f to p in the sense.
class RoundLength {
public:
    // Circles and arcs need only the radius. Both elliptic kinds get a scratch arc with the shape
    // copied once, whose ends are then set anew by each call. The default branch casts to
    // CKRVEarc, so no kind beyond these four may be passed in.
    explicit RoundLength(const CKRsVt& element) : element_(element)
    {
        switch (element.GetType()) {
        case kTypeCircle: radius_ = static_cast<const CKRVCircle&>(element).radius; break;
        case kTypeArc: radius_ = static_cast<const CKRVArc&>(element).radius; break;
        case kTypeOval: {
            const auto& o = static_cast<const CKRVOval&>(element);
            ellipse_.emplace();
            ellipse_->centre = o.centre;
            ellipse_->a = o.a;
            ellipse_->b = o.b;
            ellipse_->rot = o.rot;
            break;
        }
        default: {
            const auto& e = static_cast<const CKRVEarc&>(element);
            ellipse_.emplace();
            ellipse_->centre = e.centre;
            ellipse_->a = e.a;
            ellipse_->b = e.b;
            ellipse_->rot = e.rot;
            break;
        }
        }
    }
    double operator()(tagDVT2D f, tagDVT2D p, int sense)
    {
        // On an ellipse equal angles do not cover equal lengths, so the sweep alone cannot rank
        // crossings there. On a circle of radius 10, a quarter turn gives about 15.7.
        const double s = sweep(element_.ParamOfPoint(f), element_.ParamOfPoint(p), sense);
        if (!ellipse_)
            return s * radius_;
        // An elliptic arc running through increasing angle from its start.
        CKRVEarc& arc = *ellipse_;
        // Going from f to p through decreasing angle covers the same arc as going from p to f
        // through increasing angle, so the ends are swapped and the direction stays 1. A full turn
        // is passed with coinciding ends.
        arc.direction = 1;
        arc.start = sense == 1 ? f : p;
        arc.end = s >= 2 * kPi ? arc.start : (sense == 1 ? p : f);
        return EllipticArcLength(arc);
    }

private:
    const CKRsVt& element_;
    double radius_ = 0;
    std::optional<CKRVEarc> ellipse_;
};

// Finds the nearest crossing from f in each sense. On a circle with f at 0 degrees and crossings
// at 90 and 300, the decreasing sense reaches 300 after 60 degrees and the increasing one reaches
// 90 after 90, so a is at 300 and b at 90.
bool closedSection(const CKRsVt& element, tagDVT2D f, const std::vector<tagDVT2D>& points,
                   tagDVT2D& a, tagDVT2D& b)
{
    if (points.empty())
        return false;
    RoundLength length(element);
    std::array<double, 2> best{0, 0};
    std::array<tagDVT2D, 2> end{};
    for (size_t i = 0; i < points.size(); ++i) {
        for (int sense = 0; sense < 2; ++sense) {
            const double l = length(f, points[i], sense);
            if (i == 0 || l < best[size_t(sense)]) {
                best[size_t(sense)] = l;
                end[size_t(sense)] = points[i];
            }
        }
    }
    // One crossing, or several at one place, bounds no section, so the whole element is erased.
    if (distance(end[0], end[1]) < kDistinct)
        return false;
    // The nearer of the two ends becomes a.
    if (best[1] < best[0])
        std::swap(end[0], end[1]);
    a = end[0];
    b = end[1];
    return true;
}

// Works as for closed kinds, except that the arc's own ends limit the search. For an arc from 0 to
// 180 degrees with direction 1, f at 90 and one crossing at 45, the decreasing sense stops at 45
// and the increasing one at the arc's end at 180.
bool arcSection(const CKRsVt& element, tagDVT2D f, const std::vector<tagDVT2D>& points, tagDVT2D& a,
                tagDVT2D& b)
{
    if (points.empty())
        return false;
    tagDVT2D start, finish;
    int32_t direction = 0;
    if (element.GetType() == kTypeArc) {
        const auto& arc = static_cast<const CKRVArc&>(element);
        start = arc.start;
        finish = arc.end;
        direction = arc.direction;
    } else {
        const auto& arc = static_cast<const CKRVEarc&>(element);
        start = arc.start;
        finish = arc.end;
        direction = arc.direction;
    }
    // The arc's end reached going through decreasing angle (sense 0) and
    // through increasing angle (sense 1).
    const std::array<tagDVT2D, 2> stop{direction == 0 ? finish : start,
                                       direction == 0 ? start : finish};
    RoundLength length(element);
    std::array<tagDVT2D, 2> end{};
    for (int sense = 0; sense < 2; ++sense) {
        tagDVT2D best = stop[size_t(sense)];
        // Starting from the arc's end means a crossing that could only be reached beyond it has
        // the greater length and loses.
        double bestLength = length(f, best, sense);
        bool atStop = true;
        for (const tagDVT2D& p : points) {
            const double l = length(f, p, sense);
            // A crossing exactly as far as the arc's end replaces it once; after that only a
            // shorter length wins.
            if (l < bestLength || (l == bestLength && atStop)) {
                best = p;
                bestLength = l;
                atStop = false;
            }
        }
        end[size_t(sense)] = best;
    }
    a = end[0];
    b = end[1];
    return true;
}

// Ranks crossings by their parameter distance from f, with b ahead and a behind.
bool nurbsSection(const CKRsVt& curve, tagDVT2D f, const std::vector<tagDVT2D>& points, tagDVT2D& a,
                  tagDVT2D& b)
{
    if (points.empty())
        return false;
    const double t = curve.ParamOfPoint(f);
    const std::optional<EndPoints> ends = curve.GetEndPoints();
    if (!ends) {
        // Closed: the nearest crossing ahead and the nearest behind.
        double nearest = 0, farthest = 0;
        // With distances of 2, 5 and 9, b takes the crossing at 2 and a the one at 9. A single
        // crossing fills both, and the check after the loop then reports no section.
        for (size_t i = 0; i < points.size(); ++i) {
            const double d = curve.ParamDistance(0, t, &points[i]);
            if (i == 0 || d < nearest) {
                nearest = d;
                b = points[i];
            }
            if (i == 0 || d > farthest) {
                farthest = d;
                a = points[i];
            }
        }
        return distance(a, b) >= kDistinct;
    }
    // On an open spline the sign tells the side: distances of -3, -1 and 4 give a the crossing at
    // -1 and b the one at 4. A distance of exactly 0 counts as ahead.
    bool ahead = false, behind = false;
    double bestAhead = 0, bestBehind = 0;
    for (const tagDVT2D& p : points) {
        const double d = curve.ParamDistance(0, t, &p);
        if (d >= 0 && (!ahead || d < bestAhead)) {
            ahead = true;
            bestAhead = d;
            b = p;
        } else if (d < 0 && (!behind || -d < bestBehind)) {
            behind = true;
            bestBehind = -d;
            a = p;
        }
    }
    // A side without a crossing runs to the curve's own end.
    if (!ahead)
        b = ends->end;
    if (!behind)
        a = ends->start;
    return true;
}

} // namespace

bool FindEraseSection(const CKRsVt& element, tagDVT2D f, const std::vector<tagDVT2D>& crossings,
                      tagDVT2D& a, tagDVT2D& b)
{
    // When the result is false, a and b must not be used: a closed spline may have written to them
    // already.
    switch (element.GetType()) {
    case kTypeLine: return lineSection(static_cast<const CKRVLine&>(element), f, crossings, a, b);
    case kTypeCircle:
    case kTypeOval: return closedSection(element, f, crossings, a, b);
    case kTypeArc:
    case kTypeEarc: return arcSection(element, f, crossings, a, b);
    case kTypeNurbs: return nurbsSection(element, f, crossings, a, b);
    default: return false;
    }
}

std::u16string VCKOpClipSect::GetTitle() const
{
    return u"区間消去";
}

std::u16string VCKOpClipSect::GetKeyInPrompt() const
{
    return u"要素を指定";
}

std::u16string VCKOpClipSect::GetStatusPrompt() const
{
    return u"要素を指定してください。";
}

std::vector<int32_t> VCKOpClipSect::GetOptionControls() const
{
    std::vector<int32_t> controls = VCKOperate::GetOptionControls();
    // Crossings reads the choice made in this list.
    controls.push_back(kGuideLineList);
    return controls;
}

int VCKOpClipSect::DrawFeedback(CKDrawContext&)
{
    return 1;
}

int VCKOpClipSect::StepBack(uint32_t, DcPoint)
{
    // Each pick completes its erase at once, so there is no earlier step to return to.
    return 0;
}

int VCKOpClipSect::OnKeyIn()
{
    tagDVT2D typed;
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    (void)OnPoint(kTypedPoint, {}, typed, typed);
    return 1;
}

std::vector<tagDVT2D> VCKOpClipSect::Crossings(const CKRsVt& element, int32_t index) const
{
    std::vector<tagDVT2D> points;
    const CKRsVtGrp& root = *document_->RootGroup();
    // The table has 255 entries, so the loop skips any layer number outside 0 to 254 before
    // indexing it.
    const std::array<uint8_t, 255> shown = LayerVisibilityTable(docApp().active);
    // Construction lines bound a section only while the first entry of the list is chosen.
    const bool guidesCut = documentFrame().OptionListSelection(kGuideLineList) == 0;
    DBox box;
    // An element without a box yields no crossings, which leads to its whole erase.
    if (!element.GetBoundingBox(box))
        return points;
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt& other = *root.At(i);
        if (i == index)
            continue;
        if (other.layer < 0 || other.layer >= 255 || shown[size_t(other.layer)] == 0)
            continue;
        if (other.IsConstructionLine() && !guidesCut)
            continue;
        DBox otherBox;
        if (!other.GetBoundingBox(otherBox))
            continue;
        // This cheap test spares most pairs the intersection search. The slack keeps boxes that
        // merely touch, as when a line ends exactly on another.
        if (otherBox.minX > box.maxX + kBoxSlack || otherBox.maxX < box.minX - kBoxSlack ||
            otherBox.minY > box.maxY + kBoxSlack || otherBox.maxY < box.minY - kBoxSlack)
            continue;
        CKTVt2Ds found;
        if (GetEntityIntersections(element, other, found, 1) <= 0)
            continue;
        for (int64_t k = 0; k < found.GetSize(); ++k)
            points.push_back(found[k]);
    }
    return points;
}

int VCKOpClipSect::OnPoint(uint32_t, DcPoint, tagDVT2D raw, tagDVT2D)
{
    if (!document_)
        return 1;
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    int32_t index = -1;
    double d2 = 0;
    if (!root.HitTest(raw, pickTolerance_, index, d2) || index < 0 || index >= root.Count())
        return 1;
    // Clearing comes first, so that the picked element ends up as the only selected one;
    // EraseWhole relies on that.
    if (!doc.selection.indices.empty())
        DeselectAllEntities(doc);
    CKRsVt& element = *root.At(index);
    if (!IsErasableKind(element.GetType()) ||
        (element.GetStatus() & (kStatusGroupHead | kStatusGroupMember)) != 0)
        return 1;
    element.OrStatus(kStatusSelected);
    doc.selection.UpdateEntity(element, static_cast<uint32_t>(index), 0);
    elementIndex_ = index;
    highlighted_ = &element;
    highlightedIndex_ = index;
    points_.clear();

    // The click itself (typed or not) chooses the section.
    tagDVT2D foot;
    // If the projection fails, the click itself stands in for the foot.
    if (!element.ProjectPoint(raw, foot))
        foot = raw;
    tagDVT2D a, b;
    if (!FindEraseSection(element, foot, Crossings(element, index), a, b)) {
        EraseWhole();
        return 1;
    }
    CMxPtrk record;
    // The foot goes between the two ends so that TrimAt cuts the side that was clicked.
    if (element.TrimAt(a, foot, b, record, 0)) {
        record.group = &root;
        record.entityIndex = index;
        RecordErasePiece(pathB_, record, ReplacesEqualPiece());
        points_.assign(1, record.end);
        doc.lastInputPoint = record.end;
    }
    // The pointers are cleared and the redraw sent while the element is still in place; after
    // ApplyPieceErase it is not touched again.
    highlighted_ = nullptr;
    highlightedIndex_ = -1;
    RedrawElementIn(doc, element, kHintEntityRedraw);
    (void)ApplyPieceErase(*this, doc, pathB_);
    return 1;
}

void VCKOpClipSect::EraseWhole()
{
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    // A local copy is needed because elementIndex_ is reset during the removal.
    const int32_t index = elementIndex_;
    // The element goes with the record; nothing may point at it after.
    highlighted_ = nullptr;
    highlightedIndex_ = -1;
    // Taken while the element is still selected and present, since its area has to be redrawn
    // after it has gone.
    DBox box = DBox::Empty();
    (void)doc.GetSelectionExtents(box);
    CKUndoMgr& undo = doc.UndoManager();
    // Declared outside the try block so that, if EndRecord runs out of memory, the finished
    // removal still marks the document as modified.
    bool removed = false;
    try {
        if (undo.BeginRecord(kEraseUndo, UndoParam{}, 1)) {
            // The selection is the element alone: taking it out by its
            // index needs no memory, so the record never stands without
            // the removal.
            root.RemoveFromDrawOrder(root.At(index));
            // Leaving the draw order needs the element's pointer, so it comes before this line.
            // From here taken owns the element and frees it at the end of the block, after the
            // record is closed.
            const std::unique_ptr<CKRsVt> taken = root.RemoveAt(index);
            doc.selection.Empty();
            removed = taken != nullptr;
            elementIndex_ = -1;
            undo.EndRecord(removed ? 1 : 0);
        }
    } catch (const std::bad_alloc&) {
        // The record could not take the state after; the removal stands.
    }
    // Only a removal changes the drawing.
    if (removed)
        SetModifiedAndRefreshGrips(1);
    else
        DeselectAllEntities(doc);
    // Sent in both cases, since a failed removal still has a highlight to take off the screen.
    documentFrame().UpdateAllViews(doc, kHintBox, &box);
}
