// Opening documents and raster files.
//
//   CFsDoc::OnOpenDocument   by extension: a document file, or a raster
//                            file (TIFF and converted PDF included) into
//                            the layers, its sheet checked against the
//                            largest paper and the highest resolution
//                            from its headers first; then sheet, paper
//                            and views
//   PrepareTiffOpen, ConvertPdfForOpen, IsTiffBlackIsZero,
//   MakeTempTifName, IsMultiPagePdf                    (doc_open.h)
//
// An open that fails says why once and leaves nothing behind: no path
// name, no lock, no temporary file and no drawing. A path that names no
// readable file says so before any reader looks at it; a document file
// that cannot be read opens nothing in its place (its reader has said
// why), since a new drawing is not what was asked for.
//
// "In use" here is the lock of another holder: the document's own locks
// (fs_doc_locks.cpp) are open-file-description locks, so a file another
// document (of this or another process) holds, or that another program
// has locked, shows a lock that conflicts with a write lock of ours.
#include "document/doc_open.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "document/aux_programs.h"
#include "document/doc_file.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/doc_pages.h"
#include "document/fs_doc.h"
#include "entities/tm_head.h"
#include "environment/ck_profile.h"
#include "environment/option_values.h"
#include "platform/bytestream.h"
#include "platform/c_numbers.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "raster/io/rast_file.h"
#include "raster/io/tiff_page_info.h"
#include "raster/picture/toolbox_memory.h"

namespace {

void showError(std::u16string_view text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error);
}

bool askYesNo(std::u16string_view text, MessageIcon icon)
{
    return ui().messageBox(text, u"", MessageButtons::YesNo, icon) == MessageAnswer::Yes;
}

std::string upperExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// What is wrong with the path itself, said before any reader guesses at
// it: nothing there, something that is no plain file (a folder), or a file
// this user may not read (a document file says so as its reader would).
bool isReadableFile(const std::filesystem::path& path, bool document)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        (void)ui().messageBox(toUtf16(path.native()) + kFileNotFound, u"", MessageButtons::Ok,
                              MessageIcon::Warning);
        return false;
    }
    const int fd = S_ISREG(st.st_mode) ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        showError(document && S_ISREG(st.st_mode) ? kCannotReadDocument : kOpenFailed);
        return false;
    }
    ::close(fd);
    return true;
}

// What the imaging control reports of a raster file: whether its first
// page loads, how many pages it has and the bits per pixel of the first.
// Only TIFF files are asked (the inputs of the preparation and the
// converter's output).
struct RasterFileReport {
    bool loaded = false;
    bool damaged = false; // a TIFF whose file does not hold its pages whole
    int32_t pageCount = 0;
    int32_t bitsPerPixel = 0;
};

// The file begins as a classic TIFF with a first directory: a file that
// says so and then holds no readable page was cut short or damaged rather
// than being raster data of a kind we do not read.
bool claimsTiffPages(FILE* file)
{
    uint8_t head[8];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, file) != sizeof head)
        return false;
    const bool little = head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0;
    const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42;
    return (little || big) && (head[4] | head[5] | head[6] | head[7]) != 0;
}

RasterFileReport reportRasterFile(const std::filesystem::path& path)
{
    RasterFileReport r;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return r;
    TiffPageInfo info;
    if (!ReadTiffPageInfo(file.get(), 1, &info)) {
        r.damaged = claimsTiffPages(file.get());
        return r;
    }
    r.pageCount = info.pageCount;
    r.bitsPerPixel = info.bitsPerSample * info.samplesPerPixel;
    // Loading means the page is whole and, for a bilevel page, that the
    // raster library reads its header. Deeper pages are not for the raster
    // library; they load as far as the control goes and are refused by
    // their depth.
    r.damaged = !info.dataInside;
    if (info.width == 0 || info.height == 0 || !info.dataInside)
        return r;
    if (r.bitsPerPixel >= 2) {
        r.loaded = true;
        return r;
    }
    if (!ToolboxHeapBegin())
        return r;
    double rows = 0, columns = 0, columnDpi = 0, rowDpi = 0;
    int32_t format = 0, status = 0;
    r.loaded = std::fseek(file.get(), 0, SEEK_SET) == 0 &&
               rastReadHeaderFromImageFile(file.get(), 0, &format, &rows, &columns, &columnDpi,
                                           &rowDpi, &status) != 0;
    ToolboxHeapEnd();
    return r;
}

