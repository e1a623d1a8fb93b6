/*
 * Appends a DXF file to the drawing interactively: a dialog picks the file and options, the reader
 * library loads it, and its entities are converted into a ghost that follows the cursor until a
 * point places a copy. step_ is 0 until a file has been converted and 1 while placement points are
 * awaited. ReadHeader must run before ConvertEntities, which uses the base offset, units and
 * extent flag it stores. Changed settings convert the loaded file again without reading it from
 * disk. Throughout, cursor_ has to match the offset the ghost was moved by, since dragging applies
 * only differences.
 */
#include "operations/dxfin/op_in_dxf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_resetting_dxf.h"
#include "dialogs/model/file_dialog_new.h"
#include "document/doc_frame.h"
#include "document/drawing_transform.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "environment/startup_settings.h"
#include "exchange/dxfin/dxf_reader_library.h"
#include "geometry/vectors.h"
#include "operations/dxfin/dxf_text_convert.h"
#include "platform/math_constants.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

namespace {

// Goes to UpdateAllViews with the bounds of the placed entities.
constexpr int32_t kHintAppended = 49;
constexpr char16_t kUnreadable[] = u"ファイルを読み込むことができません";
constexpr char16_t kLeftOut[] = u"次の要素は変換されませんでした（種類: 個数）";
constexpr char16_t kNothingConverted[] = u"ファイル内に変換できる要素が存在しません。";
// The file names a unit other than the millimetre: its values are still
// taken as millimetres, one unit to 1 mm.
constexpr char16_t kUnitsBefore[] = u"このファイルの図面単位は";
constexpr char16_t kUnitsAfter[] = u"です。1 単位を 1 mm として読み込みます。";
// Starts with a line break because it is joined directly to the file's path in the message.
constexpr char16_t kNotDxf[] =
    u"\nDWG および Calvix Draft のファイルはこの環境では読み込めません。\n"
    u"DXF ファイルを指定してください。";

// `read` fills the record and returns zero on failure; `clear` then gets the partly filled record
// before it is dropped. A caller therefore sees either a complete record or nullopt.
template <class Record, class Read, class Clear>
std::optional<Record> readRecord(int32_t index, Read read, Clear clear)
{
    Record record;
    if (!read(index, record)) {
        clear(record);
        return std::nullopt;
    }
    return record;
}

// DWG and the sibling CAD files need libraries this program does not have.
bool unreadableKind(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    // The extension is upper-cased first, so "plan.dwg" is caught like "PLAN.DWG". The cast to
    // unsigned char matters because toupper is undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return ext == ".DWG" || ext == ".CVG" || ext == ".CVY";
}

// The scale offered at the start, numerator over denominator: 1 and 50 give 0.02. A missing
// document or a zero in either part gives 1, which avoids a division by zero and a scale that
// would shrink everything to a point.
double drawingScale(const CFsDoc* doc)
{
    if (!doc || doc->scaleNumerator == 0 || doc->scaleDenominator == 0)
        return 1.0;
    return double(doc->scaleNumerator) / double(doc->scaleDenominator);
}

} // namespace

// ------------------------------------------------------------------ source

bool DxfReaderSource::LayerNames(std::vector<std::u16string>& names) const
{
    names.clear();
    const int32_t count = odReadDxfTableLayerCnt();
    // A count of zero is a valid file without layers and succeeds with an empty list; a negative
    // count is a failure.
    if (count <= 0)
        return count == 0;
    return odReadDxfTableLayerName(count, names) != 0;
}

// Like the other readers of this class, it takes no file handle: the answer comes from the file
// last loaded through odReadDxfFileFast, so that call has to come first.
std::optional<tagDXFLAYER> DxfReaderSource::Layer(const std::u16string& name) const
{
    tagDXFLAYER record;
    if (!odReadDxfTableLayer(name, record))
        return std::nullopt;
    return record;
}

std::optional<tagDXFLTYPE> DxfReaderSource::LineType(const std::u16string& name) const
{
    tagDXFLTYPE record;
    if (!odReadDxfTableLtype(name, record))
        return std::nullopt;
    return record;
}

std::optional<tagDXFSTYLE> DxfReaderSource::Style(const std::u16string& name) const
{
    tagDXFSTYLE record;
    if (!odReadDxfTableStyle(name, record))
        return std::nullopt;
    return record;
}

int32_t DxfReaderSource::EntityCount() const
{
    return odReadDxfEntityCnt();
}

