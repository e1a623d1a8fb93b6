#include "operations/draw/op_in_cloud.h"

#include <cmath>
#include <new>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_rect.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "geometry/angles.h"
#include "geometry/circle_intersections.h"
#include "geometry/units.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"
#include "platform/profile.h"

namespace {

constexpr int32_t kPoints = 3;
constexpr int32_t kModeList = 101;
constexpr int32_t kFinish = 112;
constexpr int kEmptyLine = 1;
// How close two points are to count as one (mm).
constexpr double kSame = 1e-6;
// The probe's distance from the first side (mm).
constexpr double kProbe = 1.0;
// A rest shorter than this share of its side is spread over the side's arcs.
constexpr double kSpreadRest = 0.1;

double length(tagDVT2D v)
{
    return std::hypot(v.x, v.y);
}

bool near(tagDVT2D a, tagDVT2D b)
{
    return length({a.x - b.x, a.y - b.y}) <= kSame;
}

// `d` turned a quarter turn: +1 gives (−dy, dx), −1 (dy, −dx).
tagDVT2D quarterTurn(tagDVT2D d, int sense)
{
    return sense > 0 ? tagDVT2D{-d.y, d.x} : tagDVT2D{d.y, -d.x};
}

// Whether the point lies inside the closed polygon by the ray towards −x.
// A side counts when exactly one of its ends lies above the probe's level:
// a vertex on that level is then counted once, by one of its two sides (or
// by neither at a peak), and a level side never.
bool probeInside(std::span<const tagDVT2D> w, tagDVT2D probe)
{
    const size_t n = w.size();
    int crossings = 0;
    for (size_t i = 0; i < n; ++i) {
        const tagDVT2D a = w[(i + n - 1) % n];
        const tagDVT2D b = w[i];
        if ((a.y > probe.y) == (b.y > probe.y))
            continue;
        const double x = a.x + (probe.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x < probe.x)
            ++crossings;
    }
    return crossings % 2 == 1;
}

// One arc from s to e whose middle lies `rise` along `bulge` from the
// chord's middle; null for a flat one.
std::unique_ptr<CKRVArc> arcOver(tagDVT2D s, tagDVT2D e, double rise, tagDVT2D bulge, int sense)
{
    const tagDVT2D middle{(s.x + e.x) / 2 + rise * bulge.x, (s.y + e.y) / 2 + rise * bulge.y};
    tagDVT2D centre{};
    double radius = 0;
    if (!CalcCircleCenter3P(s, middle, e, centre, radius))
        return nullptr;
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = centre;
    arc->radius = radius;
    arc->direction = 0;
    // Direction 0 runs counter-clockwise on the sheet from start to end.
    arc->start = sense > 0 ? s : e;
    arc->end = sense > 0 ? e : s;
    return arc;
}

// The end of `arc` that lies at `corner`, or null.
tagDVT2D* endAt(CKRVArc& arc, tagDVT2D corner)
{
    if (near(arc.start, corner))
        return &arc.start;
    if (near(arc.end, corner))
        return &arc.end;
    return nullptr;
}

// Cuts the two arcs meeting at `corner` back to their second crossing
// when it lies on both.
void joinAtCorner(CKRVArc& before, CKRVArc& after, tagDVT2D corner)
{
    tagDVT2D x[2];
    if (IntersectCircles(before.centre, before.radius, after.centre, after.radius, x) != 2)
        return;
    for (const tagDVT2D& p : x)
        if (!before.IsAngleInSweep(p) || !after.IsAngleInSweep(p))
            return;
    const tagDVT2D cut = near(x[0], corner) ? x[1] : x[0];
    if (tagDVT2D* end = endAt(before, corner))
        *end = cut;
    if (tagDVT2D* end = endAt(after, corner))
        *end = cut;
}

double drawingScale(const CFsDoc* doc)
{
    if (!doc || doc->scaleDenominator == 0)
        return 1.0;
    return double(doc->scaleNumerator) / double(doc->scaleDenominator);
}

// The rectangle with the diagonal a–b, from a down its side through b.
std::vector<tagDVT2D> diagonalRectangle(tagDVT2D a, tagDVT2D b)
{
    return {a, {a.x, b.y}, b, {b.x, a.y}};
}

} // namespace