// The checks of an outside program's TIFF before it is read.
bool checkProgramOutput(const std::filesystem::path& path)
{
    const RasterFileReport r = reportRasterFile(path);
    if (!r.loaded) {
        showError(kRasterNotLoadable);
        return false;
    }
    if (r.bitsPerPixel >= 2) {
        showError(kRasterNotBilevel);
        return false;
    }
    if (r.pageCount == 0) {
        showError(kNoRasterPage);
        return false;
    }
    return true;
}

// The TIFF page manager extracts the page the user chooses.
bool chooseTiffPage(std::filesystem::path& path, PrivateTempFolder& temp)
{
    const std::filesystem::path page = MakeTempTifName(temp);
    if (page.empty())
        return false;
    const int code =
        RunAuxProgram(kTiffManagerProgram, {"1", path.string(), page.string()}, AuxWait::User);
    if (code <= 0 || !checkProgramOutput(page))
        return false;
    path = page;
    return true;
}

std::string formatDpi(double dpi)
{
    char text[64];
    snprintfC(text, sizeof text, "%f", dpi);
    return text;
}

// Another holder has the file locked against us. A file that cannot be
// opened is not in use; reading it reports what is wrong.
bool fileInUse(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK; // conflicts with any lock of another holder
    probe.l_whence = SEEK_SET;
    const bool inUse = ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);
    return inUse;
}

// The file, and for the document files that come in pairs the sibling of
// the other extension when it exists.
bool documentInUse(const std::filesystem::path& path, const std::string& ext)
{
    if (fileInUse(path))
        return true;
    if (ext != ".RVD" && ext != ".RVR" && !ext.empty())
        return false;
    std::filesystem::path sibling = path;
    sibling.replace_extension(ext == ".RVD" ? ".rvr" : ".rvd");
    std::error_code ec;
    return std::filesystem::exists(sibling, ec) && fileInUse(sibling);
}

bool isDocumentExtension(const std::string& ext)
{
    static const char* const kDocument[] = {"",     ".RVK", ".RVJ", ".RVI", ".RVH", ".RVG",
                                            ".RVF", ".ZUZ", ".RVX", ".RVD", ".RVZ"};
    return std::find(std::begin(kDocument), std::end(kDocument), ext) != std::end(kDocument);
}

void setLayerName(CKImgLayer& layer, std::u16string_view name)
{
    // Longer names are cut to the field.
    const size_t n = std::min(name.size(), size_t{IMG_LAYER_NAME_SIZE - 1});
    std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
    std::copy_n(name.begin(), n, layer.name);
}

reditLayerStatus layerStatus(CFsDoc& doc, int32_t layer)
{
    doc.MakeEngineLayerCurrent(layer);
    return CurrentLayerStatus();
}

// The resolution the layer's load gives a page that states none; the raster
// file library reads a stated resolution below 1 dpi as none.
constexpr double kLoadDefaultDpi = 200;

// A side in whole mm as the layer reports it (GetLayerImageSizeMm).
double sideMm(double pixels, double dpi)
{
    if (!(dpi >= 1))
        dpi = kLoadDefaultDpi;
    return std::max(1.0, std::floor(pixels / (dpi / 25.4) + 0.5));
}

// Whether a sheet of width x height pixels at these resolutions is beyond
// what opens: larger than the largest paper, or finer than the highest
// resolution. A resolution is read in whole dots at least (a stated 2000.4
// may load as 2000), so only the whole dots count.
bool beyondSheet(double width, double height, double xDpi, double yDpi)
{
    if (std::floor(xDpi) > kMaxSheetDpi || std::floor(yDpi) > kMaxSheetDpi)
        return true;
    return UnsupportedSheet(sideMm(width, xDpi), sideMm(height, yDpi));
}

