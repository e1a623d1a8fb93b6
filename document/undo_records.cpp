// The undo record family: the pattern classes and the record of every
// type code (see undo_records.h).
#include "document/undo_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "platform/math_constants.h"

namespace {

// GetType and GetKind of a record class over the pattern it follows.
template <int32_t Code, int Kind, class Base>
class UndoRecordOf : public Base {
public:
    explicit UndoRecordOf(CKUndoMgr& manager) : Base(manager) {}
    int32_t GetType() const override { return Code; }
    int GetKind() const override { return Kind; }
};

bool layerInRange(const CFsDoc& doc, int32_t layer)
{
    return doc.HasLayerTable() && layer >= 0 && layer < IMG_LAYER_COUNT;
}

// ---------------------------------------------------------------------------
// Layer raster

class UndoLayerRaster : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int RecordBefore(const UndoParam&) override { return SaveState(layer_, false); }
    int RecordAfter() override { return SaveState(layer_, true); }
    int Undo() override { return RestoreRasterFiles(0, 0, -1); }
    int Redo() override { return RestoreRasterFiles(1, 0, -1); }

protected:
    // The layer's image and, when it has one, its selection, each in its
    // own file; the selection is open again afterwards. Saving the image
    // ends an open selection, so the selected pixels are taken out first
    // and pasted back where they were at the end: the image file holds the
    // pixels outside the selection. A selection that cannot be kept fails
    // the save before any pixel moves. When the paste back fails, the
    // selected pixels are in their file alone: with the image file written
    // the state is still whole, and the record must stay to hold it.
    int SaveState(int32_t layer, bool after)
    {
        if (!layerInRange(Doc(), layer))
            return 0;
        CKImgLayer& image = Doc().Layer(layer);
        if (image.engineLayer < 0)
            return 0;
        image.Preamble();
        image.UpdateSelectionFlag();
        const int selectionKind = after ? UNDO_SEL_AFTER : UNDO_SEL_BEFORE;
        const int wholeKind = after ? UNDO_WHOLE_AFTER : UNDO_WHOLE_BEFORE;
        const std::filesystem::path selection = GetRasterFileName(selectionKind, layer);
        if (!image.hasSelection) {
            std::error_code ec; // a track record's earlier close may have left one
            std::filesystem::remove(selection, ec);
            return SaveRasterFile(wholeKind, layer);
        }
        if (!SaveRasterFile(selectionKind, layer) || !HasRasterFile(selectionKind, layer))
            return 0;
        if (!image.EraseSelection())
            return 0;
        const int whole = SaveRasterFile(wholeKind, layer);
        const int pasted = image.PasteFileFloating(selection.u16string());
        currentRasterLayerNumber = image.engineLayer;
        if (!pasted)
            image.UpdateSelectionFlag();
        return whole ? 1 : 0;
    }
    // The image alone.
    int SaveWhole(int32_t layer, bool after)
    {
        return SaveRasterFile(after ? UNDO_WHOLE_AFTER : UNDO_WHOLE_BEFORE, layer);
    }
};

// Before as the pattern, after the image alone.
class UndoLayerWholeAfter : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordAfter() override { return SaveWhole(layer_, true); }
};

// The image alone both times.
class UndoLayerWholeOnly : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordBefore(const UndoParam&) override { return SaveWhole(layer_, false); }
    int RecordAfter() override { return SaveWhole(layer_, true); }
};

// Undo clears the layer and reloads the before files.
class UndoLayerReload : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int Undo() override { return ReloadBeforeRaster(); }
};

class UndoLayerReloadWholeAfter : public UndoLayerReload {
public:
    using UndoLayerReload::UndoLayerReload;
    int RecordAfter() override { return SaveWhole(layer_, true); }
};

// A paste: the pasted selection stays open after the close.
class UndoLayerPaste : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordAfter() override
    {
        // The paste happened whatever the save did: a record without its
        // after files refuses its redo.
        (void)SaveState(layer_, true);
        if (layerInRange(Doc(), layer_))
            Doc().Layer(layer_).UpdateSelectionFlag();
        return 1;
    }
};

// The three-point correction: no after-state is kept, so redo refuses
// and leaves the layer untouched.
class UndoThreePoint : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordAfter() override { return 1; }
    int Redo() override { return 0; }
    void SetParams(const void* a, const void* b) override
    {
        if (a)
            std::memcpy(points_[0], a, sizeof points_[0]);
        if (b)
            std::memcpy(points_[1], b, sizeof points_[1]);
    }

private:
    uint8_t points_[2][16] = {};
};

// Smoothing: its roll-back is the redo.
class UndoSmoothing : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    void Replay() override { (void)Redo(); }
};

// ---------------------------------------------------------------------------
// All layers

class UndoAllLayers : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int RecordBefore(const UndoParam&) override { return SaveAll(false); }
    int RecordAfter() override { return SaveAll(true); }
    int Undo() override { return RestoreAll(0); }
    int Redo() override { return RestoreAll(1); }

