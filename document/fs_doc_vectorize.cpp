// Vectorize and rasterize: the selected raster of the active layer into
// entities on that layer, and the selected entities back into its raster.
// Every command that may change the raster runs under an undo record, so
// undo brings back raster and entities as they were; a record that cannot
// be opened skips the change.
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/recognize_confirm.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "raster/edit/img_recognize.h"
#include "raster/edit/img_vectorize.h"
#include "raster/io/app_writers/tiff_page_writer.h"

#include <filesystem>

namespace {

constexpr char16_t kOutOfMemory[] = u"メモリが不足しているため失敗しました";
constexpr char16_t kCannotWriteRaster[] = u"ラスタ変換書き込み中にエラーが発生しました";

void warn(const char16_t* text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace

int CFsDoc::VectorizeUnderRecord(int composedSegments)
{
    DocumentChange change(*this); // the caller ends the command
    if (!HasLayerTable() || !change.Open(UNDO_RTOV, 0, 1))
        return 0;
    const int result = Layer(activeLayer).VectorizeSelection(&Root(), composedSegments);
    change.Close(result);
    // A failed conversion may still have erased raster: put it back.
    if (!result && Options().Convert.deleteRaster)
        if (CKUndoCmd* record = undo_->Current())
            record->Replay();
    if (!result && ConversionFailed())
        (void)ui().messageBox(kCannotConvert, u"", MessageButtons::Ok, MessageIcon::Error);
    return result;
}

void CFsDoc::OnModifyArea()
{
    DocumentChange change(*this, ID_MODIFY_AREA); // recorded by VectorizeUnderRecord
    DBox box;
    int hasBox = 0;
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        hasBox = GetSelectionExtents(box);
        (void)VectorizeUnderRecord(1); // a failure is in the record and on the screen
        if (HasLayerTable())
            Layer(activeLayer).UpdateSelectionFlag();
    }
    // Without a selection the whole view is redrawn.
    change.Commit(hasBox ? 1 : 0, hasBox ? &box : nullptr);
}

void CFsDoc::OnModifyVecText()
{
    DocumentChange change(*this, ID_MODIFY_VEC_TEXT);
    DocumentFrame& frame = documentFrame();
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        frame.LockCommandBar(u"文字を確認、配置してください。");
        RecognitionGlue& glue = recognitionGlue();
        glue.cancel = 0;
        glue.textAngle = 0; // the strings are read upright
        InstallRecognitionConfirm();
        if (HasLayerTable() && change.Open(UNDO_RTOV, 0, 1)) {
            const int made = Layer(activeLayer).RecognizeText(&Root());
            change.Close(1);
            // A stop keeps nothing, not even the strings confirmed before
            // it; a recognition that found nothing gives back what it
            // erased.
            if (glue.cancel || !made) {
                if (CKUndoCmd* record = undo_->Current())
                    record->Replay();
                if (!glue.cancel)
                    (void)Layer(activeLayer).SelectWholeImage(1, 1); // nothing selected is fine
            }
        }
        if (HasLayerTable())
            Layer(activeLayer).UpdateSelectionFlag();
        frame.UnlockCommandBar();
    }
    change.Commit();
}

void CFsDoc::OnVectorizeAll()
{
    DocumentChange change(*this); // recorded by VectorizeUnderRecord
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        if (HasLayerTable()) {
            // With the remove mode on the whole image leaves the selection.
            MakeEngineLayerCurrent(activeLayer);
            (void)Layer(activeLayer).SelectWholeImage(rasterRemoveMode, 0);
            (void)VectorizeUnderRecord(1); // the result shows on the screen
        }
    }
    change.Commit();
}

void CFsDoc::OnVectorizeSimple()
{
    DocumentChange change(*this); // recorded by VectorizeUnderRecord
    SetModifiedFlag(1);
    DBox box;
    const int hasBox = GetSelectionExtents(box);
    if (!VectorizeUnderRecord(0))
        return;
    Layer(activeLayer).UpdateSelectionFlag();
    change.Commit(hasBox ? 1 : 0, hasBox ? &box : nullptr);
}