int32_t DxfReaderSource::EntityType(int32_t index) const
{
    return odReadDxfEntityType(index);
}

std::u16string DxfReaderSource::EntityName(int32_t index) const
{
    return odReadDxfEntityName(index);
}

std::optional<tagDXFLINE> DxfReaderSource::ReadLine(int32_t index) const
{
    return readRecord<tagDXFLINE>(index, odReadDxfLineData, odClearEntLine);
}

std::optional<tagDXFPOLYLINE> DxfReaderSource::ReadPolyline(int32_t index) const
{
    return readRecord<tagDXFPOLYLINE>(index, odReadDxfPolylineData, odClearEntPolyline);
}

std::optional<tagDXFARC> DxfReaderSource::ReadArc(int32_t index) const
{
    return readRecord<tagDXFARC>(index, odReadDxfArcData, odClearEntArc);
}

std::optional<tagDXFCIRCLE> DxfReaderSource::ReadCircle(int32_t index) const
{
    return readRecord<tagDXFCIRCLE>(index, odReadDxfCircData, odClearEntCircle);
}

std::optional<tagDXFTEXT> DxfReaderSource::ReadText(int32_t index) const
{
    return readRecord<tagDXFTEXT>(index, odReadDxfTextData, odClearEntText);
}

std::optional<tagDXFMTEXT> DxfReaderSource::ReadMtext(int32_t index) const
{
    return readRecord<tagDXFMTEXT>(index, odReadDxfMtextData, odClearEntMtext);
}

std::optional<tagDXFSOLID> DxfReaderSource::ReadSolid(int32_t index) const
{
    return readRecord<tagDXFSOLID>(index, odReadDxfSolidData, odClearEntSolid);
}

std::optional<tagDXFELLIPSE> DxfReaderSource::ReadEllipse(int32_t index) const
{
    return readRecord<tagDXFELLIPSE>(index, odReadDxfEllipseData, odClearEntEllipse);
}

std::optional<tagDXFSPLINE> DxfReaderSource::ReadSpline(int32_t index) const
{
    return readRecord<tagDXFSPLINE>(index, odReadDxfSplineData, odClearEntSpline);
}

// --------------------------------------------------------------- operation

VCKOpInDXF::~VCKOpInDXF()
{
    AltSpaceSwitch = 0;
}

int32_t& VCKOpInDXF::LastFilterIndex()
{
    // One value shared by all instances, so the file type picked in one append is preselected in
    // the next. ChooseAndReadFile writes it only after the dialog was accepted.
    static int32_t index = 1;
    return index;
}

std::u16string VCKOpInDXF::GetKeyInPrompt() const
{
    return step_ > 0 ? u"配置点を指定" : u"";
}

std::u16string VCKOpInDXF::GetStatusPrompt() const
{
    return step_ > 0 ? u"配置点を指定してください。" : u"DXF/DWGファイルを指定してください。";
}

int VCKOpInDXF::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    // Set before OnPoint runs below, because the file dialog it opens shows this scale as its
    // starting value.
    scale = drawingScale(document);
    (void)VCKOperate::Begin(document, commandId, pointCount);
    (void)OnPoint(0, {}, {}, {});
    // step_ is still 0 when the dialog was cancelled or the file could not be read; there is then
    // no ghost to show, and feedback stays off.
    if (step_ > 0)
        (void)ToggleFeedback();
    return 1;
}

// Draws the frame from corners_ around cursor_, and the entity outlines as well while
// AltSpaceSwitch is set. Both use XOR-type drawing, so drawing the same thing again at the same
// place erases it. Nothing is drawn before a file is loaded or on a printer.
int VCKOpInDXF::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !ctx.dc || ctx.IsPrinting())
        return 1;
    DeviceContext& dc = *ctx.dc;
    for (int i = 0; i < 4; ++i) {
        const tagDVT2D p = corners_[i];
        const tagDVT2D q = corners_[(i + 1) % 4];
        // The corners have y up and the sheet has y down, hence plus for x and minus for y. With
        // the cursor at (100, 100), the corner (50, 25) lands at (150, 75).
        DrawXorLine(dc, {cursor_.x + p.x, cursor_.y - p.y}, {cursor_.x + q.x, cursor_.y - q.y});
    }
    if (AltSpaceSwitch) {
        const Pen pen = Pen::solid(rgb(128, 64, 255), 1);
        for (const std::unique_ptr<CKRsVt>& entity : ghost_)
            DrawEntityOutline(dc, *entity, Rop2::NotXorPen, &pen, 0);
    }
    return 1;
}