protected:
    // Before: notes the blank layers and keeps the image of the others.
    // After: the image of every layer that was not blank before.
    int SaveAll(bool after)
    {
        CFsDoc& doc = Doc();
        if (!doc.HasLayerTable())
            return 0;
        int result = 1;
        for (int32_t i = 0; i < doc.layerCount; ++i) {
            if (!after)
                blank_[static_cast<size_t>(i)] =
                    doc.Layer(i).engineLayer < 0 || doc.Layer(i).blank ? 1 : 0;
            if (!blank_[static_cast<size_t>(i)] &&
                !SaveRasterFile(after ? UNDO_WHOLE_AFTER : UNDO_WHOLE_BEFORE, i))
                result = 0;
        }
        return result;
    }
    int RestoreAll(int when)
    {
        CFsDoc& doc = Doc();
        if (!doc.HasLayerTable())
            return 0;
        int result = 1;
        for (int32_t i = 0; i < doc.layerCount; ++i)
            if (!blank_[static_cast<size_t>(i)] && !RestoreRasterFiles(when, 0, i))
                result = 0;
        return result;
    }
    // Every layer's canvas in pixels, by layer; 0 × 0 for a layer without
    // an image. Kept canvases give back exactly what a resize or a turn
    // changed, whatever the page values say (a turn of every layer keeps
    // a user sheet standing as it was).
    using Canvases = std::vector<std::pair<double, double>>;
    Canvases KeepCanvases() const
    {
        CFsDoc& doc = Doc();
        Canvases sizes;
        for (int32_t i = 0; i < doc.layerCount; ++i) {
            const int32_t engine = doc.Layer(i).engineLayer;
            reditLayerStatus s;
            if (engine >= 0 && GetLayerStatus(engine, &s) != 0 && s.layernum == engine)
                sizes.emplace_back(s.imageWidth, s.imageHeight);
            else
                sizes.emplace_back(0, 0);
        }
        return sizes;
    }
    // Gives a layer its kept canvas; a layer kept without one gets the
    // fallback size.
    static int ResizeToKept(CKImgLayer& layer, const Canvases& canvases, int32_t i,
                            std::pair<double, double> fallback)
    {
        const auto& kept =
            static_cast<size_t>(i) < canvases.size() ? canvases[static_cast<size_t>(i)] : fallback;
        const auto& size = kept.first > 0 && kept.second > 0 ? kept : fallback;
        gPoint origin{0, 0};
        return layer.ResizeCanvas(size.first, size.second, &origin);
    }

    std::array<int32_t, IMG_LAYER_COUNT> blank_{};
};

// The page values a resize changes.
struct PageValues {
    int32_t paperIndex = 0;
    int32_t orientation = 0;
    double resolutionX = 0;
    double resolutionY = 0;
    double pixelsPerMmX = 0;
    double pixelsPerMmY = 0;
    int32_t userWidth = 0;
    int32_t userHeight = 0;
    int32_t sheetWidth = 0;
    int32_t sheetHeight = 0;

    static PageValues Of(const CFsDoc& d)
    {
        return {d.paperIndex,   d.orientation, d.resolutionX, d.resolutionY, d.pixelsPerMmX,
                d.pixelsPerMmY, d.userWidth,   d.userHeight,  d.sheetWidth,  d.sheetHeight};
    }
    void WriteTo(CFsDoc& d) const
    {
        d.paperIndex = paperIndex;
        d.orientation = orientation;
        d.resolutionX = resolutionX;
        d.resolutionY = resolutionY;
        d.pixelsPerMmX = pixelsPerMmX;
        d.pixelsPerMmY = pixelsPerMmY;
        d.userWidth = userWidth;
        d.userHeight = userHeight;
        d.sheetWidth = sheetWidth;
        d.sheetHeight = sheetHeight;
    }
};

class UndoResizeRecord : public UndoAllLayers {
public:
    using UndoAllLayers::UndoAllLayers;
    int RecordBefore(const UndoParam&) override
    {
        before_ = PageValues::Of(Doc());
        canvasBefore_ = KeepCanvases();
        return SaveAll(false);
    }
    int RecordAfter() override
    {
        after_ = PageValues::Of(Doc());
        canvasAfter_ = KeepCanvases();
        return SaveAll(true);
    }
    int Undo() override { return PutPage(before_, canvasBefore_, 0); }
    int Redo() override { return PutPage(after_, canvasAfter_, 1); }

private:
    // Writes the page back; every layer gets the resolution (when it
    // changed), its canvas of that side and, unless blank, its image.
    int PutPage(const PageValues& page, const Canvases& canvases, int when)
    {
        CFsDoc& doc = Doc();
        if (!doc.HasLayerTable())
            return 0;
        const bool resetDpi = page.resolutionX != doc.resolutionX;
        const int32_t previous = engineCurrentLayerNumber;
        page.WriteTo(doc);
        const std::pair<double, double> sheet{page.sheetWidth * page.resolutionX / 25.4,
                                              page.sheetHeight * page.resolutionY / 25.4};
        int result = 1;
        for (int32_t i = 0; i < doc.layerCount; ++i) {
            CKImgLayer& layer = doc.Layer(i);
            if (resetDpi) {
                doc.MakeEngineLayerCurrent(i);
                (void)ResetLayerDpi(page.resolutionY,
                                    page.resolutionX); // without an image: fails below
            }
            if (!ResizeToKept(layer, canvases, i, sheet))
                result = 0;
            if (!blank_[static_cast<size_t>(i)] && !RestoreRasterFiles(when, 0, i))
                result = 0;
        }
        if (resetDpi && previous >= 0 && previous != engineCurrentLayerNumber) {
            (void)SetCurrentLayer(previous); // it held an image before
        }
        return result;
    }

    PageValues before_;
    PageValues after_;
    Canvases canvasBefore_;
    Canvases canvasAfter_;
};

// What a turn changes of the survey frame: its place and rotation on the
// sheet. The grid and the survey origin stay with the user's settings.
struct SurveyTurn {
    double offsetX = 0;
    double offsetY = 0;
    double rotation = 0;

    static SurveyTurn Of(const CFsDoc& d)
    {
        return {d.survey.offsetX, d.survey.offsetY, d.survey.rotation};
    }
    void WriteTo(CFsDoc& d) const
    {
        d.survey.offsetX = offsetX;
        d.survey.offsetY = offsetY;
        d.survey.rotation = rotation;
    }
};

class UndoTurnRecord : public UndoAllLayers {
public:
    using UndoAllLayers::UndoAllLayers;
    void SetPage(int32_t paperIndex, int32_t userWidth, int32_t userHeight)
    {
        block_.paperIndex = paperIndex;
        block_.userWidth = userWidth;
        block_.userHeight = userHeight;
    }
    int RecordBefore(const UndoParam& param) override
    {
        if (param.turn)
            block_ = *param.turn;
        before_ = Side::Of(*this);
        return SaveAll(false);
    }
    int RecordAfter() override
    {
        after_ = Side::Of(*this);
        return SaveAll(true);
    }
    int Undo() override { return Step(before_, -block_.angle, 0); }
    // Without its after-state the turn is not done again.
    int Redo() override { return after_ ? Step(*after_, block_.angle, 1) : 0; }

private:
    // What the turn changes besides the images: the survey frame's place
    // and rotation, the page (orientation, or paper and user size) and
    // every layer's canvas.
    struct Side {
        SurveyTurn frame;
        PageValues page;
        Canvases canvases;

