// Drawing of the entity group: Draw walks the draw-order lists for the
// view, printing and preview; DrawAll renders the array with fixed colours
// for the rasterizing paths.
#include <optional>

#include "entities/draw_context.h"
#include "entities/group.h"
#include "entities/id_index.h"
#include "environment/option_values.h"

namespace {

// The group being drawn, so that a group drawn from inside another knows
// it is nested.
const CKRsVtGrp* CurrentDrawGroup = nullptr;

class CurrentGroupScope {
public:
    explicit CurrentGroupScope(const CKRsVtGrp* group) : saved_(CurrentDrawGroup)
    {
        CurrentDrawGroup = group;
    }
    ~CurrentGroupScope() { CurrentDrawGroup = saved_; }
    CurrentGroupScope(const CurrentGroupScope&) = delete;
    CurrentGroupScope& operator=(const CurrentGroupScope&) = delete;

private:
    const CKRsVtGrp* saved_;
};

bool OutsideView(const DBox& box, const DBox& view)
{
    return box.minX - 1e-6 > view.maxX || view.minX > box.maxX + 1e-6 ||
           box.minY - 1e-6 > view.maxY || view.minY > box.maxY + 1e-6;
}

} // namespace

int CKRsVtGrp::Draw(CKDrawContext& ctx)
{
    const bool outermost = CurrentDrawGroup == nullptr;
    CurrentGroupScope scope(this);
    const int32_t tech = ctx.DeviceTechnology();
    bool cull = true;
    if ((ctx.view && ctx.view->fullRedraw) || GhostDrawState.active) {
        if (!extentsFresh_)
            RefreshAllExtents();
        extentsFresh_ = inFrame_;
        cull = false;
    }
    // The lists mostly follow the array: try the entity after the last one
    // found, and build an id index (once per pass) only when that misses.
    std::optional<EntityIdIndex> index;
    const auto find = [&](const EntityId& listed, int32_t next) {
        if (next < Count() && At(next)->id == listed)
            return next;
        if (!index) {
            index.emplace(static_cast<size_t>(Count()));
            for (int32_t i = 0; i < Count(); ++i)
                index->Insert(At(i)->id, i);
        }
        return index->Find(listed);
    };
    for (int list = 0; list < kDrawOrderLists; ++list) {
        if (list == 1 && !(constructionShown == 1 && tech == Technology::RasterDisplay))
            continue;
        int32_t next = 0;
        for (const EntityId& listed : drawOrder[list]) {
            // A list damaged outside the group's own operations may name
            // an entity that is gone: pass over it.
            const int32_t at = find(listed, next);
            if (at < 0)
                continue;
            next = at + 1;
            CKRsVt* e = At(at);
            e->drawn = 0;
            // The pass first: most entities belong to the other one.
            if (outermost) {
                const bool selected = e->IsSelected() != 0;
                if (ctx.drawPass == 0 && selected)
                    continue;
                if ((ctx.drawPass == 1 || ctx.drawPass == 2) && !selected)
                    continue;
            }
            if (!e->IsConstructionLine() && !ctx.IsLayerVisible(e->layer))
                continue;
            if (cull && tech == Technology::RasterDisplay && ctx.view) {
                DBox box = DBox::Empty();
                e->GetBoundingBox(box);
                if (OutsideView(box, ctx.view->visibleSheet))
                    continue;
            }
            e->Draw(ctx);
            e->drawn = 1;
        }
    }
    return 1;
}

int CKRsVtGrp::DrawAll(CKDrawContext& ctx, int selectedOnly, int textPass, int layerFilter)
{
    if (!ctx.dc)
        return 1;
    DeviceContext& dc = *ctx.dc;
    CurrentGroupScope scope(this);
    const Color colour0 = 0;
    ResetPenState(colour0);
    dc.setBkMode(BkMode::Transparent);
    if (textPass == 0) {
        dc.setBkColor(Options().PenColorTable[kEntryBackground]);
        dc.setTextColor(colour0);
    } else if (Options().DrawColors.printColorMode != 0) {
        dc.setBkColor(Options().PenColorTable[0]);
        dc.setTextColor(Options().PenColorTable[0]);
    } else {
        dc.setBkColor(colour0);
        dc.setTextColor(Options().PenColorTable[kEntryBackground]);
    }
    dc.selectPen(Pen::solid(colour0, 1));
    dc.selectBrush(Brush::solid(Options().PenColorTable[kEntryBackground]));
    dc.setTextAlign(TextAlign::Bottom);
    dc.selectFont(LogFont::systemFixed());
    ctx.externalPen = 1;
    ctx.drawPass = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        CKRsVt* e = At(i);
        if (e->IsConstructionLine())
            continue;
        if (layerFilter && !ctx.IsLayerVisible(e->layer))
            continue;
        const bool isText = e->GetType() == kTypeText;
        bool take;
        if (selectedOnly)
            take = e->IsSelected() && (textPass ? isText : !isText);
        else
            take = textPass ? isText : (layerFilter || !isText);
        if (take)
            e->Draw(ctx);
    }
    ctx.externalPen = 0;
    dc.selectFont(LogFont::systemFixed());
    dc.selectBrush(Brush::black());
    dc.selectPen(Pen::black());
    return 1;
}
