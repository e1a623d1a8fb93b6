// The undo record base: names and lifetime of the raster state files,
// saving and restoring a layer's raster through them, and the entity
// copies kept in the record's rows and entity list.
#include "document/undo_cmd.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <new>
#include <system_error>
#include <unistd.h>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "raster/io/rast_file.h"
#include "raster/picture/toolbox_memory.h"

namespace {

// Folder stamp and file prefix of a record made now. The prefix carries
// the process id and a per-process counter after the time: records made
// within one millisecond still get names of their own.
void makeStamps(std::string& folder, std::string& prefix)
{
    static std::atomic<uint32_t> counter{0};
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    std::tm local{};
    char text[64];
    if (localtime_r(&seconds, &local)) {
        std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
        folder = text;
        std::snprintf(text, sizeof text, "%02d%02d%02d_%04d", local.tm_hour, local.tm_min,
                      local.tm_sec, static_cast<int>(ms.count() % 1000));
    } else {
        folder = "00000000_-1-1";
        std::snprintf(text, sizeof text, "-1-1-1_%04d", static_cast<int>(ms.count() % 1000));
    }
    prefix = text;
    std::snprintf(text, sizeof text, "_%d_%u", static_cast<int>(::getpid()),
                  counter.fetch_add(1) + 1);
    prefix += text;
}

const char* kindCode(int kind)
{
    static const char* const codes[4] = {"M0", "M1", "S0", "S1"};
    return kind >= 0 && kind < 4 ? codes[kind] : "M0";
}

// The work folder of the raster work files (Options().WorkFolder, or the
// private folder used when none is named).
std::filesystem::path workFolder()
{
    return EraserWorkFilePath().parent_path();
}

// Whether the file reads as a raster file with a picture of some size.
bool readsAsRaster(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    int32_t format = 0, status = 0;
    double rows = 0, columns = 0, columnDpi = 0, rowDpi = 0;
    int ok = 0;
    // The reader takes its memory from the toolbox heap, which lives only
    // inside a raster command or this bracket.
    if (ToolboxHeapBegin()) {
        ok = rastReadHeaderFromImageFile(file, 0, &format, &rows, &columns, &columnDpi, &rowDpi,
                                         &status);
        ToolboxHeapEnd();
    }
    std::fclose(file);
    return ok == 1 && status == 0 && rows >= 1 && columns >= 1;
}

// A copy of an entity, groups whole.
std::unique_ptr<CKRsVt> cloneEntity(const CKRsVt& entity)
{
    if (entity.GetType() == kTypeGroup)
        return static_cast<const CKRsVtGrp&>(entity).DeepCopy();
    return entity.Clone();
}

} // namespace

CKUndoCmd::CKUndoCmd(CKUndoMgr& manager) : manager_(manager)
{
    makeStamps(folderStamp_, filePrefix_);
    layer_ = Doc().activeLayer;
}

CKUndoCmd::~CKUndoCmd()
{
    try {
        (void)DeleteRasterFiles();
    } catch (const std::bad_alloc&) {
        // Out of memory naming the files: they stay in the work folder.
    }
}

CFsDoc& CKUndoCmd::Doc() const
{
    return manager_.Document();
}

// ---------------------------------------------------------------------------
// Raster state files

std::filesystem::path CKUndoCmd::GetRasterFileName(int kind, int32_t layer)
{
    if (layer < 0)
        layer = layer_;
    const std::filesystem::path folder = workFolder() / folderStamp_;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) &&
        !std::filesystem::create_directories(folder, ec))
        return {};
    char name[96];
    std::snprintf(name, sizeof name, "%s_%s_%03d.tif", filePrefix_.c_str(), kindCode(kind),
                  static_cast<int>(layer));
    return folder / name;
}

bool CKUndoCmd::HasRasterFile(int kind, int32_t layer)
{
    const std::filesystem::path path = GetRasterFileName(kind, layer);
    return !path.empty() && readsAsRaster(path);
}

