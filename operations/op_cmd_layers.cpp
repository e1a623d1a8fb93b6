// The layer move (33783), layer copy (33784) and layer image (33785)
// commands of the operation manager. Move and copy:
// the selection goes to the layer the layer dialog names, entities in
// vector selection mode, the active layer's raster selection in raster
// selection mode, each under one undo record.
//
// Entities moved keep their ids and take the chosen layer's index and
// colour; entities copied are clones with those, pasted and selected
// while the originals stay. The raster move is MoveRasterToLayer; the
// raster copy pastes the selection into the chosen layer at the same
// place and leaves the source as it was.
//
// The layer image command writes the image layer dialog's values back
// only where they differ from the layer table: a layer whose colour the
// user left keeps its code (19 stays 19), and only the entities of a
// layer whose colour changed take the new one. One record of type 59
// holds the change and the active layer chosen with it, so undo gives
// the table, the pens and the active layer back as they were.
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_img_layer.h"
#include "dialogs/model/dlg_set_layer.h"
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_cmd.h"
#include "entities/rsvt.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr uint32_t kMultiPointCorrection = 33763;
constexpr int32_t kUndoMoveLayerVt = 37;
constexpr int32_t kUndoCopyLayer = 38;
constexpr int32_t kUndoCopyLayerVt = 39;
constexpr int32_t kUndoLayerImage = 59;

bool layerTakesRaster(const CFsDoc& doc, int32_t layer)
{
    // A layer without an image would paste into whichever engine layer is
    // current instead.
    return doc.HasLayerTable() && layer >= 0 && layer < doc.layerCount &&
           doc.Layer(layer).engineLayer >= 0;
}

std::vector<LayerEntry> layerEntries(const CFsDoc& doc)
{
    std::vector<LayerEntry> entries;
    if (!doc.HasLayerTable())
        return entries;
    for (int32_t i = 0; i < doc.layerCount; ++i)
        entries.push_back({std::u16string(doc.Layer(i).name), uint32_t(doc.Layer(i).colorIndex)});
    return entries;
}

// What the image layer dialog asks of the document while it is open.
class DocumentLayerSite : public ImgLayerSite {
public:
    DocumentLayerSite(CFsDoc& doc, const COpCmdManager& manager) : doc_(doc), manager_(manager) {}

    uint32_t CurrentOperation() const override { return manager_.CurrentOperation(); }
    int32_t CurrentRasterLayer() const override { return engineCurrentLayerNumber; }
    void MakeRasterLayerCurrent(int32_t layer) override
    {
        if (doc_.HasLayerTable() && layer >= 0 && layer < doc_.layerCount)
            doc_.MakeEngineLayerCurrent(layer);
    }
    void RestoreRasterLayer(int32_t rasterLayer) override
    {
        if (rasterLayer >= 0)
            MakeLayerCurrent(rasterLayer);
        else if (doc_.HasLayerTable())
            doc_.MakeEngineLayerCurrent(doc_.activeLayer);
    }
    void DrawThumbnail(DeviceContext& dc, const DcRect& rect, int32_t layer) override
    {
        CKRsVtGrp& root = *doc_.RootGroup();
        const int32_t guides = root.constructionShown;
        const int32_t current = engineCurrentLayerNumber;
        root.constructionShown = 0;
        doc_.DrawThumbnail(dc, rect, layer);
        root.constructionShown = guides;
        // Drawing may have made the layer's image current.
        if (current >= 0)
            MakeLayerCurrent(current);
    }

private:
    CFsDoc& doc_;
    const COpCmdManager& manager_;
};

void setLayerName(CKImgLayer& layer, const std::u16string& name)
{
    std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
    std::copy_n(name.begin(), std::min(name.size(), size_t{IMG_LAYER_NAME_SIZE - 1}), layer.name);
}

} // namespace

