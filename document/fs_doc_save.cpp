// Saving by extension. The document extensions (.rvk down to .rvd, and a
// path without one) write the document file at the stamp the extension
// names. Every other extension writes the drawing as a 1-bit raster file:
// a BMP for .bmp and .dib, else a TIFF, either one page of every visible
// layer with the vectors drawn in or, for .tif, .tiff and .pdf when the
// user keeps the layers, one page per layer in use. A PDF is made from the
// TIFF by the PDF page converter; an existing multi-page TIFF or PDF takes
// the new page through the TIFF page manager.
//
// The target is never written in place. Every intermediate file lies in a
// private temporary folder that goes with the save; the finished file is
// copied to a temporary name in the target's own folder and renamed onto
// the target, so a save that fails anywhere leaves the old target byte for
// byte. The outside programs only ever see copies in the private folder,
// and what they leave there is checked before it is used.
//
// Whatever the outcome, the layers' visible flags, the active layer, the
// burn of the kept-layers save (taken back through undo) and the file
// locks are restored; the document counts as saved only on success. The
// target is replaced only once the burn has been taken back: a burn that
// stays (out of memory) fails the save.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/aux_programs.h"
#include "document/doc_file.h"
#include "document/doc_frame.h"
#include "document/doc_open.h"
#include "document/doc_pages.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "raster/io/app_writers/bmp_writer.h"
#include "raster/io/app_writers/tiff_page_writer.h"
#include "raster/io/tiff_page_info.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kKeepLayersQuestion[] =
    u"作業中のファイルは複数のページを持っています。レイヤを保持して保存しますか？\n\n\t[はい]"
    u"：レイヤ保存\n\t[いいえ]：単一レイヤ保存";
constexpr char16_t kProgramNotRun[] = u"補助プログラムを実行できませんでした: ";
constexpr char16_t kProgramFailed[] = u"補助プログラムがファイルを作れませんでした: ";
constexpr char16_t kProgramOutputBad[] = u"補助プログラムの出力ファイルが不正です: ";

struct StampOfExtension {
    const char* extension; // upper case
    uint32_t stamp;
};
constexpr StampOfExtension kStamps[] = {
    {".RVD", 19980918}, {".RVZ", 20001020}, {".RVX", 20031125}, {".ZUZ", 20170930},
    {".RVF", 20191205}, {".RVG", 20200720}, {".RVH", 20210908}, {".RVI", 20220805},
    {".RVJ", 20230721}, {".RVK", 20240717},
};

// The undo record of the vectors burned into raster.
constexpr int32_t kUndoVectorToRaster = 6;

void showError(const std::u16string& text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error);
}

std::string upperExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return ext;
}

// The stamp of a document extension; none for a raster save.
std::optional<uint32_t> documentStamp(const fs::path& path)
{
    const std::string ext = upperExtension(path);
    if (ext.empty())
        return stamp::kCurrent;
    for (const StampOfExtension& s : kStamps)
        if (ext == s.extension)
            return s.stamp;
    return std::nullopt;
}