std::vector<std::unique_ptr<CKRVArc>> MakeCloudArcs(std::span<const tagDVT2D> w, double h, double L,
                                                    int reverseSign)
{
    std::vector<std::unique_ptr<CKRVArc>> arcs;
    const size_t n = w.size();
    if (n < 2 || !(h > 0) || !(L > 0))
        return arcs;

    // The bulge: a quarter turn of each side's direction, away from the
    // side of the probe when the probe lies inside.
    const tagDVT2D half{(w[1].x - w[0].x) / 2, (w[1].y - w[0].y) / 2};
    const tagDVT2D middle{w[0].x + half.x, w[0].y + half.y};
    const double e = length(half);
    const tagDVT2D probe =
        e > 0 ? tagDVT2D{middle.x - half.y * kProbe / e, middle.y + half.x * kProbe / e}
              : tagDVT2D{middle.x, middle.y + kProbe};
    const int sense = (probeInside(w, probe) ? -1 : 1) * (reverseSign < 0 ? -1 : 1);

    for (size_t i = 0; i < n; ++i) {
        const tagDVT2D p = w[i];
        const tagDVT2D q = w[(i + 1) % n];
        const double u = length({q.x - p.x, q.y - p.y});
        if (!(u > 0))
            continue; // no side, no arc
        const tagDVT2D d{(q.x - p.x) / u, (q.y - p.y) / u};
        const tagDVT2D bulge = quarterTurn(d, sense);
        const size_t firstOfSide = arcs.size();

        const auto whole = static_cast<int64_t>(u / L);
        tagDVT2D f = p;
        if (whole == 0) {
            // Shorter than one arc: one arc over the side, rising as a rest.
            if (auto arc = arcOver(p, q, h * u / L, bulge, sense))
                arcs.push_back(std::move(arc));
            f = q;
        } else {
            const double c = (u - double(whole) * L) / u < kSpreadRest ? u / double(whole) : L;
            for (int64_t k = 0; k < whole; ++k) {
                const tagDVT2D s = f;
                f = {s.x + c * d.x, s.y + c * d.y};
                if (auto arc = arcOver(s, f, h, bulge, sense))
                    arcs.push_back(std::move(arc));
            }
        }
        const double r = length({q.x - f.x, q.y - f.y});
        if (r > kSame) {
            const tagDVT2D rd{(q.x - f.x) / r, (q.y - f.y) / r};
            if (auto arc = arcOver(f, q, h * r / L, quarterTurn(rd, sense), sense))
                arcs.push_back(std::move(arc));
        }
        if (i > 0 && firstOfSide > 0 && firstOfSide < arcs.size())
            joinAtCorner(*arcs[firstOfSide - 1], *arcs[firstOfSide], p);
    }
    return arcs;
}

VCKOpInCloud::VCKOpInCloud()
{
    outline_.open = 0;
}

VCKOpInCloud::~VCKOpInCloud()
{
    GeneralOptions& general = Options().General;
    general.cloudPitch = pitch_;
    general.cloudMaxLength = maxLength_;
    // An unwritten file keeps the old values for the next start.
    (void)CkProfileTmOption(settingsFolder() / kOptionIniName).WriteCloudSettings();
}

std::u16string VCKOpInCloud::GetTitle() const
{
    return u"雲マーク";
}

std::u16string VCKOpInCloud::GetKeyInPrompt() const
{
    switch (step_) {
    case 0: return u"パラメータを入力";
    case 1: return u"開始点を指定";
    default: return u"頂点を指定";
    }
}

std::u16string VCKOpInCloud::GetStatusPrompt() const
{
    switch (step_) {
    case 0: return u"パラメータを入力してください。";
    case 1: return u"開始点を指定してください。";
    default: return u"頂点を指定してください。";
    }
}

