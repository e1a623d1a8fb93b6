// Single vector output (command 33306) and the export of a document to a
// vector file.
//
// Method. The command never works on the drawing the user sees: a
// temporary document made by a silent New (it copies the page, layer names
// and colours of the active one) receives clones of every entity in their
// drawing order and, layer by layer, the raster of every layer that is not
// blank, through the cut work file. There the raster is vectorized (or
// kept for the raster companion), the colour and polyline rules of the
// settings the dialog chose are applied, and the result is written and closed. The
// cut work file is the user's raster clipboard, so its bytes are kept
// aside for the command and put back afterwards.
#include "exchange/single_output.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_cnv_single.h"
#include "dialogs/model/file_dialog_new.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/group/group.h"
#include "entities/text.h"
#include "environment/ck_profile.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "exchange/continuous_output.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "exchange/dxfout/dxf_writer.h"
#include "geometry/text_helpers.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "platform/regular_file.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr const char16_t* kExtensions[6] = {u".dxf", u".dwg", u".dxf", u".dwg", u".cvg", u".txt"};
constexpr const char16_t* kStartPatterns[6] = {u"*.dxf", u"*.dwg", u"*.dxf",
                                               u"*.dwg", u"*.cvg", u"*.txt"};

void showError(std::u16string_view text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error);
}

char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

// The extension of the file name with its dot; empty without one.
std::u16string extensionOf(const std::filesystem::path& path)
{
    const std::u16string name = path.filename().u16string();
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}

// Empty when the target is a DXF file; otherwise why it cannot be written
// here (DWG and the sibling CAD format have no writer in this program).
std::u16string refusalFor(const std::filesystem::path& path)
{
    const std::u16string extension = extensionOf(path);
    if (sameIgnoringCase(extension, u".dxf"))
        return {};
    std::u16string kind;
    for (size_t i = 1; i < extension.size(); ++i)
        kind.push_back(upper(extension[i]));
    if (kind.empty())
        kind = u"この";
    return kind + u" 形式のファイルは書き出せません";
}

bool hasDrawingEntity(const CKRsVtGrp& root)
{
    for (int32_t i = 0; i < root.Count(); ++i)
        if (!root.At(i)->IsConstructionLine())
            return true;
    return false;
}

// Keeps the cut work file (the raster clipboard) for the life of the
// scope: the layers travel through it.
class CutFileKeeper {
public:
    CutFileKeeper() : path_(CutWorkFilePath())
    {
        std::error_code ec;
        if (!std::filesystem::exists(path_, ec))
            return;
        std::filesystem::path kept;
        FileHandle file = createUniqueFile(path_.parent_path(), "KEEP", &kept);
        if (!file)
            return;
        (void)closeFile(std::move(file)); // empty: the copy below fills it
        if (std::filesystem::copy_file(path_, kept,
                                       std::filesystem::copy_options::overwrite_existing, ec))
            kept_ = kept;
        else
            std::filesystem::remove(kept, ec);
    }
    ~CutFileKeeper()
    {
        std::error_code ec;
        if (kept_.empty())
            std::filesystem::remove(path_, ec);
        else
            std::filesystem::rename(kept_, path_, ec);
    }
    CutFileKeeper(const CutFileKeeper&) = delete;
    CutFileKeeper& operator=(const CutFileKeeper&) = delete;

private:
    std::filesystem::path path_;
    std::filesystem::path kept_;
};