bool fileExists(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

using File = FileHandle;

// The page count of a TIFF whose every page is 1-bit with its data inside
// the file; 0 for anything else.
int32_t bilevelTiffPages(const fs::path& path)
{
    File f(std::fopen(path.c_str(), "rb"));
    TiffPageInfo info;
    if (!f || !ReadTiffPageInfo(f.get(), 0, &info) || info.pageCount < 1 ||
        info.pageCount > IMG_LAYER_COUNT)
        return 0;
    const int32_t pages = info.pageCount;
    for (int32_t p = 1; p <= pages; ++p) {
        TiffPageInfo page;
        if (!ReadTiffPageInfo(f.get(), p, &page) || page.width == 0 || page.height == 0 ||
            page.bitsPerSample != 1 || page.samplesPerPixel != 1 || !page.dataInside)
            return 0;
    }
    return pages;
}

bool looksLikePdf(const fs::path& path)
{
    File f(std::fopen(path.c_str(), "rb"));
    char head[5] = {};
    return f && std::fread(head, 1, sizeof head, f.get()) == sizeof head &&
           std::string_view(head, sizeof head) == "%PDF-";
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool copyInto(const fs::path& from, int out)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!writeAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

// Copies `from` to a temporary name in the target's folder and renames it
// onto the target: readers see the old file or the new one, never a part.
// The new file takes the old one's permissions (a new one the umask's).
// Through a link the file it leads to is replaced, and the link stays.
bool replaceTarget(const fs::path& from, const fs::path& path)
{
    const fs::path target = saveTarget(path);
    if (target.empty())
        return false;
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    (void)removeStaleTemporaries(folder); // what killed saves left here
    fs::path temp;
    const int out = createSaveTemporary(folder, &temp);
    if (out < 0)
        return false;
    bool ok = copyInto(from, out) && takeModeOf(out, target) && syncFile(out);
    ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    // Closed only now: until the rename its lock keeps cleaners off it. The
    // data is synced, so closing cannot lose any.
    ::close(out);
    if (!ok)
        return false;
    syncFolder(folder); // the rename is done; this only hurries it to the disk
    return true;
}

// Runs an outside program; one that could not run, was killed or ran out
// of time is said and gives -1.
int runProgram(const char* program, const std::vector<std::string>& args, AuxWait wait)
{
    const int code = RunAuxProgram(program, args, wait);
    if (code < 0)
        showError(kProgramNotRun + toUtf16(program));
    return code;
}

bool holdsEntity(const CKRsVtGrp& root, int32_t layer)
{
    for (int32_t i = 0; i < root.Count(); ++i)
        if (root.At(i)->layer == layer)
            return true;
    return false;
}

// The layer the previous kept-layers save found first, for a drawing
// without a visible layer that has raster.
int32_t lastFirstPageLayer = 0;

// One raster save: the steps share the private folder, the target and the
// choices made on the way.
class RasterSave {
public:
    RasterSave(CFsDoc& doc, const fs::path& target) : doc_(doc), target_(target)
    {
        const std::string ext = upperExtension(target);
        tiff_ = ext == ".TIF" || ext == ".TIFF";
        pdf_ = ext == ".PDF";
        bmp_ = ext == ".BMP" || ext == ".DIB";
    }

    int Run();

private:
    void askKeepLayers();
    bool burnFirstPage();
    bool burnSelection();
    bool writeFirstPage();
    bool finishTiff(const fs::path& tiff);
    bool saveTiff();
    bool savePdf();
    bool replace(const fs::path& from);

    CFsDoc& doc_;
    fs::path target_;
    bool tiff_ = false;
    bool pdf_ = false;
    bool bmp_ = false;
    bool keep_ = false;
    bool burned_ = false; // the burn changed the drawing: undo takes it back
    PrivateTempFolder temp_;
    fs::path page_;     // T: the first page, or the whole drawing
    fs::path finished_; // the file that replaces the target
};

int RasterSave::Run()
{
    askKeepLayers();
    const int32_t layers = std::min(doc_.layerCount, IMG_LAYER_COUNT);
    std::vector<int32_t> visible(static_cast<size_t>(layers));
    for (int32_t i = 0; i < layers; ++i)
        visible[static_cast<size_t>(i)] = doc_.Layer(i).visible;
    CKUndoMgr& undo = doc_.UndoManager();
    const int32_t undoIndex = undo.CurrentIndex();

    bool ok = false;
    try {
        ok = !keep_ || burnFirstPage();
        ok = ok && writeFirstPage();
        if (ok) {
            if (tiff_)
                ok = saveTiff();
            else if (pdf_)
                ok = savePdf();
            else
                finished_ = page_;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the target is replaced last, so it stands as it
        // was; the layers and the burn are put back below.
        showError(kCannotSave);
        ok = false;
    }

    for (int32_t i = 0; i < layers; ++i)
        doc_.Layer(i).visible = visible[static_cast<size_t>(i)];
    if (keep_ && undo.CurrentIndex() != undoIndex) {
        // The document's own undo command, as a user would take the burn
        // back; the command it records is not the user's. A burn that
        // failed before it changed anything leaves only its record to drop.
        DocumentFrame& frame = documentFrame();
        const uint32_t last = frame.LastCommand();
        try {
            if (burned_)
                doc_.OnEditUndo();
        } catch (const std::bad_alloc&) {
            // Out of memory taking the burn back: the undo either ran
            // whole or left the drawing as the burn made it.
        }
        if (undo.CurrentIndex() == undoIndex || !burned_) {
            undo.TruncateAfter(undoIndex);
        } else if (ok) {
            // An undo that could not run leaves the record for the user's,
            // and the file is not written: the drawing it would stand for
            // has not come back.
            showError(kCannotSave);
            ok = false;
        }
        doc_.OnSelectEscape();
        frame.SetLastCommand(last);
    }
    // The target goes last, once the drawing is whole again.
    if (ok && !replace(finished_)) {
        showError(kCannotSave);
        ok = false;
    }
    return ok ? 1 : 0;
}

// Several layers in use may go out one page each.
void RasterSave::askKeepLayers()
{
    if (!tiff_ && !pdf_)
        return;
    const CKRsVtGrp& root = *doc_.RootGroup();
    int32_t inUse = 0;
    for (int32_t i = 0; i < std::min(doc_.layerCount, IMG_LAYER_COUNT); ++i)
        if (doc_.Layer(i).blank == 0 || holdsEntity(root, i))
            ++inUse;
    if (inUse <= 1 || ui().messageBox(kKeepLayersQuestion, u"", MessageButtons::YesNo,
                                      MessageIcon::Question) != MessageAnswer::Yes)
        return;
    keep_ = true;
    doc_.activeLayer = 0;
    doc_.MakeEngineLayerCurrent(0);
}

// The first page's layer alone is shown, with its vectors burned into its
// raster under an undo record that Run takes back.
bool RasterSave::burnFirstPage()
{
    const int32_t layers = std::min(doc_.layerCount, IMG_LAYER_COUNT);
    const CKRsVtGrp& root = *doc_.RootGroup();
    int32_t first = -1;
    for (int32_t i = 0; i < layers && first < 0; ++i)
        if ((doc_.Layer(i).visible & 1) && doc_.Layer(i).blank == 0)
            first = i;
    if (first < 0)
        first = lastFirstPageLayer;
    lastFirstPageLayer = first;

    RasterSaveLayers& pages = rasterSaveLayers();
    pages.firstPageLayer = first;
    pages.inUse.fill(0);
    for (int32_t i = 0; i < layers; ++i)
        pages.inUse[static_cast<size_t>(i)] =
            doc_.Layer(i).blank == 0 || holdsEntity(root, i) ? 1 : 0;

    doc_.activeLayer = first;
    doc_.Layer(first).visible = 1;
    for (int32_t i = first + 1; i < layers; ++i)
        doc_.Layer(i).visible = 0;
    doc_.MakeEngineLayerCurrent(first);
    (void)doc_.ShowOnlyEngineLayer(first); // the rendering below shows it again itself

    // Which entities are shown follows the active document's layers.
    DocumentApp& app = docApp();
    CFsDoc* const active = app.active;
    SetActiveDocument(&doc_);
    bool ok = true;
    if (doc_.RootGroup()->SelectAll(0, &doc_.selection) && !doc_.selection.indices.empty()) {
        ok = doc_.BeginUndoRecord(kUndoVectorToRaster, 0, 0);
        if (ok) {
            try {
                ok = burnSelection();
            } catch (const std::bad_alloc&) {
                ok = false; // before the burn changed anything
            }
            doc_.EndUndoRecord(ok ? 1 : 0);
        }
    }
    SetActiveDocument(active);
    (void)doc_.Layer(first).SelectWholeImage(1, 1); // nothing selected is no failure here
    documentFrame().UpdateAllViews(doc_, 0, nullptr);
    return ok;
}

// The layer's raster with the selected entities drawn in, pasted over the
// whole image; the entities leave the drawing (the record holds copies).
bool RasterSave::burnSelection()
{
    const std::optional<RenderedDib> dib = doc_.RenderToDib(RENDER_RASTER | RENDER_ENTITIES, 0, 0);
    const fs::path file = temp_.MakeFile("TSQ", ".tif");
    if (!dib || file.empty() ||
        !WriteTiffFile(file, dib->Info(), dib->bits.data(), doc_.resolutionX, doc_.resolutionY, 0))
        return false;
    CKImgLayer& layer = doc_.Layer(doc_.activeLayer);
    const bool pasted = layer.PasteFileFloating(file.u16string()) != 0;
    (void)layer.SelectWholeImage(1, 1); // drops the pasted picture into the image
    if (!pasted)
        return false;
    // From here nothing may fail: the entities go one by one, which needs
    // no memory, and the record keeps copies of its own.
    burned_ = true;
    CKRsVtGrp& root = *doc_.RootGroup();
    for (int32_t i = root.Count() - 1; i >= 0; --i)
        if (root.At(i)->IsSelected()) {
            const std::unique_ptr<CKRsVt> e = root.RemoveAt(i);
            root.RemoveFromDrawOrder(e.get());
        }
    doc_.selection.Empty();
    return true;
}

// T: the drawing (or the first page's layer) as a 1-bit BMP or TIFF.
bool RasterSave::writeFirstPage()
{
    page_ = temp_.MakeFile("TSQ", bmp_ ? ".bmp" : ".tif");
    if (page_.empty()) {
        showError(kCannotSave);
        return false;
    }
    doc_.MakeEngineLayerCurrent(doc_.activeLayer);
    (void)doc_.ShowOnlyEngineLayer(doc_.activeLayer); // the rendering shows each layer itself
    const std::optional<RenderedDib> dib =
        keep_ ? doc_.RenderToDib(RENDER_RASTER, 0, 0)
              : doc_.RenderToDib(RENDER_RASTER | RENDER_FILLS | RENDER_ENTITIES, 0, 1);
    bool ok = dib.has_value();
    if (ok && bmp_)
        ok = WriteBmpFile(page_, dib->Info(), dib->bits.data()) != 0;
    else if (ok)
        ok = WriteTiffFile(page_, dib->Info(), dib->bits.data(), doc_.resolutionX, doc_.resolutionY,
                           0) != 0;
    (void)doc_.RootGroup()->SelectAll(1, &doc_.selection); // deselecting an empty group is fine
    if (!ok || bmp_)
        return ok;
    return finishTiff(page_);
}

// The TIFF page manager finishes the file; it must still be ours to read.
bool RasterSave::finishTiff(const fs::path& tiff)
{
    if (runProgram(kTiffManagerProgram, {"0", tiff.string()}, AuxWait::Work) < 0)
        return false;
    if (bilevelTiffPages(tiff) < 1) {
        showError(kProgramOutputBad + toUtf16(kTiffManagerProgram));
        return false;
    }
    return true;
}

bool RasterSave::saveTiff()
{
    fs::path result = page_;
    if (fileExists(target_) && !keep_) {
        int32_t pages = 0;
        if (File f{std::fopen(target_.c_str(), "rb")}) {
            TiffPageInfo info;
            if (ReadTiffPageInfo(f.get(), 0, &info))
                pages = info.pageCount;
        }
        if (!docApp().plainSave || pages != 1) {
            // The manager merges into a copy; the target stays as it is
            // until the merged file has been checked.
            result = temp_.MakeFile("TSQ", ".tif");
            std::error_code ec;
            if (result.empty() ||
                !fs::copy_file(target_, result, fs::copy_options::overwrite_existing, ec)) {
                showError(kCannotSave);
                return false;
            }
            const int code = runProgram(kTiffManagerProgram, {"2", result.string(), page_.string()},
                                        AuxWait::User);
            if (code < 0)
                return false;
            if (code == 0) {
                showError(kProgramFailed + toUtf16(kTiffManagerProgram));
                return false;
            }
            if (bilevelTiffPages(result) < 1) {
                showError(kProgramOutputBad + toUtf16(kTiffManagerProgram));
                return false;
            }
        }
    } else if (keep_ && !AppendLayerPagesWithEntities(doc_, page_)) {
        return false; // the page writer has said so
    }
    finished_ = result;
    return true;
}

bool RasterSave::savePdf()
{
    // T0 lies beside T in the private folder, where no one else can make it.
    fs::path pages = page_;
    pages.replace_filename(page_.stem().string() + "_0.tif");
    if (fileExists(target_) && !keep_ && (!docApp().plainSave || IsMultiPagePdf(target_))) {
        doc_.MakeEngineLayerCurrent(doc_.activeLayer);
        const reditLayerStatus status = CurrentLayerStatus();
        const long dpi = std::lround(status.imageColumnDpi);
        // The converter's exit code says nothing here; its file does.
        if (runProgram(kPdfPageProgram, {target_.string(), pages.string(), std::to_string(dpi)},
                       AuxWait::Work) < 0)
            return false;
        if (bilevelTiffPages(pages) < 1) {
            showError(kProgramOutputBad + toUtf16(kPdfPageProgram));
            return false;
        }
        const int code =
            runProgram(kTiffManagerProgram, {"2", pages.string(), page_.string()}, AuxWait::User);
        if (code < 0)
            return false;
        if (code == 0) {
            showError(kProgramFailed + toUtf16(kTiffManagerProgram));
            return false;
        }
        if (bilevelTiffPages(pages) < 1) {
            showError(kProgramOutputBad + toUtf16(kTiffManagerProgram));
            return false;
        }
    } else {
        std::error_code ec;
        fs::rename(page_, pages, ec);
        if (ec) {
            showError(kCannotSave);
            return false;
        }
        if (keep_ && !AppendLayerPagesWithEntities(doc_, pages))
            return false; // the page writer has said so
    }
    const fs::path pdf = temp_.MakeFile("TSQ", ".pdf");
    if (pdf.empty()) {
        showError(kCannotSave);
        return false;
    }
    const int code = runProgram(kPdfPageProgram, {pages.string(), pdf.string()}, AuxWait::Work);
    if (code < 0)
        return false;
    if (code == 0) {
        showError(kProgramFailed + toUtf16(kPdfPageProgram));
        return false;
    }
    if (!looksLikePdf(pdf)) {
        showError(kProgramOutputBad + toUtf16(kPdfPageProgram));
        return false;
    }
    finished_ = pdf;
    return true;
}

bool RasterSave::replace(const fs::path& from)
{
    return replaceTarget(from, target_);
}

} // namespace

bool IsReadOnlyTarget(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st))
        return false;
    return (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

int CFsDoc::OnSaveDocument(const fs::path& path)
{
    if (!HasLayerTable() || path.empty())
        return 0;
    const int32_t layerBefore = activeLayer;
    const int32_t undoIndex = undo_->CurrentIndex();
    const int32_t modifiedBefore = modified_;
    UnlockFiles();

    int ok = 0;
    bool raster = false;
    const uint32_t stampBefore = root_.header.version;
    try {
        if (IsReadOnlyTarget(path)) {
            (void)ui().messageBox(kReadOnlyTarget, u"", MessageButtons::Ok, MessageIcon::Warning);
        } else if (const std::optional<uint32_t> stampOf = documentStamp(path)) {
            root_.header.version = *stampOf;
            ok = WriteDocumentFile(path) ? 1 : 0; // its messages are its own
            if (ok)
                SetModifiedFlag(0);
            else
                root_.header.version = stampBefore;
            activeLayer = layerBefore;
            MakeEngineLayerCurrent(activeLayer);
            if (undoIndex != 0) {
                undo_->TruncateAfter(undo_->CurrentIndex());
                OnSelectEscape();
            }
        } else {
            raster = true;
            ok = RasterSave(*this, path).Run();
            activeLayer = layerBefore;
            MakeEngineLayerCurrent(activeLayer);
            documentFrame().UpdateAllViews(*this, 0, nullptr);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory before anything was written, or in the steps
        // around the writers (which catch their own): the target is as it
        // was and the save fails.
        if (!ok) {
            root_.header.version = stampBefore;
            (void)ui().messageBox(kCannotSave, u"", MessageButtons::Ok, MessageIcon::Error);
        }
        activeLayer = layerBefore;
        MakeEngineLayerCurrent(activeLayer);
    }

    try {
        if (ok) {
            const bool keepsPath = upperExtension(path) == ".BMP";
            if (!keepsPath) {
                SetPathName(path);
                SetTitle(u"");
                if (!docApp().backupRunning)
                    documentFrame().AddToRecentFiles(path);
            }
            // A raster file keeps no vectors: a drawing that has them is not
            // saved until it goes to a document file.
            if (raster)
                SetModifiedFlag(modifiedBefore == 0 ? 0 : (root_.Count() > 0 ? 2 : 0));
        } else if (modified_ != modifiedBefore) {
            SetModifiedFlag(modifiedBefore); // the burn's undo marked it
        }
        LockFiles();
    } catch (const std::bad_alloc&) {
        // The file is saved (or the target untouched); only the name, the
        // title or a lock could not be taken, and the next save asks again.
    }
    return ok;
}