int VCKOpInDXF::ChooseAndReadFile()
{
    if (!document_)
        return 0;
    // chosenLayer counts from 1 and the document's layers from 0, so 1 is added here and taken off
    // again wherever SetActiveLayer is called.
    chosenLayer = document_->ActiveLayer() + 1;
    // The values are positional and must keep the order of the fields in CadAppendOptions. The
    // dialog edits this copy, so a cancel leaves rotation, scale and the switches as they were.
    CadAppendOptions options{
        rotation,    scale,          textWidthAdjust != 0, group != 0, layerAssignment != 0,
        chosenLayer, skipHidden != 0};
    int32_t filter = LastFilterIndex();
    if (folder_.empty())
        folder_ = document_->PathName().parent_path();
    const std::optional<std::filesystem::path> chosen =
        RunCadFileDialog(folder_, filter, options, settingsFolder() / kOptionIniName);
    if (!chosen)
        return 0;
    LastFilterIndex() = filter;
    folder_ = chosen->parent_path();
    rotation = options.rotation;
    scale = options.scale;
    textWidthAdjust = options.textWidth ? 1 : 0;
    group = options.group ? 1 : 0;
    layerAssignment = options.layerAssign ? 1 : 0;
    chosenLayer = options.layer;
    skipHidden = options.skipHidden ? 1 : 0;

    if (unreadableKind(*chosen)) {
        (void)ui().messageBox(chosen->u16string() + kNotDxf, u"", MessageButtons::Ok,
                              MessageIcon::Error);
        return 0;
    }
    WaitCursor wait;
    if (layerAssignment && chosenLayer - 1 != document_->ActiveLayer())
        document_->SetActiveLayer(chosenLayer - 1, 1);
    if (!odReadDxfFileFast(chosen->u16string(), u"", u"", uint8_t(textWidthAdjust), 0, 1, 1,
                           nullptr)) {
        (void)ui().messageBox(kUnreadable, u"", MessageButtons::Ok, MessageIcon::Error);
        return 0;
    }
    // Arms the report in ConvertEntities, which disarms it again; later conversions of the same
    // file stay silent.
    tellLeftOut_ = true;
    return 1;
}

// Takes base point, units and extent from the header and computes the placement frame. It depends
// on rotation and scale, so it has to run again after either changes, even for the same file.
// Returns 0 when the header cannot be read.
int VCKOpInDXF::ReadHeader()
{
    tagDXFHEADER header;
    const int32_t read = odReadDxfHeaderData(header);
    const tagDVT2D base{header.basePoint.x, header.basePoint.y};
    const double xmin = header.extentMin.x, ymin = header.extentMin.y;
    const double xmax = header.extentMax.x, ymax = header.extentMax.y;
    fileUnits_ = header.units;
    // The needed values were copied out above because the header is cleared here, on success and
    // failure alike.
    odClearSecHeader(header);
    if (!read)
        return 0;
    baseOffset_ = base;
    // Writers that do not track the extent leave it inverted (1e20, -1e20),
    // a single point (LibreCAD) or out of the header: the conversion pass
    // frames such a file by its entities instead.
    extentGiven_ = std::isfinite(xmin) && std::isfinite(ymin) && std::isfinite(xmax) &&
                   std::isfinite(ymax) && xmin <= xmax && ymin <= ymax &&
                   (xmin < xmax || ymin < ymax);
    // Zeroed corners keep the frame of an earlier file from showing; ConvertEntities fills them in
    // once the entities are known.
    if (!extentGiven_) {
        std::fill(std::begin(corners_), std::end(corners_), tagDVT2D{});
        return 1;
    }
    const tagDVT2D corners[4] = {{xmax, ymax}, {xmin, ymax}, {xmin, ymin}, {xmax, ymin}};
    const double radians = rotation * (kPi / 180);
    for (int i = 0; i < 4; ++i) {
        // The order is base off, rotate, then scale. With base (10, 10), extent (10, 10) to (110,
        // 60), no rotation and scale 0.5, the corners become (50, 25), (0, 25), (0, 0) and (50,
        // 0).
        const tagDVT2D r = RotateVector(corners[i] - baseOffset_, radians);
        corners_[i] = {r.x * scale, r.y * scale};
    }
    return 1;
}