        static Side Of(const UndoTurnRecord& record)
        {
            return {SurveyTurn::Of(record.Doc()), PageValues::Of(record.Doc()),
                    record.KeepCanvases()};
        }
    };

    // Every chosen layer turns, blank ones too: their canvases turned with
    // the command. Where turning alone does not give the kept canvases
    // back, every layer gets its kept canvas and image.
    int Step(const Side& side, double angle, int when)
    {
        CFsDoc& doc = Doc();
        if (!doc.HasLayerTable())
            return 0;
        side.frame.WriteTo(doc);
        int result = 1;
        for (int32_t i = 0; i < doc.layerCount; ++i)
            if (Turned(i) && !doc.Layer(i).TurnImage(angle))
                result = 0;
        side.page.WriteTo(doc);
        if (ExactByTurning())
            return result;
        const std::pair<double, double> none{0, 0};
        for (int32_t i = 0; i < doc.layerCount; ++i)
            if (!ResizeToKept(doc.Layer(i), side.canvases, i, none))
                result = 0;
        if (!RestoreAll(when))
            result = 0;
        return result;
    }
    bool Turned(int32_t layer) const { return block_.turned[static_cast<size_t>(layer)] != 0; }
    bool Quarter() const { return block_.angle == kPi / 2 || block_.angle == 3 * kPi / 2; }
    // A half turn keeps every canvas. A quarter turn is undone and redone
    // exactly by turning when it left every turned layer's canvas standing
    // the other way and every other layer's as it was: the command gave no
    // layer a common canvas. Without an after-state, when every layer that
    // holds an image was turned.
    bool ExactByTurning() const
    {
        if (block_.angle == kPi)
            return true;
        if (!Quarter())
            return false;
        if (!after_) {
            for (int32_t i = 0; i < Doc().layerCount; ++i)
                if (!blank_[static_cast<size_t>(i)] && !Turned(i))
                    return false;
            return true;
        }
        const Canvases& before = before_.canvases;
        const Canvases& after = after_->canvases;
        for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
            const auto& b = before[i];
            const auto want = Turned(static_cast<int32_t>(i)) ? std::pair{b.second, b.first} : b;
            if (after[i] != want)
                return false;
        }
        return true;
    }

    UndoTurnBlock block_;
    Side before_;
    std::optional<Side> after_; // none when the turn failed
};

// ---------------------------------------------------------------------------
// Entity copies

// Selection copies before and after.
class UndoSelection : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int RecordBefore(const UndoParam&) override { return CopySelectionToRow(0, 0); }
    int RecordAfter() override { return CopySelectionToRow(1, 0); }
    int Undo() override { return UndoRows(); }
    int Redo() override { return RedoRows(); }
    bool StepsInPlace(bool undo) const override
    {
        return undo ? RowsTradeInPlace(1, 0) : RowsTradeInPlace(0, 1);
    }

protected:
    int UndoRows() { return TradeRows(1, 0); }
    int RedoRows() { return TradeRows(0, 1); }
    // Row `out` leaves the drawing and row `in` comes back; the clones are
    // made before anything is taken out.
    int TradeRows(int out, int in)
    {
        const std::vector<const CKRsVt*> leaving = RowCopies(out);
        PreparedEntities coming = PrepareRow(in);
        if (TradeInPlace(leaving, coming))
            return 1;
        (void)RemoveEntities(leaving);
        return CommitEntities(std::move(coming));
    }
};

// Entities taken away: only the before copies.
class UndoTakenAway : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int RecordBefore(const UndoParam&) override { return CopySelectionToRow(0, 0); }
    int Undo() override { return RestoreRow(0); }
    int Redo() override { return RemoveRow(0); }
};

// Entities put in: only the after copies.
class UndoPutIn : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int RecordBefore(const UndoParam&) override { return 1; }
    int RecordAfter() override { return CopySelectionToRow(1, 0); }
    int Undo() override { return RemoveRow(1); }
    int Redo() override { return RestoreRow(1); }
    bool StepsInPlace(bool) const override { return false; }
};

// The vector track: the moved entities copied again by id at each close.
class UndoTrackVt : public UndoSelection {
public:
    using UndoSelection::UndoSelection;
    int RecordAfter() override
    {
        rows_[1].Clear();
        return RecopyRowById(0, 1);
    }
};

// The entities by id, copied again by id at the close.
class UndoById : public UndoSelection {
public:
    using UndoSelection::UndoSelection;
    int RecordBefore(const UndoParam& param) override
    {
        std::vector<EntityId> ids;
        std::vector<int32_t> places; // found at once rather than by id
        for (int32_t index : param.indices) {
            if (index == -1)
                break; // the end mark of an index list
            if (index >= 0 && index < Root().Count()) {
                ids.push_back(Root().At(index)->id);
                places.push_back(index);
            }
        }
        for (const CKRsVt* e : param.entities)
            if (e)
                ids.push_back(e->id);
        return CopyEntitiesByIdToRow(0, ids, KeepSelection(), places);
    }
    int RecordAfter() override { return RecopyRowById(0, 0); }

protected:
    virtual int KeepSelection() const { return 0; }
};

class UndoByIdKeep : public UndoById {
public:
    using UndoById::UndoById;

protected:
    int KeepSelection() const override { return 1; }
};

// The given entities, and the entities created after the last one not
// selected.
class UndoByIdWithNew : public UndoSelection {
public:
    using UndoSelection::UndoSelection;
    int RecordBefore(const UndoParam& param) override
    {
        std::vector<EntityId> ids;
        for (const CKRsVt* e : param.entities)
            if (e)
                ids.push_back(e->id);
        (void)RememberLastEntity(); // none: every entity counts as new
        return CopyEntitiesByIdToRow(0, ids, 1);
    }
    int RecordAfter() override { return CopySelectionToRow(1, 1); }
};