// Raises the lower resolution of the layer's image to the higher one: the
// image is widened in that direction by the ratio and scaled into it.
bool makeSquarePixels(CFsDoc& doc, int32_t index, const reditLayerStatus& s)
{
    const double high = std::max(s.imageColumnDpi, s.imageRowDpi);
    const double ratio = high / std::min(s.imageColumnDpi, s.imageRowDpi);
    const bool widenX = s.imageColumnDpi < s.imageRowDpi;
    const double fx = widenX ? ratio : 1;
    const double fy = widenX ? 1 : ratio;
    CKImgLayer& layer = doc.Layer(index);
    doc.MakeEngineLayerCurrent(index);
    if (ResetLayerDpi(high, high) != REDIT_OK)
        return false;
    gPoint origin{0, 0};
    if (!layer.ResizeCanvas(s.imageWidth * fx, s.imageHeight * fy, &origin))
        return false;
    if (!layer.SelectWholeImage(0, 0))
        return false;
    const int scaled = layer.ScaleSelection(fx, fy, &origin, 0);
    (void)layer.ClearSelection(); // deselected whether or not the scale went through
    doc.resolutionX = doc.resolutionY = high;
    return scaled != 0;
}

// A raster file (or the converted PDF) into the layers; false abandons the
// open, the reader having said why.
bool readRasterFile(CFsDoc& doc, const std::filesystem::path& path, bool allPages)
{
    if (allPages) {
        if (!ReadMultiPageTiff(doc, path, nullptr))
            return false;
    } else {
        // A black-is-zero TIFF needs no inversion after the load: the raster
        // file library applies PhotometricInterpretation itself, so its ink
        // arrives black (inverting again would turn the drawing negative).
        CKImgLayer& layer = doc.Layer(doc.activeLayer);
        const int loaded = layer.LoadImageFile(path.u16string(), -1);
        engineCurrentLayerNumber = INT32_MIN; // the load changed the engine's current layer
        if (!loaded) {
            if (!ReadMultiPageTiff(doc, path, nullptr))
                return false;
        } else {
            const reditLayerStatus s = layerStatus(doc, doc.activeLayer);
            // What the load made is checked before it is widened: the
            // square pixels of a sheet within the limits stay within them.
            if (beyondSheet(s.imageWidth, s.imageHeight, s.imageColumnDpi, s.imageRowDpi)) {
                showError(kPaperUnsupported);
                return false;
            }
            doc.resolutionX = s.imageColumnDpi;
            doc.resolutionY = s.imageRowDpi;
            if (std::fabs(s.imageColumnDpi - s.imageRowDpi) >= 1e-6 &&
                !makeSquarePixels(doc, doc.activeLayer, s))
                return false;
            doc.pixelsPerMmX = doc.resolutionX / 25.4;
            doc.pixelsPerMmY = doc.resolutionY / 25.4;
            setLayerName(layer, DefaultLayerName(doc.activeLayer));
        }
    }
    for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i)
        doc.Layer(i).colorIndex = (i % 7) * 2;
    return true;
}

// The key of layer n in the PDF layer file: the name and three digits.
std::u16string layerKey(const char* name, int32_t n)
{
    char key[32];
    std::snprintf(key, sizeof key, "%s%03d", name, static_cast<int>(n));
    return toUtf16(key);
}

// Visible flags and names of the layers from the converter's layer file,
// which lies beside the TIFF it wrote.
void applyPdfLayers(CFsDoc& doc, const std::filesystem::path& converted)
{
    const std::filesystem::path file = converted.parent_path() / kPdfLayerFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return;
    const CkProfile profile(file);
    const int32_t count = std::clamp(profile.GetInt(u"LAYER", u"COUNT", 1), 0, IMG_LAYER_COUNT);
    for (int32_t n = 0; n < count; ++n) {
        CKImgLayer& layer = doc.Layer(n);
        layer.visible = profile.GetInt(u"LAYER", layerKey("LAYSW", n).c_str(), 1) != 0 ? 1 : 0;
        setLayerName(layer, profile.GetString(u"LAYER", layerKey("LAYCOMM", n).c_str(), u""));
    }
}