int CKUndoCmd::SaveRasterFile(int kind, int32_t layer)
{
    if (layer < 0)
        layer = layer_;
    CFsDoc& doc = Doc();
    if (!doc.HasLayerTable() || layer < 0 || layer >= IMG_LAYER_COUNT || kind < 0 || kind > 3)
        return 0;
    const std::filesystem::path path = GetRasterFileName(kind, layer);
    if (path.empty())
        return 0;
    std::error_code ec;
    std::filesystem::remove(path, ec); // a track record writes its after files again
    CKImgLayer& image = doc.Layer(layer);
    image.Preamble();
    const int saved = SaveRasterToFile(path.u16string(), 0, kind < 2 ? 0 : 1);
    currentRasterLayerNumber = image.engineLayer;
    if (!saved)
        std::filesystem::remove(path, ec); // no half-written state file
    return saved;
}

int CKUndoCmd::RestoreRasterFiles(int when, int kindIfOther, int32_t layer, bool* touched)
{
    if (touched)
        *touched = false;
    if (layer < 0)
        layer = layer_;
    CFsDoc& doc = Doc();
    if (!doc.HasLayerTable() || layer < 0 || layer >= IMG_LAYER_COUNT)
        return 0;
    int wholeKind = kindIfOther, selectionKind = kindIfOther;
    if (when == 0 || when == 1) {
        wholeKind = when;
        selectionKind = when + 2;
    }
    // Nothing is erased unless the state to put back is there and reads.
    if (wholeKind != UNDO_WHOLE_BEFORE && wholeKind != UNDO_WHOLE_AFTER)
        return 0;
    const std::filesystem::path whole = GetRasterFileName(wholeKind, layer);
    if (whole.empty() || !readsAsRaster(whole))
        return 0;
    const std::filesystem::path selection = GetRasterFileName(selectionKind, layer);
    const bool hadSelection = !selection.empty() && readsAsRaster(selection);
    // Every name is made before the layer is erased: running out of memory
    // for one afterwards would leave the layer empty.
    const std::u16string wholeName = whole.u16string();
    const std::u16string selectionName = hadSelection ? selection.u16string() : std::u16string();
    const std::filesystem::path eraserCopy = EraserWorkFilePath();
    // The layer stands in the record's other state (undo runs from the
    // after state, redo from the before state): it goes back if the paste
    // fails.
    std::u16string otherWhole, otherSelection;
    if (when == 0 || when == 1) {
        otherWhole = GetRasterFileName(1 - when, layer).u16string();
        otherSelection = GetRasterFileName(3 - when, layer).u16string();
    }

    CKImgLayer& image = doc.Layer(layer);
    // The whole image by window rather than SelectWholeImage: hidden
    // layers are restored too.
    image.Preamble();
    double width = 0, height = 0;
    (void)GetCurrentLayerImageSize(&width, &height); // zeros without an image
    const gPoint from{0, 0}, to{width, height};
    const int selected = image.SelectWindow(&from, &to, 0); // a white image selects nothing
    (void)image.EraseSelection();                           // nothing selected, nothing erased
    if (!selected) {
        // Nothing selected must mean a white image: a select that ran out
        // of memory leaves the old pixels, which the paste would only add
        // to. The layer is then as it was.
        bool black = false, selectionBlack = false;
        GetLayerContent(&black, &selectionBlack);
        if (black || selectionBlack) {
            currentRasterLayerNumber = image.engineLayer;
            return 0;
        }
    }
    if (touched)
        *touched = true;
    const int pasted = image.PasteFileFloating(wholeName);
    (void)image.CancelSelection(); // ends the paste either way
    if (!pasted && !otherWhole.empty()) {
        // Out of memory after the erase: the state the layer had goes back
        // (a selection file that is not there pastes nothing), and the
        // layer counts as untouched.
        (void)image.SelectWindow(&from, &to, 0); // what the failed paste left
        (void)image.EraseSelection();
        if (image.PasteFileFloating(otherWhole)) {
            (void)image.CancelSelection();
            if (image.PasteFileFloating(otherSelection))
                (void)image.CancelSelection();
            if (touched)
                *touched = false;
            currentRasterLayerNumber = image.engineLayer;
            return 0;
        }
        (void)image.CancelSelection();
    }
    try {
        std::error_code ec;
        std::filesystem::copy_file(whole, eraserCopy,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    } catch (const std::bad_alloc&) {
        // The eraser's copy is refreshed by its next use.
    }
    int selectionPasted = 1;
    if (hadSelection) {
        selectionPasted = image.PasteFileFloating(selectionName);
        (void)image.CancelSelection();
    }
    currentRasterLayerNumber = image.engineLayer;
    return pasted && selectionPasted ? 1 : 0;
}

int CKUndoCmd::ReloadBeforeRaster()
{
    // RestoreRasterFiles erases the layer itself, and only once it knows
    // the before files are there.
    const int result = RestoreRasterFiles(0, 0, -1);
    CFsDoc& doc = Doc();
    if (doc.HasLayerTable() && layer_ >= 0 && layer_ < IMG_LAYER_COUNT)
        (void)doc.Layer(layer_).CancelSelection(); // ends what the restore left
    return result;
}

int CKUndoCmd::DeleteRasterFiles()
{
    const std::filesystem::path folder = workFolder() / folderStamp_;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return 1;
    const std::string own = filePrefix_ + "_";
    std::vector<std::string> mine;
    // The folder is read through the system: the library's iterator ends
    // the program when it runs out of memory.
    if (DIR* d = ::opendir(folder.c_str())) {
        try {
            while (const dirent* entry = ::readdir(d))
                if (std::strncmp(entry->d_name, own.c_str(), own.size()) == 0)
                    mine.emplace_back(entry->d_name);
        } catch (const std::bad_alloc&) {
            ::closedir(d);
            throw;
        }
        ::closedir(d);
    }
    for (const std::string& name : mine)
        std::filesystem::remove(folder / name, ec);
    std::filesystem::remove(folder, ec); // fails while other records' files remain
    return 1;
}

// ---------------------------------------------------------------------------
// Entity copies

std::vector<const CKRsVt*> CKUndoCmd::RowCopies(int row) const
{
    const CKRsVtGrp& group = rows_[row & 1];
    std::vector<const CKRsVt*> copies;
    copies.reserve(static_cast<size_t>(group.Count()));
    for (int32_t i = 0; i < group.Count(); ++i)
        copies.push_back(group.At(i));
    return copies;
}

std::vector<const CKRsVt*> CKUndoCmd::ListCopies() const
{
    std::vector<const CKRsVt*> copies;
    copies.reserve(entityList_.size());
    for (const auto& e : entityList_)
        copies.push_back(e.get());
    return copies;
}

std::unique_ptr<CKRsVt> CKUndoCmd::KeptCopy(const CKRsVt& entity) const
{
    std::unique_ptr<CKRsVt> copy = cloneEntity(entity);
    if (!copy)
        return nullptr;
    const CFsDoc& doc = Doc();
    copy->linkId = doc.HasLayerTable() && copy->layer >= 0 && copy->layer < IMG_LAYER_COUNT
                       ? doc.Layer(copy->layer).guid
                       : Guid{};
    copy->layer = -1;
    return copy;
}

int CKUndoCmd::KeepLastEntities(int32_t n)
{
    CKRsVtGrp& root = Root();
    const int32_t first = std::max<int32_t>(0, root.Count() - std::max<int32_t>(n, 0));
    for (int32_t i = first; i < root.Count(); ++i) {
        std::unique_ptr<CKRsVt> copy = KeptCopy(*root.At(i));
        if (!copy)
            return 0;
        entityList_.push_back(std::move(copy));
    }
    return 1;
}

void CKUndoCmd::DeselectEntities(int redraw)
{
    CKRsVtGrp& root = Root();
    for (int32_t i = 0; i < root.Count(); ++i)
        root.At(i)->AndStatus(~kStatusSelected);
    Doc().selection.Empty();
    if (redraw)
        documentFrame().UpdateAllViews(Doc(), 0, nullptr);
}

int CKUndoCmd::RememberLastEntity()
{
    lastEntity_ = Guid{};
    const CKRsVtGrp& root = Root();
    for (int32_t i = root.Count() - 1; i >= 0; --i)
        if (!root.At(i)->IsSelected()) {
            lastEntity_ = root.At(i)->id;
            break;
        }
    return IsZeroId(lastEntity_) ? 0 : 1;
}

std::vector<int32_t> CKUndoCmd::SelectedPlaces() const
{
    // The bits, not the selection record: some commands select what their
    // record is to keep without telling the record.
    // Four status words are asked at once: in a large drawing few are
    // selected.
    const CKRsVtGrp& root = Root();
    const int32_t count = root.Count();
    std::vector<int32_t> places;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint32_t any = root.At(i)->status | root.At(i + 1)->status | root.At(i + 2)->status |
                             root.At(i + 3)->status;
        if (any & kStatusSelected)
            for (int32_t k = i; k < i + 4; ++k)
                if (root.At(k)->status & kStatusSelected)
                    places.push_back(k);
    }
    for (; i < count; ++i)
        if (root.At(i)->status & kStatusSelected)
            places.push_back(i);
    return places;
}