// The selection before and the entities created since.
class UndoSelectionWithNew : public UndoSelection {
public:
    using UndoSelection::UndoSelection;
    int RecordBefore(const UndoParam&) override
    {
        (void)RememberLastEntity(); // none: every entity counts as new
        return CopySelectionToRow(0, 0);
    }
    int RecordAfter() override { return CopySelectionToRow(1, 1); }
};

// … copied again by id, the new entities added.
class UndoAngProcess : public UndoSelectionWithNew {
public:
    using UndoSelectionWithNew::UndoSelectionWithNew;
    int RecordAfter() override { return RecopyRowById(1, 0); }
};

// … copied again by id without the new ones.
class UndoUnGroupingRecord : public UndoSelectionWithNew {
public:
    using UndoSelectionWithNew::UndoSelectionWithNew;
    int RecordAfter() override { return RecopyRowById(0, 0); }
};

// … and the new entities selected again after the copy.
class UndoEntLinkRecord : public UndoSelectionWithNew {
public:
    using UndoSelectionWithNew::UndoSelectionWithNew;
    int RecordAfter() override
    {
        const int result = CopySelectionToRow(1, 1);
        CKRsVtGrp& root = Root();
        for (int32_t i = root.Count() - 1; i >= 0; --i) {
            if (!IsZeroId(lastEntity_) && root.At(i)->id == lastEntity_)
                break;
            root.At(i)->OrStatus(kStatusSelected);
        }
        root.CollectSelection(Doc().selection);
        return result;
    }
};

class UndoEditPolyLineRecord : public UndoSelection {
public:
    using UndoSelection::UndoSelection;
    int RecordAfter() override { return RecopyRowById(0, 1); }
};

// The layer copy of entities: undo takes the copies away, redo puts them
// back.
class UndoCopyLayerVtRecord : public UndoSelection {
public:
    using UndoSelection::UndoSelection;
    int Undo() override { return RemoveRow(1); }
    int Redo() override { return RestoreRow(1); }
    bool StepsInPlace(bool) const override { return false; }
};

// Added entities: copies of the last ones appended.
class UndoAdded : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int RecordBefore(const UndoParam&) override { return 1; }
    int Undo() override { return RemoveEntities(ListCopies()); }
    int Redo() override { return RestoreEntities(ListCopies()); }

protected:
    int KeepLast(int32_t n)
    {
        entityList_.clear();
        return KeepLastEntities(n);
    }
};

class UndoInputRecord : public UndoAdded {
public:
    using UndoAdded::UndoAdded;
    int RecordAfter() override { return KeepLast(1); }
    int Undo() override { return Root().Count() == 0 ? 1 : UndoAdded::Undo(); }
};

class UndoInputRectRecord : public UndoAdded {
public:
    using UndoAdded::UndoAdded;
    int RecordAfter() override { return KeepLast(4); }
    // Fewer than four entities cannot be the rectangle any more.
    int Undo() override { return Root().Count() > 3 ? UndoAdded::Undo() : 1; }
};

class UndoInputDimnRecord : public UndoAdded {
public:
    using UndoAdded::UndoAdded;
    int RecordBefore(const UndoParam& param) override
    {
        kind_ = param.value;
        return 1;
    }
    int RecordAfter() override { return KeepLast(DimensionEntityCount(kind_)); }
    void AddCount(int n) override { kind_ += 100 * n; }
    int Undo() override
    {
        const int result = UndoAdded::Undo();
        Doc().Operations().StepPlacedDimensions(-1);
        return result;
    }
    int Redo() override
    {
        const int result = UndoAdded::Redo();
        Doc().Operations().StepPlacedDimensions(1);
        return result;
    }

private:
    int32_t kind_ = 0;
};

class UndoInDxfRecord : public UndoAdded {
public:
    using UndoAdded::UndoAdded;
    int RecordBefore(const UndoParam& param) override
    {
        appended_ = param.value;
        return 1;
    }
    int RecordAfter() override { return KeepLast(appended_); }

protected:
    int32_t appended_ = 0;
};

class UndoInOffsetRecord : public UndoInDxfRecord {
public:
    using UndoInDxfRecord::UndoInDxfRecord;
    int RecordBefore(const UndoParam& param) override
    {
        if (param.values.size() < 3)
            return 0;
        appended_ = static_cast<int32_t>(param.values[0]);
        distance_ = param.values[1];
        step_ = param.values[2];
        return 1;
    }
    int Undo() override
    {
        if (Doc().Operations().CurrentOperation() == ID_INPUT_OFFSET)
            Doc().Operations().SetOffsetDistance(distance_ - step_);
        return UndoInDxfRecord::Undo();
    }
    int Redo() override
    {
        if (Doc().Operations().CurrentOperation() == ID_INPUT_OFFSET)
            Doc().Operations().SetOffsetDistance(distance_);
        return UndoInDxfRecord::Redo();
    }

private:
    double distance_ = 0;
    double step_ = 0;
};

class UndoCloudRecord : public UndoAdded {
public:
    using UndoAdded::UndoAdded;
    int RecordBefore(const UndoParam&) override
    {
        selected_ = 0;
        for (int32_t i = 0; i < Root().Count(); ++i)
            selected_ += Root().At(i)->IsSelected();
        return 1;
    }
    int RecordAfter() override
    {
        DeselectEntities(1);
        return KeepLast(selected_);
    }

private:
    int32_t selected_ = 0;
};