void COpCmdManager::LayerMoveCopy(uint32_t command)
{
    CFsDoc& doc = document_;
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(command);
    const bool copy = command == ID_LAYER_COPY;
    CDlgSetLayer dialog(layerEntries(doc), doc.activeLayer, copy ? 1 : 0);
    if (dialogHost().Show(dialog) == kIdOk && dialog.layer >= 0 && dialog.layer < doc.layerCount) {
        doc.SetModifiedFlag(1);
        const int32_t layer = dialog.layer;
        if (doc.vectorMode) {
            doc.RootGroup()->DeselectConstructionLines(&doc.selection);
            (void)(copy ? CopyEntitiesToLayer(layer) : MoveEntitiesToLayer(layer));
        } else {
            const int32_t source = doc.activeLayer;
            if (copy)
                (void)CopyRasterToLayer(layer);
            else if (layer != source)
                (void)MoveRasterToLayer(layer);
            if (doc.drawableOnly && doc.HasLayerTable()) {
                // The speckle selection follows the active layer.
                const double w = Options().SpeckleX * doc.pixelsPerMmX;
                const double h = Options().SpeckleY * doc.pixelsPerMmY;
                (void)doc.Layer(source).SelectSpeckles(0, w, h);
                (void)doc.Layer(doc.activeLayer).SelectSpeckles(1, w, h);
            }
        }
    }
    frame.UpdateAllViews(doc, 0, nullptr);
}

int COpCmdManager::MoveEntitiesToLayer(int32_t layer)
{
    CFsDoc& doc = document_;
    DocumentChange change(doc, ID_LAYER_MOVE);
    if (!change.Open(kUndoMoveLayerVt))
        return 0;
    doc.SetActiveLayer(layer, 0);
    const int32_t colour = doc.LayerColor(layer);
    CKRsVtGrp& root = *doc.RootGroup();
    for (uint32_t index : doc.selection.indices) {
        CKRsVt* e = root.At(static_cast<int32_t>(index));
        e->layer = layer;
        e->pen = colour;
    }
    change.Close(1);
    return 1;
}

int COpCmdManager::CopyEntitiesToLayer(int32_t layer)
{
    CFsDoc& doc = document_;
    DocumentChange change(doc, ID_LAYER_COPY);
    if (!change.Open(kUndoCopyLayerVt))
        return 0;
    CKRsVtGrp& root = *doc.RootGroup();
    CKRsVtGrp& buffer = VectorPasteGroup();
    buffer.Clear();
    for (auto& list : buffer.drawOrder)
        list.clear();
    const int32_t colour = doc.LayerColor(layer);
    bool any = false;
    for (uint32_t index : doc.selection.indices) {
        std::unique_ptr<CKRsVt> clone = root.At(static_cast<int32_t>(index))->Clone();
        if (!clone)
            continue;
        clone->layer = layer;
        clone->pen = colour;
        any = buffer.AppendEntity(std::move(clone), 1) != 0 || any;
    }
    if (any) {
        buffer.UpdateExtent();
        if (doc.HasLayerTable())
            doc.MakeEngineLayerCurrent(doc.activeLayer);
        (void)GetLayerImageSizeMm(0, buffer.sourcePage); // never below 1
    }
    (void)doc.ClearSelection(0); // nothing selected is fine
    change.Close(root.PasteFromBuffer(nullptr, doc.selection, 0));
    return any ? 1 : 0;
}

// The selection's pixels are copied to the cut work file and stay where
// they are; the copy goes into the chosen layer at the same place, which
// becomes the active layer. The record keeps only the chosen layer.
int COpCmdManager::CopyRasterToLayer(int32_t layer)
{
    CFsDoc& doc = document_;
    const int32_t source = doc.activeLayer;
    if (!layerTakesRaster(doc, source) || !layerTakesRaster(doc, layer))
        return 0;
    CKImgLayer& from = doc.Layer(source);
    from.Preamble();
    reditBounds bounds{};
    (void)RasterEdit(REDIT_BOUNDS, &bounds); // always answers
    // The paste's insert point: the left and, one row below the last, the
    // bottom of the selection's pixels.
    gPoint at{bounds.selection.xmin, bounds.selection.ymax + 1};

    DocumentChange change(doc, ID_LAYER_COPY);
    if (!change.Open(kUndoCopyLayer, UndoParam(layer)))
        return 0;
    CKUndoCmd& record = *doc.UndoManager().Current();
    if (!from.CutSelectionToCutFile()) {
        change.Abandon(); // nothing changed
        return 0;
    }
    (void)from.SelectWholeImage(1, 1); // the selected pixels stay in the source
    doc.SetActiveLayer(layer, 0);
    CKImgLayer& to = doc.Layer(layer);
    if (!record.SaveLayerBefore(0)) {
        change.Abandon(); // the target is as it was
        return 0;
    }
    const int pasted = to.PasteFileAt(&at, CutWorkFilePath().u16string());
    if (pasted)
        to.blank = 0;
    (void)to.SelectWholeImage(1, 1); // nothing left selected is no failure
    (void)record.SaveLayerAfter(0);
    change.Commit();
    return pasted;
}