void CKUndoCmd::DeselectPlaces(const std::vector<int32_t>& places)
{
    CKRsVtGrp& root = Root();
    for (int32_t at : places)
        root.At(at)->AndStatus(~kStatusSelected);
    Doc().selection.Empty();
}

int CKUndoCmd::CopyPlacesToRow(int row, const std::vector<int32_t>& places)
{
    CKRsVtGrp& root = Root();
    CKRsVtGrp& destination = rows_[row & 1];
    std::vector<int32_t>& kept = rowPlaces_[row & 1];
    destination.Clear();
    kept.clear();
    // List by list, each in array order. The row's own order serves no
    // step: each copy goes back to the place noted beside it, and the
    // kept lists give the drawing order.
    bool any = false;
    for (int list = 0; list < CKRsVtGrp::kDrawOrderLists; ++list)
        for (int32_t at : places) {
            const CKRsVt& e = *root.At(at);
            if (CKRsVtGrp::DrawOrderList(e.GetType()) != list)
                continue;
            std::unique_ptr<CKRsVt> copy = e.Clone(); // none for a transient mark
            if (copy && destination.AppendEntity(std::move(copy), 0) > 0) {
                kept.push_back(at);
                any = true;
            }
        }
    if (any) {
        int32_t page[2] = {0, 0};
        (void)GetLayerImageSizeMm(0, page); // the page size travels with the copies
        destination.UpdateExtent();
        destination.sourcePage[0] = page[0];
        destination.sourcePage[1] = page[1];
    }
    // A nested group stands in no draw-order list; the row keeps it whole
    // so that undo can give it back.
    bool groupsWhole = true;
    int32_t wanted = 0;
    for (int32_t at : places) {
        const CKRsVt& e = *root.At(at);
        wanted += e.GetType() != kTypeMparam;
        if (e.GetType() != kTypeGroup)
            continue;
        if (destination.AppendEntity(cloneEntity(e), 0) > 0)
            kept.push_back(at);
        else
            groupsWhole = false;
    }
    const CFsDoc& doc = Doc();
    for (int32_t i = 0; i < destination.Count(); ++i) {
        CKRsVt& copy = *destination.At(i);
        copy.linkId = doc.HasLayerTable() && copy.layer >= 0 && copy.layer < IMG_LAYER_COUNT
                          ? doc.Layer(copy.layer).guid
                          : Guid{};
        copy.layer = -1;
    }
    // Every selected entity that has a copy must be in the row: one that
    // did not fit (out of memory) would be lost to the edit the record is
    // for, so the record refuses instead.
    return groupsWhole && destination.Count() >= wanted ? 1 : 0;
}