class UndoInputPEntRecord : public UndoAdded {
public:
    using UndoAdded::UndoAdded;
    int RecordBefore(const UndoParam&) override
    {
        countBefore_ = Root().Count();
        return 1;
    }
    int RecordAfter() override
    {
        countAfter_ = Root().Count();
        return KeepLast(countAfter_ - countBefore_);
    }
    int Undo() override { return countAfter_ > countBefore_ ? UndoAdded::Undo() : 1; }
    int Redo() override { return countAfter_ > countBefore_ ? UndoAdded::Redo() : 1; }

private:
    int32_t countBefore_ = 0;
    int32_t countAfter_ = 0;
};

// Display order: only the draw-order lists change, and the manager puts
// those back.
class UndoDispOrderRecord : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int Undo() override { return 1; }
    int Redo() override { return 1; }
};

// Text change: the texts at the kept indices trade places with the kept
// copies.
class UndoChxTextRecord : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int RecordBefore(const UndoParam& param) override
    {
        const size_t n = std::min(param.indices.size(),
                                  static_cast<size_t>(std::max(0, Manager().CountArgument())));
        for (size_t k = 0; k < n; ++k) {
            const int32_t index = param.indices[k];
            if (index < 0 || index >= Root().Count())
                return 0;
            std::unique_ptr<CKRsVt> copy = Root().At(index)->Clone();
            if (!copy)
                return 0;
            indices_.push_back(index);
            kept_.push_back(std::move(copy));
        }
        return 1;
    }
    int Undo() override { return Swap(); }
    int Redo() override { return Swap(); }

private:
    int Swap()
    {
        for (size_t k = 0; k < indices_.size(); ++k) {
            if (indices_[k] < 0 || indices_[k] >= Root().Count())
                return 0;
            kept_[k] = Root().ReplaceAt(indices_[k], std::move(kept_[k]));
        }
        return 1;
    }

    std::vector<int32_t> indices_;
    std::vector<std::unique_ptr<CKRsVt>> kept_;
};

// Layer attributes: visible flag, colour code and name by layer id, the
// active layer, and the entities' pens by position (the record's undo
// and redo run on the root group as the change left it and found it).
// Undo gives every pen back as it was; redo gives the pens the change
// left, and an entity other than a guide line on a layer whose colour
// the change altered takes that colour, as the layer dialog gives it.
class UndoLayerImageRecord : public CKUndoCmd {
public:
    using CKUndoCmd::CKUndoCmd;
    int RecordBefore(const UndoParam& param) override
    {
        before_ = param.layers ? *param.layers : UndoLayerAttributes{};
        pensBefore_ = pens();
        activeBefore_ = Doc().activeLayer;
        return 1;
    }
    int RecordAfter() override
    {
        CFsDoc& doc = Doc();
        after_ = UndoLayerAttributes{};
        if (!doc.HasLayerTable())
            return 0;
        for (int32_t i = 0; i < doc.layerCount; ++i) {
            const CKImgLayer& layer = doc.Layer(i);
            after_.ids.push_back(layer.guid);
            after_.visible.push_back(static_cast<uint8_t>(layer.visible));
            after_.colors.push_back(layer.colorIndex);
            after_.names.push_back(layer.name);
        }
        pensAfter_ = pens();
        activeAfter_ = doc.activeLayer;
        return 1;
    }
    int Undo() override { return Put(before_, pensBefore_, activeBefore_, false); }
    int Redo() override { return Put(after_, pensAfter_, activeAfter_, true); }

private:
    std::vector<int32_t> pens() const
    {
        std::vector<int32_t> kept;
        CKRsVtGrp& root = Root();
        for (int32_t i = 0; i < root.Count(); ++i)
            kept.push_back(root.At(i)->pen);
        return kept;
    }
    // The ids of the layers whose colour the change altered.
    std::vector<Guid> recoloured() const
    {
        std::vector<Guid> ids;
        const size_t n = std::min(before_.ids.size(), before_.colors.size());
        for (size_t k = 0; k < after_.ids.size(); ++k)
            for (size_t j = 0; j < n; ++j)
                if (before_.ids[j] == after_.ids[k] && before_.colors[j] != after_.colors[k])
                    ids.push_back(after_.ids[k]);
        return ids;
    }
    int Put(const UndoLayerAttributes& values, const std::vector<int32_t>& pens, int32_t active,
            bool redo)
    {
        CFsDoc& doc = Doc();
        if (!doc.HasLayerTable())
            return 1;
        const size_t n = std::min(
            {values.ids.size(), values.visible.size(), values.colors.size(), values.names.size()});
        for (int32_t i = 0; i < doc.layerCount; ++i) {
            CKImgLayer& layer = doc.Layer(i);
            for (size_t k = n; k-- > 0;) {
                if (values.ids[k] != layer.guid)
                    continue;
                layer.visible = values.visible[k];
                layer.colorIndex = values.colors[k];
                const std::u16string& name = values.names[k];
                const size_t len = std::min(name.size(), size_t{IMG_LAYER_NAME_SIZE - 1});
                std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
                std::copy_n(name.begin(), len, layer.name);
                break;
            }
        }
        if (active >= 0 && active < doc.layerCount && active != doc.activeLayer) {
            doc.activeLayer = active;
            doc.MakeEngineLayerCurrent(active);
        }
        CKRsVtGrp& root = Root();
        if (pens.size() == static_cast<size_t>(root.Count())) {
            for (int32_t i = 0; i < root.Count(); ++i)
                root.At(i)->pen = pens[static_cast<size_t>(i)];
            if (redo) {
                const std::vector<Guid> ids = recoloured();
                for (int32_t i = 0; i < root.Count(); ++i) {
                    CKRsVt& e = *root.At(i);
                    if (e.IsConstructionLine() || e.layer < 0 || e.layer >= doc.layerCount)
                        continue;
                    const CKImgLayer& layer = doc.Layer(e.layer);
                    if (std::find(ids.begin(), ids.end(), layer.guid) != ids.end())
                        e.pen = layer.colorIndex;
                }
            }
        } else {
            // The group is not the one the record knew: the pens follow
            // their layers.
            for (int32_t i = 0; i < root.Count(); ++i) {
                CKRsVt& e = *root.At(i);
                if (e.layer >= 0 && e.layer < doc.layerCount)
                    e.pen = doc.Layer(e.layer).colorIndex;
            }
        }
        documentFrame().UpdateAllViews(doc, 0, nullptr);
        documentFrame().RefreshLayerCombo();
        return 1;
    }

