/*
 * Builds one polyline at a time from clicked or typed vertices. While step_ is n, the vertex list
 * holds n fixed vertices at 0 to n − 1 and the moving one at index n; OnPoint, OnDrag and StepBack
 * all rely on this. Every finish, whether by button, empty line or a click on the start, goes
 * through commit, which drops the moving vertex and resets the state for the next polyline.
 */
#include "operations/draw/op_in_polyline.h"

#include "dialogs/model/command_bar.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"

namespace {

// The command line's code of an empty line.
constexpr int kEmptyLine = 1;

} // namespace

int32_t VCKOpInPolyLine::fixedNeeded()
{
    return GetPolylineCloseMode() != 0 ? 3 : 2;
}

std::u16string VCKOpInPolyLine::GetKeyInPrompt() const
{
    return step_ == 0 ? u"開始点を指定" : u"頂点を指定";
}

std::u16string VCKOpInPolyLine::GetStatusPrompt() const
{
    return step_ == 0 ? u"開始点を指定してください。" : u"頂点を指定してください。";
}

std::vector<int32_t> VCKOpInPolyLine::GetOptionControls() const
{
    if (step_ >= fixedNeeded())
        return {CommandBarId::kModeCombo, kOpenClosedList, kFinishButton};
    return {CommandBarId::kModeCombo, kOpenClosedList};
}

int VCKOpInPolyLine::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    // commit clears only the vertices, so the attributes set here stay on the member for each
    // polyline of this run.
    ApplyCurrentAttributes(&polyline_);
    return result;
}

int VCKOpInPolyLine::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ >= 1 && ctx.dc && !ctx.IsPrinting() && polyline_.VertexCount() >= 2)
        DrawEntityOutline(*ctx.dc, polyline_, Rop2::NotXorPen, nullptr, 0);
    return 1;
}

int VCKOpInPolyLine::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    std::vector<tagDVT2D>& v = polyline_.vertices;
    if (step_ == 0) {
        v.assign(2, snapped); // the first vertex and the moving one
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    // This test comes before FixMovingPoint, which would otherwise store the start a second time.
    // The start is also read before commit, which empties the list.
    if (ClosesAtStart(v, flags, snapped)) {
        if (document_)
            document_->lastInputPoint = v.front();
        commit(true);
        return 1;
    }
    if (!FixMovingPoint(v, flags, snapped))
        return 0;
    if (document_)
        document_->lastInputPoint = v.back();
    ++step_;
    return 1;
}

int VCKOpInPolyLine::StepBack(uint32_t, DcPoint)
{
    std::vector<tagDVT2D>& v = polyline_.vertices;
    if (step_ == 0)
        return 0;
    // The moving vertex goes; the fixed one before it moves from now on.
    const auto n = step_;
    // With 3 fixed vertices, index 3 is the moving one and is deleted. Vertex 2 becomes the moving
    // one, and the cursor is put on it so that it does not jump at the next drag.
    const tagDVT2D previous =
        v.size() >= static_cast<size_t>(n) ? v[static_cast<size_t>(n) - 1] : tagDVT2D{};
    (void)polyline_.DeleteVertex(n);
    step_ = n - 1;
    MoveCursorTo(previous);
    // Stepping back from the first vertex leaves one point in the list, which must go because step
    // 0 starts with no vertices.
    if (step_ == 0)
        v.clear();
    return 1;
}

int VCKOpInPolyLine::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    std::vector<tagDVT2D>& v = polyline_.vertices;
    if (step_ < 1 || v.size() < 2)
        return 0;
    DragMovingPoint(v, flags, snapped, view_, point);
    return 1;
}

int VCKOpInPolyLine::OnKeyIn()
{
    tagDVT2D typed{};
    if (const int code = ReadKeyInPoint(typed); code != 0) {
        (void)documentFrame().ShowInputError(code);
        // An empty line acts as the finish button, whose own count check still applies: with too
        // few vertices nothing is committed.
        if (code == kEmptyLine && step_ >= 1)
            return OnOptionCommand(kFinishButton);
        return 0;
    }
    return OnPoint(0, {}, typed, typed);
}

int VCKOpInPolyLine::OnOptionCommand(int32_t control)
{
    if (control != kFinishButton)
        return 1;
    const int32_t closeMode = GetPolylineCloseMode();
    const int32_t k = polyline_.VertexCount(); // fixed and moving
    // The moving vertex is counted here, so a closed polyline needs k = 4, that is 3 fixed ones.
    // This matches the step_ test that shows the button.
    if (k <= (closeMode != 0 ? 3 : 2))
        return 1;
    commit(closeMode != 0);
    return 1;
}

void VCKOpInPolyLine::commit(bool closed)
{
    (void)polyline_.DeleteVertex(polyline_.VertexCount() - 1);
    polyline_.open = closed ? 0 : 1;
    // The last input point is the last vertex already.
    (void)CommitNewEntity(polyline_);
    polyline_.vertices.clear();
    step_ = 0;
}