std::vector<int32_t> VCKOpInCloud::GetOptionControls() const
{
    if (step_ > 2)
        return {kModeList, kFinish};
    return {kModeList};
}

int VCKOpInCloud::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    (void)VCKOperate::Begin(document, commandId, kPoints);
    path_.open = 1;
    outline_.open = 0;
    pitch_ = Options().General.cloudPitch;
    maxLength_ = Options().General.cloudMaxLength;
    reverseSign_ = 1;
    CloudReverseMode() = 0;
    (void)OnPoint(0, {}, {}, {});
    return 1;
}

int VCKOpInCloud::EditCloudParams()
{
    CDlgInputPitch dialog(drawingScale(document_));
    dialog.SetPitch(pitch_);
    dialog.SetMaxLength(maxLength_);
    if (dialogHost().Show(dialog) != kIdOk)
        return kIdCancel;
    const double pitch = CurrentUnitToMm(dialog.pitch);
    const double most = CurrentUnitToMm(dialog.maxLength);
    if (!(pitch > 0) || !(most > 0))
        return kIdCancel;
    pitch_ = pitch;
    maxLength_ = most;
    reverseSign_ = dialog.reverse != 0 ? -1 : 1;
    return kIdOk;
}

void VCKOpInCloud::buildOutline()
{
    const std::vector<tagDVT2D>& p = path_.vertices;
    if (step_ <= 3 && p.size() >= 2) {
        outline_.vertices = diagonalRectangle(p[0], p[1]);
    } else {
        outline_.vertices.assign(p.begin(), p.end() - 1);
        rubber_.vertices = {p[p.size() - 2], p.back()};
    }
}

int VCKOpInCloud::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 2 || !ctx.dc || ctx.IsPrinting() || path_.vertices.size() < 2)
        return 1;
    DeviceContext& dc = *ctx.dc;
    buildOutline();
    DrawEntityOutline(dc, outline_, Rop2::NotXorPen, nullptr, 0);
    if (step_ <= 3)
        DrawEntityOutline(dc, path_, Rop2::NotXorPen, nullptr, 0);
    else
        DrawEntityOutline(dc, rubber_, Rop2::NotXorPen, nullptr, 0);
    if (outline_.vertices.size() > 2) {
        const Pen red = Pen::solid(rgb(255, 0, 0), 1);
        for (const std::unique_ptr<CKRVArc>& arc :
             MakeCloudArcs(outline_.vertices, pitch_, maxLength_, reverseSign_))
            DrawEntityOutline(dc, *arc, Rop2::NotXorPen, &red, 0);
    }
    return 1;
}

int VCKOpInCloud::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    std::vector<tagDVT2D>& p = path_.vertices;
    if (step_ == 0) {
        if (EditCloudParams() != kIdOk)
            return 0;
        step_ = 1;
        return 1;
    }
    if (step_ == 1 || p.size() < 2) {
        p = {snapped, snapped};
        document_->lastInputPoint = snapped;
        step_ = 2;
        return 1;
    }
    if (!FixMovingPoint(p, flags, snapped))
        return 0;
    document_->lastInputPoint = p.back();
    ++step_;
    return 1;
}

int VCKOpInCloud::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    std::vector<tagDVT2D>& p = path_.vertices;
    if (step_ < 2 || p.size() < 2)
        return 0;
    DragMovingPoint(p, flags, snapped, view_, point);
    return 1;
}

int VCKOpInCloud::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1)
        return 0;
    if (step_ >= 2)
        (void)path_.DeleteVertex(path_.VertexCount() - 1);
    --step_;
    if (step_ > 0) {
        if (!path_.vertices.empty() && view_) {
            DcPoint device;
            view_->DrawingToDevice(path_.vertices.back(), device);
            WarpCursor(view_->Window(), device);
        }
        if (step_ == 1)
            path_.vertices.clear();
        return 1;
    }
    UpdatePrompt(1);
    if (EditCloudParams() == kIdOk)
        step_ = 1;
    return 1;
}