// Builds fresh settings for each conversion, so the list of left-out kinds starts anew.
// DxfLayerTargetOf fills the whole target, so the operation's own layer choices are written after
// it.
DxfConversion VCKOpInDXF::conversionSettings() const
{
    DxfConversion conversion;
    conversion.map.rotation = rotation;
    conversion.map.scale = scale;
    conversion.map.base = baseOffset_;
    if (document_)
        conversion.target = DxfLayerTargetOf(*document_);
    conversion.target.layerAssignment = layerAssignment;
    conversion.target.skipHidden = skipHidden;
    conversion.target.chosenLayer = chosenLayer;
    conversion.textWidthAdjust = textWidthAdjust;
    return conversion;
}

int32_t VCKOpInDXF::ConvertEntities()
{
    DxfConversion conversion = conversionSettings();
    DxfTextMeasure measure(InputView());
    const DxfReaderSource source;
    const int32_t converted = ConvertDxfEntities(source, conversion, measure, ghost_);
    // The conversion works on its own copy of the layer number, so the value it ends with is
    // brought back for the next dialog and conversion.
    chosenLayer = conversion.target.chosenLayer;
    // A unit of its own in the file ($INSUNITS) is named, since its values
    // are read as millimetres all the same.
    const bool otherUnits = fileUnits_ != 0 && fileUnits_ != 4;
    if (tellLeftOut_ && (converted == 0 || !conversion.leftOut.empty() || otherUnits)) {
        // Once per file read: what the drawing will not hold; a file that
        // gives nothing at all says so rather than place an empty ghost.
        std::u16string text;
        if (otherUnits)
            text = kUnitsBefore + DxfUnitName(fileUnits_) + kUnitsAfter;
        if (converted == 0)
            text += text.empty() ? kNothingConverted : std::u16string(u"\n") + kNothingConverted;
        if (!conversion.leftOut.empty()) {
            text += text.empty() ? kLeftOut : std::u16string(u"\n") + kLeftOut;
            for (const auto& [name, count] : conversion.leftOut)
                text += u"\n" + name + u": " + toUtf16(std::to_string(count));
        }
        (void)ui().messageBox(text, u"", MessageButtons::Ok,
                              converted == 0 ? MessageIcon::Warning : MessageIcon::Information);
    }
    tellLeftOut_ = false;
    if (!extentGiven_) {
        // The ghost's box at the origin, y turned up again as the corners are.
        DBox box = DBox::Empty();
        for (const std::unique_ptr<CKRsVt>& entity : ghost_)
            if (DBox b; entity->GetBoundingBox(b))
                box.Add(b);
        // An empty ghost yields no valid box, and the corners stay as they are.
        if (box.minX <= box.maxX && box.minY <= box.maxY) {
            // Same corner order as in ReadHeader: top right, top left, bottom left, bottom right.
            // On the sheet minY is the top edge, so a box from y -30 to 10 gives a top of 30 and a
            // bottom of -10.
            corners_[0] = {box.maxX, -box.minY};
            corners_[1] = {box.minX, -box.minY};
            corners_[2] = {box.minX, -box.maxY};
            corners_[3] = {box.maxX, -box.maxY};
        }
    }
    return converted;
}

// Serves both steps. At step 0 it picks and reads a file and shows the ghost; at step 1 it
// converts again, moves the ghost to the point and places a copy. step_ stays 1 afterwards, so
// further points place further copies.
int VCKOpInDXF::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    // Remembered because the point that loads the file must not place it as well.
    const int32_t stepBefore = step_;
    if (step_ == 0) {
        if (!ChooseAndReadFile()) {
            documentFrame().PostCommand(CMD_SELECT);
            return 0;
        }
        if (!ReadHeader())
            return 1;
    }
    {
        WaitCursor wait;
        (void)ConvertEntities();
    }
    // The whole offset is applied, not the difference from cursor_ as in OnDrag, because the
    // entities have just been converted and lie relative to the origin.
    if (snapped.x != 0 || snapped.y != 0)
        for (const std::unique_ptr<CKRsVt>& entity : ghost_)
            entity->Move(snapped.x, snapped.y);
    cursor_ = snapped;
    if (stepBefore == 1)
        PlaceCopy();
    step_ = 1;
    return 1;
}