namespace {

// The last entity with the id, scanning back from the end; -1 for none.
int32_t lastWithId(const CKRsVtGrp& root, const EntityId& id)
{
    for (int32_t i = root.Count() - 1; i >= 0; --i)
        if (root.At(i)->id == id)
            return i;
    return -1;
}

// The entities after the one with the id, scanning back from the last;
// all of them when the id is not met. Last first.
std::vector<int32_t> placesAfter(const CKRsVtGrp& root, const Guid& id)
{
    std::vector<int32_t> places;
    for (int32_t i = root.Count() - 1; i >= 0; --i) {
        if (!IsZeroId(id) && root.At(i)->id == id)
            break;
        places.push_back(i);
    }
    return places;
}

} // namespace

int CKUndoCmd::CopySelectionToRow(int row, int markNew)
{
    CKRsVtGrp& root = Root();
    if (markNew)
        for (int32_t at : placesAfter(root, lastEntity_))
            root.At(at)->OrStatus(kStatusSelected);
    const std::vector<int32_t> places = SelectedPlaces();
    const int result = CopyPlacesToRow(row, places);
    if (markNew)
        DeselectPlaces(places);
    return result;
}

int CKUndoCmd::CopyEntitiesByIdToRow(int row, const std::vector<EntityId>& ids, int keepSelection,
                                     const std::vector<int32_t>& hints)
{
    CKRsVtGrp& root = Root();
    for (size_t k = 0; k < ids.size(); ++k) {
        const int32_t hint = k < hints.size() ? hints[k] : -1;
        const int32_t at = hint >= 0 && hint < root.Count() && root.At(hint)->id == ids[k]
                               ? hint
                               : lastWithId(root, ids[k]);
        if (at >= 0)
            root.At(at)->OrStatus(kStatusSelected);
    }
    const std::vector<int32_t> places = SelectedPlaces();
    const int result = CopyPlacesToRow(row, places);
    // The selection record names the selected entities in array order.
    CKSelection& selection = Doc().selection;
    selection.Empty();
    for (int32_t at : places)
        selection.UpdateEntity(*root.At(at), static_cast<uint32_t>(at), 0);
    if (!keepSelection) {
        DeselectPlaces(places);
        documentFrame().UpdateAllViews(Doc(), 0, nullptr);
    }
    return result;
}