int VCKOpInCloud::OnKeyIn()
{
    if (step_ == 0) {
        double pitch = 0;
        if (const int error = ReadKeyInValue(pitch, 1); error != 0) {
            (void)documentFrame().ShowInputError(error);
            return 0;
        }
        pitch_ = pitch; // mm as typed; the dialog shows it
        return OnPoint(0, {}, {}, {});
    }
    tagDVT2D typed{};
    if (const int error = ReadKeyInPoint(typed); error != 0) {
        (void)documentFrame().ShowInputError(error);
        if (error == kEmptyLine)
            return OnOptionCommand(kFinish);
        return 0;
    }
    return OnPoint(0, {}, typed, typed);
}

int VCKOpInCloud::OnOptionCommand(int32_t control)
{
    if (control != kFinish || !document_)
        return 1;
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    std::vector<tagDVT2D>& p = path_.vertices;
    if (p.size() <= 2)
        return 1;
    try {
        std::vector<tagDVT2D> polygon(p.begin(), p.end() - 1);
        if (polygon.size() == 2)
            polygon = diagonalRectangle(polygon[0], polygon[1]);
        std::vector<std::unique_ptr<CKRVArc>> arcs =
            MakeCloudArcs(polygon, pitch_, maxLength_, reverseSign_);
        for (std::unique_ptr<CKRVArc>& arc : arcs)
            ApplyCurrentAttributes(arc.get());
        (void)commitCloud(std::move(arcs));
    } catch (const std::bad_alloc&) {
        // Nothing went in; the points stay for another try.
        return 1;
    }
    p.clear();
    step_ = 1;
    return 1;
}

int VCKOpInCloud::commitCloud(std::vector<std::unique_ptr<CKRVArc>> arcs)
{
    if (arcs.empty())
        return 0;
    struct BusyScope {
        int32_t& busy;
        ~BusyScope() { busy = 0; }
    } busyScope{busy_};
    busy_ = 1;
    CKRsVtGrp& root = *document_->RootGroup();
    CKSelection& selection = document_->selection;
    CKUndoMgr& undo = document_->UndoManager();

    // The record groups whatever is selected: only the new arcs may be.
    std::vector<int32_t> wasSelected;
    for (int32_t i = 0; i < root.Count(); ++i)
        if (root.At(i)->IsSelected())
            wasSelected.push_back(i);
    for (int32_t i : wasSelected)
        root.At(i)->AndStatus(~kStatusSelected);
    const int32_t before = root.Count();
    const auto rollBack = [&] {
        // The arcs left their draw-order list as they went in.
        while (root.Count() > before)
            (void)root.RemoveAt(root.Count() - 1);
        for (int32_t i : wasSelected)
            root.At(i)->OrStatus(kStatusSelected);
        try {
            root.CollectSelection(selection);
        } catch (const std::bad_alloc&) {
            // The entities carry their selection; the record follows later.
        }
    };

    try {
        // Room beforehand, so that grouping cannot fail once the record is open.
        const int list = CKRsVtGrp::DrawOrderList(kTypeArc);
        root.drawOrder[list].reserve(root.drawOrder[list].size() + arcs.size());
        for (std::unique_ptr<CKRVArc>& arc : arcs) {
            if (root.AppendEntity(std::move(arc), 1) < 1) {
                rollBack();
                return 0;
            }
            CKRsVt* in = root.At(root.Count() - 1);
            in->OrStatus(kStatusSelected);
            // Out of the list before the record keeps it, so that an undo
            // puts back no id of these arcs; grouping gives them new ones.
            root.RemoveFromDrawOrder(in);
        }
        root.CollectSelection(selection);
        if (!undo.BeginRecord(kCloudUndo, UndoParam{}, 1)) {
            rollBack();
            return 0;
        }
    } catch (const std::bad_alloc&) {
        rollBack();
        return 0;
    }
    (void)root.GroupSelected(selection);
    try {
        undo.EndRecord(1);
    } catch (const std::bad_alloc&) {
        // The record keeps no state after; the cloud is in the drawing all
        // the same, so the drawing is marked below.
    }
    document_->SetModifiedFlag(1);
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return 1;
}