// Clones of every entity of `from`, in its drawing order and unselected,
// appended to `to`. The source keeps its selection and the paste group
// is not used. The draw order names entities by id: they are looked up in
// a sorted table, not by a search of the drawing for each (a million
// entities did not finish in a quarter of an hour), and the copies' room
// is made at once rather than a thousand entities at a time.
void cloneEntities(const CKRsVtGrp& from, CKRsVtGrp& to)
{
    std::vector<std::pair<EntityId, const CKRsVt*>> byId;
    try {
        byId.reserve(static_cast<size_t>(from.Count()));
    } catch (const std::bad_alloc&) {
        // No room for the table: each id is searched for in the drawing.
    }
    const bool table = byId.capacity() >= static_cast<size_t>(from.Count());
    for (int32_t i = 0; table && i < from.Count(); ++i)
        byId.emplace_back(from.At(i)->id, from.At(i));
    // Stable: of two entities with one id the first is found, as before.
    std::stable_sort(byId.begin(), byId.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t listed = 0;
    for (const auto& list : from.drawOrder)
        listed += list.size();
    (void)to.ReserveMore(listed); // without the room each append still tries
    for (const auto& list : from.drawOrder)
        for (const EntityId& id : list) {
            const CKRsVt* entity = nullptr;
            if (table) {
                const auto at = std::lower_bound(
                    byId.begin(), byId.end(), id,
                    [](const auto& entry, const EntityId& v) { return entry.first < v; });
                if (at != byId.end() && at->first == id)
                    entity = at->second;
            } else {
                entity = from.FindById(id);
            }
            if (!entity)
                continue;
            std::unique_ptr<CKRsVt> copy = entity->Clone();
            if (!copy)
                continue;
            copy->AndStatus(~kStatusSelected);
            (void)to.AppendEntity(std::move(copy), 1); // out of memory: the copy is lost
        }
    to.UpdateExtent();
}

// The raster of every layer of `source` that is not blank into the same
// layer of `target`, vectorized there unless the raster is to be kept;
// false when a layer's conversion failed, so that no file is written
// without its vectors.
bool copyRasterLayers(CFsDoc& source, CFsDoc& target, const CnvSettings& settings)
{
    const std::filesystem::path cut = CutWorkFilePath();
    const int32_t count = std::min({target.layerCount, source.layerCount, IMG_LAYER_COUNT});
    for (int32_t l = 0; l < count; ++l) {
        CKImgLayer& from = source.Layer(l);
        if (from.blank || from.engineLayer < 0)
            continue;
        std::error_code ec;
        std::filesystem::remove(cut, ec); // absent already is fine
        source.MakeEngineLayerCurrent(l);
        if (!SaveRasterToFile(cut.u16string(), 0, 0) || !std::filesystem::exists(cut, ec))
            continue;
        target.activeLayer = l;
        CKImgLayer& to = target.Layer(l);
        if (!to.PasteFileFloating(cut.u16string()))
            continue;
        (void)to.CancelSelection(); // the pasted pixels stay where they are
        // A layer with nothing to convert (specks only) is no failure.
        if (!settings.OUTRASTIMAGE &&
            !to.VectorizeLayer(&target.Root(), target.rasterRemoveMode, nullptr) &&
            ConversionFailed())
            return false;
    }
    return true;
}

DxfOutputSettings dxfSettings(const CnvSettings& s)
{
    DxfOutputSettings d;
    d.CNVTYPE = s.CNVTYPE;
    d.ENABLELAYER = s.ENABLELAYER;
    d.CNVUNIT = s.CNVUNIT;
    d.OUTTYPE = s.OUTTYPE;
    d.OUTBLOCK = s.OUTBLOCK;
    d.OUTRASTIMAGE = s.OUTRASTIMAGE;
    d.DIMANALYZE = s.DIMANALYZE;
    d.LAYERCOL = s.LAYERCOL;
    return d;
}

std::u16string decimal(int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// One line per entity the output left out: its place in the drawing
// (from 1), its kind and its layer; at most 20 lines and a count of the
// rest.
std::u16string unwrittenMessage(const CFsDoc& doc, const std::vector<DxfUnwrittenEntity>& list)
{
    constexpr size_t kShown = 20;
    std::u16string text = kUnwrittenEntities;
    for (size_t i = 0; i < std::min(list.size(), kShown); ++i) {
        const DxfUnwrittenEntity& e = list[i];
        std::u16string kind = DxfExporter::ElementName(e.type);
        if (kind.empty())
            kind = decimal(e.type);
        std::u16string layer = DxfExporter::DxfLayerName(doc.LayerName(e.layer));
        if (layer.empty())
            layer = decimal(int64_t{e.layer} + 1);
        text += u"\n" + decimal(int64_t{e.index} + 1) + u": " + kind + u", レイヤー " + layer;
    }
    if (list.size() > kShown)
        text += u"\nほか " + decimal(static_cast<int64_t>(list.size() - kShown)) + u" 個";
    return text;
}

// Makes a document the active one for a scope and puts the previous back.
class ActiveDocumentScope {
public:
    explicit ActiveDocumentScope(CFsDoc* doc) : previous_(docApp().active)
    {
        SetActiveDocument(doc);
    }
    ~ActiveDocumentScope() { SetActiveDocument(previous_); }
    ActiveDocumentScope(const ActiveDocumentScope&) = delete;
    ActiveDocumentScope& operator=(const ActiveDocumentScope&) = delete;

private:
    CFsDoc* previous_;
};

// The current parameter file over the defaults; a missing file gives them.
CnvSettings currentSettings()
{
    CnvSettings s;
    (void)ReadCnvParamFile(Options().ParamFileName, s);
    return s;
}

} // namespace

void ApplyCnvOutputRules(const CFsDoc& source, CFsDoc& target, const CnvSettings& settings)
{
    const int32_t activeColour =
        source.HasLayerTable() ? source.Layer(source.activeLayer).colorIndex : -1;
    CKRsVtGrp& root = target.Root();
    for (int32_t i = 0; i < root.Count(); ++i) {
        CKRsVt& e = *root.At(i);
        if (e.IsConstructionLine() || e.layer < 0 || e.layer >= target.layerCount)
            continue;
        if (settings.CNVTYPE == 0 && activeColour >= 0)
            e.pen = activeColour;
        else if (settings.CNVTYPE == 2)
            e.pen = 0;
    }
    if (settings.POLYCUT)
        (void)root.ConvertPolylines(settings.POLYCUTNUM); // below 2 converts nothing
}

int32_t& SingleOutputFilter()
{
    static int32_t remembered = -1;
    return remembered;
}

std::filesystem::path SingleOutputPath(const std::filesystem::path& chosen, int32_t k)
{
    if (k < 1 || k > 6)
        return chosen;
    const std::u16string extension = extensionOf(chosen);
    for (const char16_t* known : kExtensions)
        if (!extension.empty() && sameIgnoringCase(extension, known))
            return chosen;
    return std::filesystem::path(chosen.u16string() + kExtensions[k - 1]);
}

int WriteTextList(const CFsDoc& doc, const std::filesystem::path& path)
{
    const CKRsVtGrp& root = doc.Root();
    std::u16string text;
    bool anyText = false;
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt* e = root.At(i);
        if (e->GetType() != kTypeText)
            continue;
        anyText = true;
        std::vector<std::u16string> lines;
        SplitTextLines(static_cast<const CKRVText*>(e)->text, lines);
        for (const std::u16string& line : lines)
            text += line + u"\r\n";
    }
    if (!hasDrawingEntity(root) || !anyText) {
        showError(kNoTextData);
        return 0;
    }
    std::string bytes;
    (void)utf16ToCp932(text, bytes, Unconvertible::Replace); // a character without a form is '?'
    if (!ReplaceFileWhole(path, bytes)) {
        showError(kCannotSaveFile);
        return 0;
    }
    return 1;
}