    UndoLayerAttributes before_;
    UndoLayerAttributes after_;
    std::vector<int32_t> pensBefore_;
    std::vector<int32_t> pensAfter_;
    int32_t activeBefore_ = -1;
    int32_t activeAfter_ = -1;
};

// ---------------------------------------------------------------------------
// Raster and entities together

// Raster to vector: the raster before, the new entities after.
class UndoRtoVRecord : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordBefore(const UndoParam&) override
    {
        (void)RememberLastEntity(); // none: every entity counts as new
        return SaveState(layer_, false);
    }
    int RecordAfter() override
    {
        const int whole = SaveWhole(layer_, true);
        const int copied = CopySelectionToRow(1, 1);
        // What is left of the converted selection is deselected; a layer
        // with nothing selected any more is no failure.
        if (layerInRange(Doc(), layer_)) {
            CKImgLayer& layer = Doc().Layer(layer_);
            (void)layer.SelectWholeImage(1, 1);
            (void)layer.ClearSelection();
        }
        return whole && copied ? 1 : 0;
    }
    // What needs memory comes first, the raster next, the entities last.
    int Undo() override
    {
        const std::vector<const CKRsVt*> made = RowCopies(1);
        const int raster = RestoreRasterFiles(0, 0, -1);
        (void)RemoveEntities(made);
        return raster;
    }
    int Redo() override
    {
        const std::vector<const CKRsVt*> leaving = RowCopies(0);
        PreparedEntities made = PrepareRow(1);
        const int raster = RestoreRasterFiles(1, 0, -1);
        (void)RemoveEntities(leaving);
        const int entities = CommitEntities(std::move(made));
        return raster && entities ? 1 : 0;
    }
    void Replay() override
    {
        (void)Undo();
        if (layerInRange(Doc(), layer_))
            (void)Doc().Layer(layer_).SelectWholeImage(1, 1); // nothing selected is fine
    }
};

// Text placed as raster: the new entities are copied, then the raster.
class UndoTextRecord : public UndoRtoVRecord {
public:
    using UndoRtoVRecord::UndoRtoVRecord;
    int RecordAfter() override
    {
        const int copied = CopySelectionToRow(1, 1);
        return SaveState(layer_, true) && copied ? 1 : 0;
    }
    int Redo() override
    {
        PreparedEntities made = PrepareRow(1);
        const int raster = RestoreRasterFiles(1, 0, -1);
        const int entities = CommitEntities(std::move(made));
        return raster && entities ? 1 : 0;
    }
    void Replay() override {}
};

// Vector to raster: the selected entities and the image.
class UndoVtoRRecord : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordBefore(const UndoParam&) override
    {
        // The entities the burn removes must all come back with the undo.
        return CopySelectionToRow(0, 0) && SaveWhole(layer_, false);
    }
    int RecordAfter() override
    {
        (void)CopySelectionToRow(1, 0);
        return SaveWhole(layer_, true);
    }
    // The clones are made before the raster is put back and go in after
    // it: out of memory, the step stops with the drawing as it was. A
    // raster that could not even be read back is no undo: the entities
    // beside their own burned pixels would be drawn twice.
    int Undo() override
    {
        PreparedEntities burned = PrepareRow(0);
        bool touched = false;
        const int raster = RestoreRasterFiles(0, 0, -1, &touched);
        if (!touched)
            return kNotDone;
        const int entities = CommitEntities(std::move(burned));
        return raster && entities ? 1 : 0;
    }
    int Redo() override
    {
        const std::vector<const CKRsVt*> burned = RowCopies(0);
        bool touched = false;
        const int raster = RestoreRasterFiles(1, 0, -1, &touched);
        if (!touched)
            return kNotDone; // the entities stay where no pixels stand for them
        (void)RemoveEntities(burned);
        return raster;
    }
};

// Recognised text: the raster, then the one text entity made.
class UndoOcrTextRecord : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordAfter() override
    {
        const int saved = SaveState(layer_, true);
        entityList_.clear();
        return KeepLastEntities(1) && saved ? 1 : 0;
    }
    int Undo() override
    {
        const std::vector<const CKRsVt*> made = ListCopies();
        const int raster = RestoreRasterFiles(0, 0, -1);
        if (Root().Count() > 0)
            (void)RemoveEntities(made);
        return raster;
    }
    int Redo() override
    {
        PreparedEntities made = PrepareEntities(ListCopies(), nullptr);
        const int raster = RestoreRasterFiles(1, 0, -1);
        return CommitEntities(std::move(made)) && raster ? 1 : 0;
    }
};

// ---------------------------------------------------------------------------
// Two layers

// Moving raster from the active layer (source) to another (target); the
// layer command saves both layers itself.
class UndoMoveLayerRecord : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordBefore(const UndoParam& param) override
    {
        source_ = Doc().activeLayer;
        target_ = param.value;
        return layerInRange(Doc(), target_) ? 1 : 0;
    }
    int RecordAfter() override { return 1; }
    int SaveLayerBefore(int which) override { return SaveState(which ? target_ : source_, false); }
    int SaveLayerAfter(int which) override { return SaveState(which ? target_ : source_, true); }
    int Undo() override
    {
        const int target = RestoreRasterFiles(0, 0, target_);
        const int source = RestoreRasterFiles(0, 0, source_);
        return target && source ? 1 : 0;
    }
    int Redo() override
    {
        const int source = RestoreRasterFiles(1, 0, source_);
        const int target = RestoreRasterFiles(1, 0, target_);
        return target && source ? 1 : 0;
    }

private:
    int32_t source_ = 0;
    int32_t target_ = 0;
};