int CKUndoCmd::RecopyRowById(int addNew, int keepSelection)
{
    std::vector<EntityId> ids;
    std::vector<int32_t> hints;
    const CKRsVtGrp& first = rows_[0];
    const std::vector<int32_t>& places = rowPlaces_[0];
    for (int32_t i = 0; i < first.Count(); ++i) {
        ids.push_back(first.At(i)->id);
        hints.push_back(static_cast<size_t>(i) < places.size() ? places[static_cast<size_t>(i)]
                                                               : -1);
    }
    if (addNew && !IsZeroId(lastEntity_))
        for (int32_t at : placesAfter(Root(), lastEntity_)) {
            ids.push_back(Root().At(at)->id);
            hints.push_back(at);
        }
    return CopyEntitiesByIdToRow(1, ids, keepSelection, hints);
}

CKUndoCmd::PreparedEntities CKUndoCmd::PrepareEntities(const std::vector<const CKRsVt*>& copies,
                                                       const std::vector<int32_t>* places) const
{
    const CFsDoc& doc = Doc();
    // Lowest place first: every insert then lands where its entity stood.
    std::vector<size_t> order(copies.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const bool placed = places && places->size() == copies.size();
    if (placed)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return (*places)[a] < (*places)[b]; });
    PreparedEntities prepared;
    prepared.entities.reserve(copies.size());
    if (placed)
        prepared.places.reserve(copies.size());
    for (size_t k : order) {
        std::unique_ptr<CKRsVt> entity = cloneEntity(*copies[k]);
        if (!entity)
            throw std::bad_alloc();
        int32_t layer = -1;
        if (doc.HasLayerTable())
            for (int32_t i = 0; i < doc.layerCount; ++i)
                if (doc.Layer(i).guid == entity->linkId) {
                    layer = i;
                    break;
                }
        if (layer < 0) {
            prepared.whole = false;
            break;
        }
        entity->layer = layer;
        entity->pen = doc.Layer(layer).colorIndex;
        entity->linkId = Guid{};
        entity->AndStatus(~kStatusSelected); // nothing stays selected after a step
        prepared.entities.push_back(std::move(entity));
        if (placed)
            prepared.places.push_back((*places)[k]);
    }
    if (!Root().ReserveMore(prepared.entities.size()))
        throw std::bad_alloc();
    return prepared;
}

int CKUndoCmd::CommitEntities(PreparedEntities&& prepared)
{
    CKRsVtGrp& root = Root();
    const bool placed = !prepared.places.empty();
    for (size_t k = 0; k < prepared.entities.size(); ++k) {
        // The room was made: neither call can fail.
        std::unique_ptr<CKRsVt>& entity = prepared.entities[k];
        (void)(placed ? root.InsertEntity(prepared.places[k], std::move(entity))
                      : root.AppendEntity(std::move(entity), 0));
    }
    DeselectEntities(0);
    Redraw();
    return prepared.whole ? 1 : 0;
}