// Whether the sheet a raster file makes is beyond the largest paper or the
// highest resolution, told from its headers alone: a page far beyond it
// (an A0 sheet at 400 dpi) would otherwise be decoded whole only to be
// refused. The sheet is the first page, or with `allPages` the widest and
// the tallest of the pages (at most a layer table's) at the first page's
// resolution, as the load makes it. A TIFF's own directory gives the sizes, whatever its data
// holds; the resolution it states exactly is never below the one the
// raster file library reads (a truncated quotient), so a sheet refused
// here is one the load would refuse. Other formats go by the library's
// header; a file whose header cannot be read is left to the load.
bool sheetBeyondLimits(const std::filesystem::path& path, bool allPages)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    TiffPageInfo first;
    if (ReadTiffPageInfo(file.get(), 1, &first)) {
        double width = first.width, height = first.height;
        const int32_t pages = allPages ? std::min(first.pageCount, IMG_LAYER_COUNT) : 1;
        for (int32_t p = 2; p <= pages; ++p) {
            TiffPageInfo info;
            if (!ReadTiffPageInfo(file.get(), p, &info))
                return false;
            width = std::max(width, double(info.width));
            height = std::max(height, double(info.height));
        }
        return beyondSheet(width, height, first.xDpi, first.yDpi);
    }
    if (!ToolboxHeapBegin())
        return false;
    double rows = 0, columns = 0, columnDpi = 0, rowDpi = 0;
    int32_t format = 0, status = 0;
    const bool read = std::fseek(file.get(), 0, SEEK_SET) == 0 &&
                      rastReadHeaderFromImageFile(file.get(), 0, &format, &rows, &columns,
                                                  &columnDpi, &rowDpi, &status) != 0;
    ToolboxHeapEnd();
    return read && beyondSheet(columns, rows, columnDpi, rowDpi);
}

// Whether the sheet a document file makes is beyond the limits, told from
// its header before the reader makes any layer image: without raster pages
// every layer is given a blank image of the header's size; with them the
// pages' directories (the file's own, or the oldest form's raster file
// beside it) tell the sheet. A header that cannot be read is left to the
// reader, which says what is wrong.
bool documentSheetBeyondLimits(const std::filesystem::path& path)
{
    CKTmHead h;
    {
        FileStream s;
        if (!s.open(path, FileStream::Mode::Read) || !h.Read(s))
            return false;
    }
    if (!(h.flags & 2))
        return beyondSheet(h.page[0], h.page[1], h.dpiX, h.dpiY);
    if (h.version >= stamp::kLayerAndPen)
        return sheetBeyondLimits(path, true);
    const std::u16string name = h.text.empty() ? path.stem().u16string() + u".rvr" : h.text;
    if (name.find_first_of(u"/\\") != std::u16string::npos)
        return false; // the reader refuses a name that leads elsewhere
    return sheetBeyondLimits(path.parent_path() / name, false);
}

// The pages of a TIFF file; 0 when it is none.
int32_t tiffPageCount(const std::filesystem::path& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    TiffPageInfo info;
    return file && ReadTiffPageInfo(file.get(), 0, &info) ? info.pageCount : 0;
}

// The first paper whose sides are both within 1 mm of the sheet's, else
// the user's size.
int32_t paperIndexOf(int32_t longSide, int32_t shortSide)
{
    for (int32_t i = 0; i < kPaperUser; ++i) {
        if (std::abs(kPaperSizes[i][0] - longSide) <= 1 &&
            std::abs(kPaperSizes[i][1] - shortSide) <= 1)
            return i;
    }
    return kPaperUser;
}

} // namespace