void VCKOpInDXF::PlaceCopy()
{
    // An empty ghost places nothing: opening a record would drop the redo
    // steps for a change that never happens.
    if (ghost_.empty())
        return;
    // Resets busy_ on every way out, an exception included.
    struct BusyScope {
        int32_t& busy;
        ~BusyScope() { busy = 0; }
    } busyScope{busy_};
    busy_ = 1;
    CKRsVtGrp& root = *document_->RootGroup();
    CKUndoMgr& undo = document_->UndoManager();
    // Index of the first entity to be added; the grouping below selects from here to the end.
    const int32_t before = root.Count();
    (void)undo.BeginRecord(kUndoType, UndoParam(int32_t(ghost_.size())), 1);
    DBox bounds = DBox::Empty();
    int32_t appended = 0;
    for (const std::unique_ptr<CKRsVt>& entity : ghost_) {
        DBox box;
        if (entity->GetBoundingBox(box))
            bounds.Add(box);
        // Clones go into the drawing and the ghost is kept, so it can follow the cursor to the
        // next placement.
        std::unique_ptr<CKRsVt> copy = entity->Clone();
        if (!copy || root.AppendEntity(std::move(copy), 1) < 1)
            break;
        ++appended;
    }
    if (appended != int32_t(ghost_.size())) {
        // A copy that is not whole is no copy: take back what went in.
        for (; appended > 0; --appended) {
            // New entities sit at the end, so removing the last one `appended` times leaves those
            // before them untouched. `back` keeps the entity alive until it has also left the draw
            // order.
            std::unique_ptr<CKRsVt> back = root.RemoveAt(root.Count() - 1);
            if (back)
                root.RemoveFromDrawOrder(back.get());
        }
    }
    if (group && appended > 0) {
        // GroupSelected works on the selection, so older selected entities must be released first
        // or they would join the group. With 5 entities before and 3 added, indices 5 to 7 are
        // selected.
        for (int32_t i = 0; i < root.Count(); ++i)
            root.At(i)->AndStatus(~kStatusSelected);
        document_->selection.Empty();
        for (int32_t i = before; i < root.Count(); ++i)
            (void)document_->SelectEntity(i);
        (void)root.GroupSelected(document_->selection);
    }
    // The argument tells whether the record holds a change; it is 0 after a rollback.
    undo.EndRecord(appended > 0 ? 1 : 0);
    if (appended > 0)
        document_->SetModifiedFlag(1);
    documentFrame().UpdateAllViews(*document_, kHintAppended, &bounds);
}

// Reopens the settings while the ghost is shown, then rebuilds frame and ghost from the answers.
// Cancelling ends the append and returns to the select command. Returns 2 when no file is loaded,
// as there is no step to go back to.
int VCKOpInDXF::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 2;
    if (!document_)
        return 0;
    CDlgResettingDXF dialog(rotation, scale, group != 0, layerAssignment != 0, chosenLayer,
                            skipHidden != 0);
    const int answer = dialog.DoModal();
    if (answer == kIdCancel) {
        step_ = 0;
        documentFrame().PostCommand(CMD_SELECT);
        return 0;
    }
    const int32_t layerBefore = chosenLayer;
    rotation = dialog.rotation;
    scale = dialog.scale;
    group = dialog.group ? 1 : 0;
    layerAssignment = dialog.layerGiven ? 1 : 0;
    chosenLayer = dialog.layer;
    skipHidden = dialog.skipHidden ? 1 : 0;
    // The active layer follows only a layer number changed in this dialog, so merely confirming
    // the settings does not switch it.
    if (layerAssignment && chosenLayer != layerBefore &&
        chosenLayer - 1 != document_->ActiveLayer())
        document_->SetActiveLayer(chosenLayer - 1, 1);
    if (answer == CDlgResettingDXF::kOpenFile && !ChooseAndReadFile()) {
        step_ = 0;
        documentFrame().PostCommand(CMD_SELECT);
        return 0;
    }
    if (!ReadHeader()) {
        step_ = 0;
        return 0;
    }
    // The ghost is converted anew at the origin, so the next OnDrag has to measure its move from
    // there.
    cursor_ = {};
    (void)ConvertEntities();
    return 1;
}

int VCKOpInDXF::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 0)
        return 1;
    // Only the difference is applied, as the ghost already stands at cursor_: from (10, 5) to (12,
    // 5) it moves by (2, 0).
    const double dx = snapped.x - cursor_.x, dy = snapped.y - cursor_.y;
    if (dx != 0 || dy != 0)
        for (const std::unique_ptr<CKRsVt>& entity : ghost_)
            entity->Move(dx, dy);
    cursor_ = snapped;
    return 1;
}

int VCKOpInDXF::OnKeyIn()
{
    if (step_ != 1)
        return 0;
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    // The typed point is passed as the snapped one too, so it is used exactly as entered.
    return OnPoint(0, {}, typed, typed);
}