void CFsDoc::OnDeselectModified()
{
    SetModifiedFlag(1);
    (void)ClearSelection(1); // nothing selected is fine
}

void CFsDoc::OnEditEdge()
{
    DocumentChange change(*this, ID_EDIT_EDGE);
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        const ConvertOptions& o = Options().Convert;
        int32_t word = !Options().General.edge ? 1 : o.mode ? 4 : 2;
        if (o.deleteRaster)
            word |= 0x10;
        if (HasLayerTable() && change.Open(UNDO_EDGE, word, 1))
            change.Close(Layer(activeLayer).VectorizeEdges(&Root()));
    }
    change.Commit();
}

void CFsDoc::OnEditV2R()
{
    DocumentChange change(*this, ID_EDIT_V2R);
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        // Construction lines are never rasterized; they stay vectors.
        for (int32_t i = 0; i < root_.Count(); ++i)
            if (CKRsVt* e = root_.At(i); e->IsSelected() && e->IsConstructionLine())
                e->AndStatus(~kStatusSelected);
        root_.CollectSelection(selection);
        if (HasLayerTable() && change.Open(UNDO_VTOR, 0, 1))
            change.Close(RasterizeSelection());
        if (HasLayerTable())
            (void)Layer(activeLayer).SelectWholeImage(1, 1); // nothing selected is fine
    }
    change.Commit();
}

int CFsDoc::RasterizeSelection()
{
    CKUndoCmd* record = undo_->Current();
    if (!record || !HasLayerTable())
        return 0;
    CKImgLayer& layer = Layer(activeLayer);
    const std::filesystem::path file = record->GetRasterFileName(UNDO_SEL_BEFORE, activeLayer)
                                           .replace_filename(record->FilePrefix() + "_S0_999.tif");
    // Black entities first: the pixels they cover are set.
    std::optional<RenderedDib> dib = RenderToDib(RENDER_ENTITIES, 0, 0);
    if (!dib) {
        warn(kOutOfMemory);
        return 0;
    }
    if (WriteTiffFile(file, dib->Info(), dib->bits.data(), resolutionX, resolutionY, 0)) {
        if (layer.PasteFileFloating(file.u16string()))
            (void)layer.SelectWholeImage(1, 1); // the pasted pixels stay, unselected
        else
            warn(kCannotWriteRaster);
    } else {
        warn(kCannotWriteRaster);
    }
    // Then the same entities inverted, pasted as the selection that ends
    // the command.
    dib = RenderToDib(RENDER_ENTITIES, 1, 0);
    if (!dib) {
        warn(kOutOfMemory);
        return 0;
    }
    if (WriteTiffFile(file, dib->Info(), dib->bits.data(), resolutionX, resolutionY, 1)) {
        (void)root_.RemoveSelected(selection); // the record keeps copies
        const int pasted = layer.PasteFileFloating(file.u16string());
        (void)layer.SelectWholeImage(1, 1); // nothing selected is fine
        if (pasted)
            return pasted;
    }
    warn(kCannotWriteRaster);
    return 0;
}

CFsDoc::CommandState CFsDoc::OnUpdateVectorizeCommand(uint32_t command)
{
    CommandState state;
    if (!HasLayerTable())
        return state;
    const CKImgLayer& layer = Layer(activeLayer);
    switch (command) {
    case ID_MODIFY_AREA:
    case ID_MODIFY_VEC_TEXT:
    case ID_EDIT_EDGE: state.enabled = !vectorMode && layer.hasSelection; break;
    case CMD_VECTORIZE_ALL: state.enabled = layer.engineLayer >= 0 && !layer.blank; break;
    case ID_EDIT_V2R:
        state.enabled = vectorMode && selection.total - selection.constructionLines > 0;
        break;
    default: state.enabled = true;
    }
    return state;
}