int CFsDoc::OnOpenDocument(const std::filesystem::path& path)
{
    const std::string ext = upperExtension(path);
    if (!isReadableFile(path, isDocumentExtension(ext)))
        return 0;

    if (documentInUse(path, ext)) {
        const std::u16string question = path.filename().u16string() + u" " + kInUse;
        if (!askYesNo(question, MessageIcon::Warning))
            return 0;
        readOnly = 1;
    }

    // Everything the open writes lies here and goes when the open ends.
    PrivateTempFolder temp;
    std::filesystem::path source = path;
    bool allPages = false;
    if (ext == ".TIF" || ext == ".TIFF") {
        // A page alone that is beyond the limits goes before any check of
        // its data or question about it.
        if (tiffPageCount(source) == 1 && sheetBeyondLimits(source, false)) {
            showError(kPaperUnsupported);
            return 0;
        }
        if (!PrepareTiffOpen(source, allPages, temp))
            return 0;
    } else if (ext == ".PDF") {
        WaitCursor wait;
        if (!ConvertPdfForOpen(*this, source, allPages, temp))
            return 0;
    } else if (isDocumentExtension(ext) && documentSheetBeyondLimits(path)) {
        showError(kPaperUnsupported);
        readOnly = 0;
        return 0;
    }

    // The framework's part of a new document: no file, nothing modified.
    SetPathName({});
    SetModifiedFlag(0);
    if (!AllocLayerTable())
        return 0;
    layerCount = 1;
    activeLayer = 0;

    DocumentFrame& frame = documentFrame();
    if (isDocumentExtension(ext)) {
        if (!ReadDocumentFile(path)) {
            readOnly = 0;
            FreeLayerTable(); // closes every layer's engine image
            engineCurrentLayerNumber = INT32_MIN;
            return 0;
        }
    } else if (sheetBeyondLimits(source, allPages)) {
        showError(kPaperUnsupported);
        FreeLayerTable();
        return 0;
    } else if (!readRasterFile(*this, source, allPages)) {
        FreeLayerTable();
        return 0;
    }

    // The sheet as read, before the missing layers are made at its size;
    // the checks of the headers above let nothing beyond it get this far
    // but what they could not tell.
    MakeEngineLayerCurrent(activeLayer);
    int32_t mm[2] = {0, 0};
    (void)GetLayerImageSizeMm(0, mm); // never below 1 mm
    const reditLayerStatus read = layerStatus(*this, activeLayer);
    if (std::min(mm[0], mm[1]) > kMaxSheetShort || std::max(mm[0], mm[1]) > kMaxSheetLong ||
        std::floor(read.imageColumnDpi) > kMaxSheetDpi ||
        std::floor(read.imageRowDpi) > kMaxSheetDpi) {
        showError(kPaperUnsupported);
        readOnly = 0;
        FreeLayerTable(); // closes every layer's engine image
        engineCurrentLayerNumber = INT32_MIN;
        return 0;
    }

    MakeEngineLayerCurrent(activeLayer);
    if (!CreateMissingLayers())
        return 0;
    if (ext == ".PDF")
        applyPdfLayers(*this, source);

    // The sheet fields stay the width and height of the image, whichever
    // is longer, as the rest of the program reads them; the orientation
    // says which way it stands and the paper is looked up by the long and
    // the short side.
    const reditLayerStatus s = layerStatus(*this, activeLayer);
    pixelsPerMmX = resolutionX / 25.4;
    pixelsPerMmY = resolutionY / 25.4;
    sheetWidth = static_cast<int32_t>(s.imageWidth / pixelsPerMmX);
    sheetHeight = static_cast<int32_t>(s.imageHeight / pixelsPerMmY);
    orientation = sheetWidth < sheetHeight && s.imageHeight > s.imageWidth ? 0 : 1;
    const int32_t longSide = std::max(sheetWidth, sheetHeight);
    const int32_t shortSide = std::min(sheetWidth, sheetHeight);
    paperIndex = paperIndexOf(longSide, shortSide);
    if (paperIndex == kPaperUser) {
        userWidth = longSide; // the user's size is kept long side first
        userHeight = shortSide;
    }

    frame.PlaceViews(*this, CMD_ZOOM_RESET);
    grips.clear();
    Operations().StartOperation(CMD_SELECT);

    // A raster file, or a document from before the survey frame.
    if (survey.offsetX == 0 && survey.offsetY == 0 && survey.rotation == 0 && survey.flip == 0) {
        survey = SurveyFrame{};
        survey.offsetY = sheetHeight;
        survey.flip = 1;
        survey.gridX = survey.gridY = 100;
        survey.gridShown = 0;
    }

    // The file opened is the one named, not its converted form.
    SetPathName(path);
    LockFiles(path);
    return 1;
}