// Copying raster into a layer (-1: the active one).
class UndoCopyLayerRecord : public UndoLayerRaster {
public:
    using UndoLayerRaster::UndoLayerRaster;
    int RecordBefore(const UndoParam& param) override
    {
        layer_ = param.value < 0 ? Doc().activeLayer : param.value;
        return layerInRange(Doc(), layer_) ? 1 : 0;
    }
    int RecordAfter() override { return 1; }
    int SaveLayerBefore(int) override { return SaveWhole(layer_, false); }
    int SaveLayerAfter(int) override { return SaveState(layer_, true); }
};

// ---------------------------------------------------------------------------
// The type codes

// clang-format off
class CKUndoResize final : public UndoRecordOf<1, 2, UndoResizeRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoInvert final : public UndoRecordOf<2, 2, UndoLayerWholeAfter> { using UndoRecordOf::UndoRecordOf; };
class CKUndoDeskew final : public UndoRecordOf<3, 2, UndoAllLayers> { using UndoRecordOf::UndoRecordOf; };
class CKUndoTurn final : public UndoRecordOf<4, 2, UndoTurnRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoRtoV final : public UndoRecordOf<5, 2, UndoRtoVRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoVtoR final : public UndoRecordOf<6, 1, UndoVtoRRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCut final : public UndoRecordOf<7, 2, UndoLayerRaster> { using UndoRecordOf::UndoRecordOf; };
class CKUndoPaste final : public UndoRecordOf<8, 2, UndoLayerPaste> { using UndoRecordOf::UndoRecordOf; };
class CKUndoErase final : public UndoRecordOf<9, 2, UndoLayerRaster> { using UndoRecordOf::UndoRecordOf; };
class CKUndoRsErase final : public UndoRecordOf<10, 2, UndoLayerWholeOnly> { using UndoRecordOf::UndoRecordOf; };
class CKUndoTrack final : public UndoRecordOf<11, 1, UndoLayerRaster> { using UndoRecordOf::UndoRecordOf; };
class CKUndoRotate final : public UndoRecordOf<12, 2, UndoLayerRaster> { using UndoRecordOf::UndoRecordOf; };
class CKUndoReverse final : public UndoRecordOf<13, 2, UndoLayerRaster> { using UndoRecordOf::UndoRecordOf; };
class CKUndoM3Point final : public UndoRecordOf<14, 2, UndoThreePoint> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCutVt final : public UndoRecordOf<15, 1, UndoTakenAway> { using UndoRecordOf::UndoRecordOf; };
class CKUndoPasteVt final : public UndoRecordOf<16, 1, UndoPutIn> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEraseVt final : public UndoRecordOf<17, 1, UndoTakenAway> { using UndoRecordOf::UndoRecordOf; };
class CKUndoTrackVt final : public UndoRecordOf<18, 1, UndoTrackVt> { using UndoRecordOf::UndoRecordOf; };
class CKUndoRotateVt final : public UndoRecordOf<19, 1, UndoSelection> { using UndoRecordOf::UndoRecordOf; };
class CKUndoReverseVt final : public UndoRecordOf<20, 1, UndoSelection> { using UndoRecordOf::UndoRecordOf; };
class CKUndoInput final : public UndoRecordOf<21, 1, UndoInputRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoInputRect final : public UndoRecordOf<22, 1, UndoInputRectRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoInputDimn final : public UndoRecordOf<23, 1, UndoInputDimnRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoText final : public UndoRecordOf<24, 1, UndoTextRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoChxLtype final : public UndoRecordOf<25, 1, UndoSelection> { using UndoRecordOf::UndoRecordOf; };
class CKUndoPntMove final : public UndoRecordOf<26, 1, UndoById> { using UndoRecordOf::UndoRecordOf; };
class CKUndoChxText final : public UndoRecordOf<27, 1, UndoChxTextRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEdge final : public UndoRecordOf<28, 2, UndoRtoVRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoAngProcess final : public UndoRecordOf<29, 1, UndoAngProcess> { using UndoRecordOf::UndoRecordOf; };
class CKUndoInDXF final : public UndoRecordOf<30, 1, UndoInDxfRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEntLink final : public UndoRecordOf<31, 1, UndoEntLinkRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoSmoothing final : public UndoRecordOf<32, 2, UndoSmoothing> { using UndoRecordOf::UndoRecordOf; };
class CKUndoWarping final : public UndoRecordOf<33, 2, UndoLayerRaster> { using UndoRecordOf::UndoRecordOf; };
class CKUndoPntMoveRang final : public UndoRecordOf<34, 1, UndoSelection> { using UndoRecordOf::UndoRecordOf; };
class CKUndoInOffset final : public UndoRecordOf<35, 1, UndoInOffsetRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoMoveLayer final : public UndoRecordOf<36, 2, UndoMoveLayerRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoMoveLayerVt final : public UndoRecordOf<37, 1, UndoSelection> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCopyLayer final : public UndoRecordOf<38, 2, UndoCopyLayerRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCopyLayerVt final : public UndoRecordOf<39, 1, UndoCopyLayerVtRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoMoveTrans final : public UndoRecordOf<40, 2, UndoLayerReload> { using UndoRecordOf::UndoRecordOf; };
class CKUndoMoveTransVt final : public UndoRecordOf<41, 1, UndoSelection> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCopyTrans final : public UndoRecordOf<42, 2, UndoLayerReload> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCopyTransVt final : public UndoRecordOf<43, 1, UndoPutIn> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCopyArray final : public UndoRecordOf<44, 2, UndoLayerReloadWholeAfter> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCopyArrayVt final : public UndoRecordOf<45, 1, UndoPutIn> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEditPolyLine final : public UndoRecordOf<46, 1, UndoEditPolyLineRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEditPolyCut final : public UndoRecordOf<47, 1, UndoByIdWithNew> { using UndoRecordOf::UndoRecordOf; };
class CKUndoPolyDivision final : public UndoRecordOf<48, 1, UndoSelectionWithNew> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEditPolyHeight final : public UndoRecordOf<49, 1, UndoSelection> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEditArc2Circ final : public UndoRecordOf<50, 1, UndoByIdWithNew> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEditPoly2Sp final : public UndoRecordOf<51, 1, UndoByIdWithNew> { using UndoRecordOf::UndoRecordOf; };
class CKUndoEditLine2Sp final : public UndoRecordOf<52, 1, UndoByIdWithNew> { using UndoRecordOf::UndoRecordOf; };
class CKUndoMParam final : public UndoRecordOf<53, 1, UndoById> { using UndoRecordOf::UndoRecordOf; };
class CKUndoPropModify final : public UndoRecordOf<54, 1, UndoByIdKeep> { using UndoRecordOf::UndoRecordOf; };
class CKUndoGrouping final : public UndoRecordOf<55, 1, UndoSelectionWithNew> { using UndoRecordOf::UndoRecordOf; };
class CKUndoUnGrouping final : public UndoRecordOf<56, 1, UndoUnGroupingRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoDispOrder final : public UndoRecordOf<57, 1, UndoDispOrderRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoMirror final : public UndoRecordOf<58, 2, UndoLayerReload> { using UndoRecordOf::UndoRecordOf; };
class CKUndoLayerImage final : public UndoRecordOf<59, 1, UndoLayerImageRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoWarping2 final : public UndoRecordOf<60, 2, UndoLayerRaster> { using UndoRecordOf::UndoRecordOf; };
class CKUndoCloud final : public UndoRecordOf<61, 1, UndoCloudRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoInputPEnt final : public UndoRecordOf<62, 1, UndoInputPEntRecord> { using UndoRecordOf::UndoRecordOf; };
class CKUndoClipEnt final : public UndoRecordOf<63, 1, UndoSelectionWithNew> { using UndoRecordOf::UndoRecordOf; };
class CKUndoResolveDim final : public UndoRecordOf<64, 1, UndoSelection> { using UndoRecordOf::UndoRecordOf; };
class CKCmdOCRText final : public UndoRecordOf<65, 1, UndoOcrTextRecord> { using UndoRecordOf::UndoRecordOf; };
// clang-format on

