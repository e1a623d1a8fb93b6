// The active layer and selection clearing.
#include "document/fs_doc.h"

#include "document/doc_frame.h"
#include "platform/ui.h"

namespace {

void refuse(std::u16string_view text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Warning);
    documentFrame().RefreshLayerCombo(); // puts the combo back on the active layer
}

} // namespace

void CFsDoc::SetActiveLayer(int32_t index, int redraw)
{
    DocumentFrame& frame = documentFrame();
    // Running raster corrections hold on to their layer.
    if (frame.CurrentOperation() == CMD_GRID_CORRECTION && index >= 0 && index < IMG_LAYER_COUNT &&
        HasLayerTable() && Layer(index).blank) {
        refuse(u"方眼補正コマンド実行中はラスターデータの無いレイヤへアクティブレイヤを変更"
               u"できません。");
        return;
    }
    if (frame.CurrentOperation() == CMD_MULTI_POINT_CORRECTION) {
        refuse(u"多点補正コマンド実行中はアクティブレイヤを変更できません。");
        return;
    }
    if (index < 0 || index >= layerCount || !HasLayerTable())
        return;
    if (index != activeLayer && Layer(activeLayer).SelectWholeImage(1, 1))
        redraw = 1;
    activeLayer = index;
    MakeEngineLayerCurrent(index);
    Layer(index).visible = 1;
    frame.RefreshLayerCombo();
    if (redraw)
        frame.UpdateAllViews(*this, 0, nullptr);
    if (frame.CurrentOperation() == CMD_RASTER_ERASER)
        frame.StartOperation(CMD_RASTER_ERASER); // the eraser follows the layer
}

int CFsDoc::ClearSelection(int redraw)
{
    int result = 0;
    if (vectorMode) {
        if (selection.indices.empty())
            return 0;
        // Entities the element filter hides are deselected too.
        const int32_t filter = SelectionFilterSwitch;
        if (filter == 1)
            SelectionFilterSwitch = 0;
        result = RootGroup()->SelectAll(1, &selection);
        if (filter == 1)
            SelectionFilterSwitch = 1;
        if (result == 0)
            return 0;
    } else {
        if (HasLayerTable())
            (void)Layer(activeLayer).SelectWholeImage(1, 1); // nothing selected is no failure here
        result = 1;
    }
    if (redraw)
        documentFrame().UpdateAllViews(*this, 0, nullptr);
    return result;
}

void CFsDoc::SyncDimSelectMode()
{
    int32_t dimensions = 0;
    for (int type = kTypeDimLinear; type <= kTypeDimAngular; ++type)
        dimensions += selection.perType[type - 1];
    DocumentFrame& frame = documentFrame();
    if (dimensions == static_cast<int32_t>(selection.indices.size()))
        frame.PostCommand(CMD_SELECT_DIMENSIONS);
    else if (frame.CurrentOperation() == CMD_SELECT_DIMENSIONS)
        frame.PostCommand(CMD_SELECT_OBJECTS);
}