bool PrepareTiffOpen(std::filesystem::path& path, bool& allPages, PrivateTempFolder& temp)
{
    allPages = false;
    const RasterFileReport r = reportRasterFile(path);
    if (r.damaged) {
        showError(kCannotReadRaster);
        return false;
    }
    if (r.pageCount == 0) {
        showError(kNoRasterPage);
        return false;
    }
    if (r.pageCount == 1) {
        if (!r.loaded) {
            showError(kRasterNotLoadable);
            return false;
        }
        if (r.bitsPerPixel >= 2) {
            showError(kRasterNotBilevel);
            return false;
        }
        return true;
    }
    if (docApp().silentOpen) {
        allPages = true;
        return true;
    }
    if (r.pageCount > IMG_LAYER_COUNT) {
        if (!askYesNo(kTooManyPagesQuestion, MessageIcon::Question))
            return false;
    } else if (askYesNo(kMultiPageQuestion, MessageIcon::Question)) {
        allPages = true;
        return true;
    }
    return chooseTiffPage(path, temp);
}

bool ConvertPdfForOpen(CFsDoc& doc, std::filesystem::path& path, bool& allPages,
                       PrivateTempFolder& temp)
{
    (void)doc; // the converter works on files; the document is not touched
    allPages = false;
    const std::filesystem::path converted = MakeTempTifName(temp);
    if (converted.empty())
        return false;
    const int pages = RunAuxProgram(kPdfPageProgram, {path.string()});
    if (pages < 0)
        return false;
    if (pages == 0) {
        showError(kInvalidPdf);
        return false;
    }

    std::vector<std::string> args{path.string(), converted.string()};
    if (docApp().firstPageOnly) {
        args.insert(args.end(), {formatDpi(kPreviewPdfResolution), "1", "1"});
    } else if (docApp().silentOpen) {
        args.push_back("0");
        allPages = pages > 1;
    } else {
        static_assert(CDlgInputDPI::kMaxDpi == kMaxSheetDpi);
        CDlgInputDPI dialog(CDlgInputDPI::LastChosen());
        if (dialogHost().Show(dialog) != kIdOk)
            return false;
        const double dpi = dialog.dpi;
        // Converted at a finer resolution, the pages could only be refused.
        if (std::floor(dpi) > kMaxSheetDpi) {
            showError(kPaperUnsupported);
            return false;
        }
        args.push_back(formatDpi(dpi));
        if (pages > 1) {
            // An exit code holds at most 255, which the converter reports
            // for every count from 255 up: such a PDF goes to page choice.
            if (pages < 255 && askYesNo(kMultiPageQuestion, MessageIcon::Question)) {
                allPages = true;
            } else {
                const int page = RunAuxProgram(kPdfPickProgram, {path.string()}, AuxWait::User);
                if (page <= 0)
                    return false;
                args.push_back(std::to_string(page));
                args.push_back("1");
            }
        }
    }

    const int code = RunAuxProgram(kPdfPageProgram, args);
    if (code <= 0) {
        allPages = false;
        return false;
    }
    if (code > 1)
        allPages = true;
    if (!checkProgramOutput(converted)) {
        allPages = false;
        return false;
    }
    path = converted;
    return true;
}

int IsTiffBlackIsZero(const std::filesystem::path& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return 0;
    uint8_t head[8];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        return 0;
    bool big;
    if (head[0] == 'I' && head[1] == 'I')
        big = false;
    else if (head[0] == 'M' && head[1] == 'M')
        big = true;
    else
        return 0;
    auto u16 = [big](const uint8_t* p) {
        return static_cast<uint32_t>(big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    };
    auto u32 = [big](const uint8_t* p) {
        return big ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                   : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    };
    uint8_t count[2];
    if (std::fseek(file.get(), static_cast<long>(u32(head + 4)), SEEK_SET) != 0 ||
        std::fread(count, 1, sizeof count, file.get()) != sizeof count)
        return 0;
    for (uint32_t n = u16(count); n > 0; --n) {
        uint8_t entry[12];
        if (std::fread(entry, 1, sizeof entry, file.get()) != sizeof entry)
            return 0;
        if (u16(entry) != 262)
            continue;
        // A SHORT value lies in the first two of the four value bytes, in
        // the file's byte order; any other type is read as one word.
        const uint32_t value = u16(entry + 2) == 3 ? u16(entry + 8) : u32(entry + 8);
        return value == 1 ? 1 : 0;
    }
    return 0;
}

std::filesystem::path MakeTempTifName(PrivateTempFolder& temp)
{
    return temp.MakeFile("TMP", ".TIF");
}

int IsMultiPagePdf(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
        return 0;
    return RunAuxProgram(kPdfPageProgram, {path.string()}) > 1 ? 1 : 0;
}