int ExportVectorFile(CFsDoc& doc, const std::filesystem::path& path, const CnvSettings& settings)
{
    // Only the DXF writer exists here; anything else is refused before
    // the document or the disk is touched.
    if (const std::u16string refusal = refusalFor(path); !refusal.empty()) {
        showError(refusal);
        return 0;
    }
    if (!doc.HasLayerTable())
        return 0;
    const ActiveDocumentScope active(&doc);
    DocumentFrame& frame = documentFrame();
    if (doc.ClearSelection(0))
        frame.UpdateAllViews(doc, 0, nullptr);
    if (doc.Root().Count() == 0) {
        showError(kCannotSaveFile);
        return 0;
    }

    const int32_t inUse = std::min(doc.layerCount, IMG_LAYER_COUNT);
    std::vector<DxfLayerEntry> layers;
    for (int32_t l = 0; l < inUse; ++l) {
        const CKImgLayer& layer = doc.Layer(l);
        layers.push_back({layer.visible, layer.colorIndex / 2, doc.LayerName(l)});
    }

    // The target is asked, never opened: the writer puts the drawing there
    // only once it is whole (a replacement renamed onto it), so a stopped
    // or killed output leaves no empty file under its name, and a FIFO
    // there, which an open would wait on, is refused at once.
    if (!canReplaceTarget(path)) {
        showError(kCannotSaveFile);
        return 0;
    }
    // The writer's context wants an open file of the caller's; the target
    // is not it.
    FileHandle context = openTemporaryFile();
    if (!context) {
        showError(kCannotSaveFile);
        return 0;
    }
    DxfExporter out;
    out.outputFile = context.release(); // the exporter closes it
    out.settings = dxfSettings(settings);
    out.applyScale = doc.vectorOutputMode == 1 ? 1 : 0;
    out.documentLayerCount = inUse;
    out.documentCurrentLayer = doc.activeLayer;
    DxfOutputPath = path.u16string();

    doc.MakeEngineLayerCurrent(doc.activeLayer);
    double pixelsWide = 0, pixelsHigh = 0;
    (void)GetCurrentLayerImageSize(&pixelsWide, &pixelsHigh); // zeros without an image
    const double width = doc.pixelsPerMmX > 0 ? pixelsWide / doc.pixelsPerMmX : 0;
    const double height = doc.pixelsPerMmY > 0 ? pixelsHigh / doc.pixelsPerMmY : 0;

    if (settings.OUTRASTIMAGE && (!settings.VECTONLY || doc.vectorOutputMode != 1) &&
        (doc.oldFile || doc.vectorOutputMode != 2)) {
        bool anyRaster = false;
        for (int32_t l = 0; l < inUse; ++l)
            anyRaster = anyRaster || !doc.Layer(l).blank;
        // The companion merges every layer into one "<name>.tif", so the
        // drawing names that one image.
        if (anyRaster && doc.WriteRasterBesideVector(path))
            out.rasterLayers.push_back(&doc.Layer(0));
        doc.MakeEngineLayerCurrent(0); // the image record measures the merged layer
    }

    const int written = out.WriteDrawing(layers, doc.Root(), width, height);
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    if (!written) {
        showError(out.failure.empty() ? std::u16string(kCannotSaveFile) : out.failure);
        return 0;
    }
    if (!out.unwritten.empty())
        (void)ui().messageBox(unwrittenMessage(doc, out.unwritten), u"", MessageButtons::Ok,
                              MessageIcon::Warning);
    return 1;
}