template <class Record>
std::unique_ptr<CKUndoCmd> make(CKUndoMgr& manager)
{
    return std::make_unique<Record>(manager);
}

} // namespace

int32_t DimensionEntityCount(int32_t kindCode)
{
    const int32_t parts = kindCode >= 100 ? kindCode / 100 : 0;
    int32_t index = kindCode % 100;
    static constexpr int32_t kPlain[5] = {8, 4, 6, 5, 5};
    static constexpr int32_t kShort[5] = {6, 3, 4, 4, 4};
    const int32_t* base = kPlain;
    if (index >= 10) {
        index = kindCode % 10;
        base = kShort;
    }
    if (index < 0 || index > 4)
        return 0;
    return std::max(0, base[index] - parts);
}

std::unique_ptr<CKUndoCmd> MakeUndoRecord(CKUndoMgr& manager, int32_t type, const UndoParam&,
                                          int32_t)
{
    using Maker = std::unique_ptr<CKUndoCmd> (*)(CKUndoMgr&);
    static constexpr Maker kMakers[] = {
        make<CKUndoResize>,
        make<CKUndoInvert>,
        make<CKUndoDeskew>,
        make<CKUndoTurn>,
        make<CKUndoRtoV>,
        make<CKUndoVtoR>,
        make<CKUndoCut>,
        make<CKUndoPaste>,
        make<CKUndoErase>,
        make<CKUndoRsErase>,
        make<CKUndoTrack>,
        make<CKUndoRotate>,
        make<CKUndoReverse>,
        make<CKUndoM3Point>,
        make<CKUndoCutVt>,
        make<CKUndoPasteVt>,
        make<CKUndoEraseVt>,
        make<CKUndoTrackVt>,
        make<CKUndoRotateVt>,
        make<CKUndoReverseVt>,
        make<CKUndoInput>,
        make<CKUndoInputRect>,
        make<CKUndoInputDimn>,
        make<CKUndoText>,
        make<CKUndoChxLtype>,
        make<CKUndoPntMove>,
        make<CKUndoChxText>,
        make<CKUndoEdge>,
        make<CKUndoAngProcess>,
        make<CKUndoInDXF>,
        make<CKUndoEntLink>,
        make<CKUndoSmoothing>,
        make<CKUndoWarping>,
        make<CKUndoPntMoveRang>,
        make<CKUndoInOffset>,
        make<CKUndoMoveLayer>,
        make<CKUndoMoveLayerVt>,
        make<CKUndoCopyLayer>,
        make<CKUndoCopyLayerVt>,
        make<CKUndoMoveTrans>,
        make<CKUndoMoveTransVt>,
        make<CKUndoCopyTrans>,
        make<CKUndoCopyTransVt>,
        make<CKUndoCopyArray>,
        make<CKUndoCopyArrayVt>,
        make<CKUndoEditPolyLine>,
        make<CKUndoEditPolyCut>,
        make<CKUndoPolyDivision>,
        make<CKUndoEditPolyHeight>,
        make<CKUndoEditArc2Circ>,
        make<CKUndoEditPoly2Sp>,
        make<CKUndoEditLine2Sp>,
        make<CKUndoMParam>,
        make<CKUndoPropModify>,
        make<CKUndoGrouping>,
        make<CKUndoUnGrouping>,
        make<CKUndoDispOrder>,
        make<CKUndoMirror>,
        make<CKUndoLayerImage>,
        make<CKUndoWarping2>,
        make<CKUndoCloud>,
        make<CKUndoInputPEnt>,
        make<CKUndoClipEnt>,
        make<CKUndoResolveDim>,
        make<CKCmdOCRText>,
    };
    static_assert(std::size(kMakers) == 65);
    if (type < 1 || type > 65)
        return nullptr;
    return kMakers[type - 1](manager);
}

void CKUndoMgr::SetTurnPage(int32_t paperIndex, int32_t userWidth, int32_t userHeight)
{
    if (auto* turn = dynamic_cast<UndoTurnRecord*>(Current()))
        turn->SetPage(paperIndex, userWidth, userHeight);
}