int CKUndoCmd::RemoveEntities(const std::vector<const CKRsVt*>& copies)
{
    CFsDoc& doc = Doc();
    CKRsVtGrp& root = Root();
    DeselectEntities(0);
    for (const CKRsVt* copy : copies)
        if (const int32_t at = lastWithId(root, copy->id); at >= 0)
            root.At(at)->OrStatus(kStatusSelected);
    // One by one from the end, which needs no memory: a step that has
    // begun to change the drawing cannot stop half-way here. Nothing else
    // holds the removed entities: they go at once.
    for (int32_t i = root.Count() - 1; i >= 0; --i)
        if (root.At(i)->IsSelected()) {
            const std::unique_ptr<CKRsVt> e = root.RemoveAt(i);
            root.RemoveFromDrawOrder(e.get());
        }
    doc.selection.Empty();
    (void)doc.RecountConstructionLines();
    Redraw();
    return 1;
}

bool CKUndoCmd::TradeInPlace(const std::vector<const CKRsVt*>& leaving, PreparedEntities& coming)
{
    CKRsVtGrp& root = Root();
    const size_t n = coming.entities.size();
    if (!coming.whole || coming.places.size() != n || leaving.size() != n)
        return false;
    std::vector<EntityId> out, in;
    out.reserve(n);
    in.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const int32_t at = coming.places[k];
        if (at < 0 || at >= root.Count() || !(root.At(at)->id == coming.entities[k]->id))
            return false;
        in.push_back(coming.entities[k]->id);
        out.push_back(leaving[k]->id);
    }
    std::sort(in.begin(), in.end());
    std::sort(out.begin(), out.end());
    if (in != out || std::adjacent_find(in.begin(), in.end()) != in.end())
        return false;
    for (size_t k = 0; k < n; ++k)
        (void)root.ReplaceAt(coming.places[k], std::move(coming.entities[k]));
    tradedInPlace = true;
    // The selection record names every selected entity, and no index moved:
    // only those are visited, not the drawing. ReplaceAt kept the count of
    // construction lines.
    CFsDoc& doc = Doc();
    for (uint32_t at : doc.selection.indices)
        if (at < static_cast<uint32_t>(root.Count()))
            root.At(static_cast<int32_t>(at))->AndStatus(~kStatusSelected);
    doc.selection.Empty();
    Redraw();
    return true;
}

bool CKUndoCmd::RowsTradeInPlace(int out, int in) const
{
    const CKRsVtGrp& root = Root();
    const CKRsVtGrp& coming = rows_[in & 1];
    const std::vector<int32_t>& places = rowPlaces_[in & 1];
    const CKRsVtGrp& leaving = rows_[out & 1];
    const int32_t n = coming.Count();
    if (places.size() != static_cast<size_t>(n) || leaving.Count() != n)
        return false;
    const CFsDoc& doc = Doc();
    std::vector<EntityId> ins, outs;
    ins.reserve(static_cast<size_t>(n));
    outs.reserve(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const CKRsVt& copy = *coming.At(k);
        const int32_t at = places[static_cast<size_t>(k)];
        if (at < 0 || at >= root.Count() || !(root.At(at)->id == copy.id))
            return false;
        // A copy whose layer is gone is not prepared whole.
        bool layer = false;
        if (doc.HasLayerTable())
            for (int32_t i = 0; i < doc.layerCount && !layer; ++i)
                layer = doc.Layer(i).guid == copy.linkId;
        if (!layer)
            return false;
        ins.push_back(copy.id);
        outs.push_back(leaving.At(k)->id);
    }
    std::sort(ins.begin(), ins.end());
    std::sort(outs.begin(), outs.end());
    return ins == outs && std::adjacent_find(ins.begin(), ins.end()) == ins.end();
}

void CKUndoCmd::Redraw()
{
    try {
        documentFrame().UpdateAllViews(Doc(), 0, nullptr);
    } catch (const std::bad_alloc&) {
        // The drawing is complete; only the views wait for the next redraw.
    }
}