DocumentOperations::CommandUpdate COpCmdManager::OnUpdateLayerMoveCopy() const
{
    const CFsDoc& doc = document_;
    if (doc.layerCount < 2 || CurrentOperation() == kMultiPointCorrection)
        return {false, false};
    if (!doc.vectorMode)
        return {doc.HasLayerTable() && doc.Layer(doc.activeLayer).hasSelection != 0, false};
    const auto selected = static_cast<int32_t>(doc.selection.indices.size());
    return {selected - doc.selection.constructionLines > 0, false};
}

void COpCmdManager::LayerImage()
{
    CFsDoc& doc = document_;
    if (!doc.HasLayerTable() || doc.layerCount < 1)
        return;
    const int32_t count = std::min(doc.layerCount, IMG_LAYER_COUNT);
    std::vector<ImgLayerEntry> entries;
    for (int32_t i = 0; i < count; ++i) {
        const CKImgLayer& layer = doc.Layer(i);
        entries.push_back({layer.visible & 1, layer.colorIndex, layer.name, layer.blank != 0});
    }
    DocumentLayerSite site(doc, *this);
    CDlgImgLayer dialog(std::move(entries), doc.activeLayer + 1, &site);
    if (dialogHost().Show(dialog) != kIdOk) {
        // The dialog gave the interpreter its layer back.
        documentFrame().UpdateAllViews(doc, 0, nullptr);
        return;
    }
    const std::vector<ImgLayerEntry> result = dialog.Result();
    const int32_t active = std::clamp(dialog.activeNumber - 1, 0, count - 1);

    UndoLayerAttributes before;
    bool changed = false;
    for (int32_t i = 0; i < count; ++i) {
        const CKImgLayer& layer = doc.Layer(i);
        const ImgLayerEntry& r = result[size_t(i)];
        before.ids.push_back(layer.guid);
        before.visible.push_back(static_cast<uint8_t>(layer.visible));
        before.colors.push_back(layer.colorIndex);
        before.names.emplace_back(layer.name);
        changed = changed || (layer.visible & 1) != r.visible || layer.colorIndex != r.colour ||
                  before.names.back() != r.name;
    }
    const auto takeActive = [&] {
        if (active == doc.activeLayer)
            return;
        doc.SetActiveLayer(active, 0);
        (void)doc.ClearSelection(0);
    };
    if (!changed) {
        takeActive();
        doc.MakeEngineLayerCurrent(doc.activeLayer);
        documentFrame().UpdateAllViews(doc, 0, nullptr);
        return;
    }
    UndoParam param;
    param.layers = &before;
    DocumentChange change(doc, ID_LAYER_IMAGE);
    // Without its record the change could not be taken back.
    if (!change.OpenOrRefuse(kUndoLayerImage, param))
        return;
    CKRsVtGrp& root = *doc.RootGroup();
    for (int32_t i = 0; i < count; ++i) {
        CKImgLayer& layer = doc.Layer(i);
        const ImgLayerEntry& r = result[size_t(i)];
        layer.visible = r.visible;
        setLayerName(layer, r.name);
        if (layer.colorIndex == r.colour)
            continue;
        layer.colorIndex = r.colour;
        if (r.colour < 0)
            continue;
        for (int32_t e = 0; e < root.Count(); ++e) {
            CKRsVt& entity = *root.At(e);
            if (entity.layer == i && !entity.IsConstructionLine())
                entity.pen = r.colour;
        }
    }
    takeActive();
    change.Close(1);
    documentFrame().RefreshLayerCombo();
    change.Commit();
}

DocumentOperations::CommandUpdate COpCmdManager::OnUpdateLayerImage() const
{
    return {document_.HasLayerTable() && document_.layerCount > 0, false};
}