int ExportVectorFile(CFsDoc& doc, const std::filesystem::path& path)
{
    return ExportVectorFile(doc, path, currentSettings());
}

void OnConvertSingle(const CDlgCnvSingle::ParamFileChooser& chooseParamFile)
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_CONVERT_SINGLE);
    CFsDoc* source = docApp().active;
    if (!source || !source->HasLayerTable())
        return;

    // The filter is remembered as its output type's place in the full
    // list (1 A2K DXF … 6 text).
    int32_t& remembered = SingleOutputFilter();
    std::filesystem::path startName;
    if (!source->PathName().empty()) {
        const std::u16string name = source->PathName().u16string();
        const size_t dot = name.rfind(u'.');
        const size_t slash = name.find_last_of(u"/\\");
        const bool inName =
            dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
        startName = inName ? name.substr(0, dot) : name;
    } else {
        const int32_t k = remembered >= 1 && remembered <= 6 ? remembered : 1;
        startName = Options().General.workDirectory + kStartPatterns[k - 1];
    }
    CnvSettings& record = CurrentCnvSettings();
    const double defaultDpi = Options().DefaultDpi > 0 ? Options().DefaultDpi : 200.0;
    const double documentDpi = source->resolutionX > 0 ? source->resolutionX : defaultDpi;
    CDlgCnvSingle dialog(record, startName, remembered >= 1 ? remembered - 1 : 0, defaultDpi,
                         documentDpi, settingsFolder() / kOptionIniName);
    dialog.chooseParamFile = chooseParamFile;
    if (dialogHost().Show(dialog) != kIdOk || dialog.chosen.empty())
        return;
    const int32_t k = dialog.OutputType() + 1;
    remembered = k;
    const std::filesystem::path target = SingleOutputPath(dialog.chosen, k);

    WaitCursor wait;
    if (k == 6) {
        (void)WriteTextList(*source, target);
        frame.SetLastCommand(ID_CONVERT_SINGLE);
        return;
    }

    const CnvSettings settings = record;
    if (settings.VECTONLY && !hasDrawingEntity(source->Root())) {
        showError(kCannotSaveFile);
        return;
    }
    // Refused before the drawing is converted for nothing.
    if (const std::u16string refusal = refusalFor(target); !refusal.empty()) {
        showError(refusal);
        return;
    }

    {
        const CutFileKeeper keepClipboard;
        auto temporary = std::make_unique<CFsDoc>();
        DocumentApp& app = docApp();
        const bool silent = app.silentOpen;
        app.silentOpen = true;
        const bool made = temporary->OnNewDocument();
        app.silentOpen = silent;
        if (made) {
            const ActiveDocumentScope active(temporary.get());
            cloneEntities(source->Root(), temporary->Root());
            // Vector-only output without raster companions converts nothing.
            const bool converted = (settings.VECTONLY && !settings.OUTRASTIMAGE) ||
                                   copyRasterLayers(*source, *temporary, settings);
            temporary->activeLayer = source->activeLayer;
            source->MakeEngineLayerCurrent(source->activeLayer);
            if (converted && settings.OUTRASTIMAGE == 0 && temporary->Root().Count() == 0) {
                // Nothing to write is no failure to save: the conversion
                // found no figure on the raster.
                (void)ui().messageBox(kNothingConverted, u"", MessageButtons::Ok,
                                      MessageIcon::Information);
            } else if (converted) {
                ApplyCnvOutputRules(*source, *temporary, settings);
                temporary->vectorOutputMode = 1;
                (void)ExportVectorFile(*temporary, target, settings); // says why when it fails
            } else {
                showError(kCannotConvert); // the conversion failed, not the save
            }
            temporary->OnCloseDocument();
        }
        source->MakeEngineLayerCurrent(source->activeLayer);
    }
    frame.UpdateAllViews(*source, 0, nullptr);
    frame.SetLastCommand(ID_CONVERT_SINGLE);
}

bool OnUpdateConvertSingle(bool frameStarted)
{
    if (documentFrame().WaitCursorCount() != 0 || !frameStarted)
        return false;
    const CFsDoc* doc = docApp().active;
    if (!doc || !doc->HasLayerTable())
        return false;
    return hasDrawingEntity(doc->Root()) || !doc->Layer(doc->activeLayer).blank;
}
