// The active layer, selection clearing and selection modes, the update
// rule of the selection commands and the small document commands.
#include "document/fs_doc.h"

#include <algorithm>
#include <system_error>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "environment/option_values.h"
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
    if (Operations().CurrentOperation() == ID_MODIFY_WARPING2 && index >= 0 &&
        index < IMG_LAYER_COUNT && HasLayerTable() && Layer(index).blank) {
        refuse(u"方眼補正コマンド実行中はラスターデータの無いレイヤへアクティブレイヤを変更"
               u"できません。");
        return;
    }
    if (Operations().CurrentOperation() == ID_MODIFY_WARPING) {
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
    if (Operations().CurrentOperation() == ID_EDIT_RS_ERASE)
        Operations().StartOperation(ID_EDIT_RS_ERASE); // the eraser follows the layer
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

// ---------------------------------------------------------------------------
// Selection modes

void CFsDoc::SyncDimSelectMode()
{
    int32_t dimensions = 0;
    for (int32_t type = kTypeDimLinear; type <= kTypeDimAngular; ++type)
        dimensions += selection.perType[type - 1];
    DocumentFrame& frame = documentFrame();
    if (static_cast<size_t>(dimensions) == selection.indices.size())
        frame.PostCommand(CMD_SELECT_DIMENSIONS);
    else if (Operations().CurrentOperation() == CMD_SELECT_DIMENSIONS)
        frame.PostCommand(ID_SELECT_OBJECT);
}

void CFsDoc::LeaveDimSelectMode()
{
    DocumentFrame& frame = documentFrame();
    if (Operations().CurrentOperation() == CMD_SELECT_DIMENSIONS)
        frame.PostCommand(ID_SELECT_ESCAPE);
}

CFsDoc::CommandState CFsDoc::OnUpdateSelectionCommand(uint32_t command)
{
    bool selected = false;
    if (vectorMode)
        selected = !selection.indices.empty();
    else
        selected = HasLayerTable() && Layer(activeLayer).hasSelection != 0;
    const bool running = Operations().CurrentOperation() == command;
    if (!selected && running) {
        // The command's own operation has lost its selection: back to
        // selecting, without the grips of what was selected.
        grips.clear();
        grips.shrink_to_fit();
        Operations().StartOperation(CMD_SELECT);
    }
    return {selected, Operations().CurrentOperation() == command};
}

// ---------------------------------------------------------------------------
// Small commands

void CFsDoc::OnToggleColorR()
{
    Options().RasterSystemColor = Options().RasterSystemColor != 0 ? 0 : 1;
    documentFrame().UpdateAllViews(*this, 0, nullptr);
}

CFsDoc::CommandState CFsDoc::OnUpdateToggleColorR() const
{
    return {true, Options().RasterSystemColor != 0};
}

void CFsDoc::OnFilterSettings()
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_SELECT_FILTERSET);
    frame.SendCommand(CMD_OPEN_FILTER);
}

// ---------------------------------------------------------------------------
// Raster beside an exported vector file
//
// Runs on the temporary document of the vector output, whose layer 0 may
// be changed: every other layer holding raster, hidden ones too, is taken
// in turn, its whole image selected, written to the cut work file and
// pasted into layer 0, so that layer 0 holds the whole drawing's raster.
// The cut file is removed before each round: a round that writes nothing
// (an image without black pixels) must not paste the previous round's file
// a second time.

int CFsDoc::WriteRasterBesideVector(const std::filesystem::path& path)
{
    if (!docApp().active || !HasLayerTable())
        return 0;
    const int32_t inUse = std::min(layerCount, IMG_LAYER_COUNT);
    const int32_t savedCount = layerCount;
    if (inUse >= 2) {
        const std::filesystem::path cut = CutWorkFilePath();
        for (int32_t i = 1; i < inUse; ++i) {
            CKImgLayer& layer = Layer(i);
            if (layer.blank || layer.engineLayer < 0)
                continue;
            std::error_code ec;
            std::filesystem::remove(cut, ec); // absent already is fine
            MakeEngineLayerCurrent(i);
            const int32_t shown = layer.visible;
            layer.visible = 1; // hidden layers select like the others
            int written = 1;
            if (layer.SelectWholeImage(0, 0)) {
                written = SaveRasterToFile(cut.u16string(), 0, 1);
                (void)layer.SelectWholeImage(1, 0); // the layer keeps no selection
            }
            layer.visible = shown;
            if (!written)
                return 0;
            if (std::filesystem::exists(cut, ec) && !Layer(0).PasteFileFloating(cut.u16string()))
                return 0;
        }
        layerCount = 1;
    }
    int result = 0;
    std::filesystem::path target = path;
    target.replace_extension(".tif");
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    if (std::filesystem::exists(status) &&
        (status.permissions() & std::filesystem::perms::owner_write) ==
            std::filesystem::perms::none) {
        (void)ui().messageBox(u"ファイルは上書き禁止ファイルです", u"", MessageButtons::Ok,
                              MessageIcon::Error);
    } else {
        MakeEngineLayerCurrent(0);
        result = SaveRasterToFile(target.u16string(), 0, 0);
        Layer(0).UpdateSelectionFlag(); // the save has put the pasted pixels home
    }
    layerCount = savedCount;
    return result;
}
