// The program's own path, one run a process, timed from outside (whole
// process: start-up, reading, writing): no window, a headless frame
// answering the dialogs, the view drawn into a Qt raster surface as its
// widget paints.
//
//   open_output page A5|A3|A1|A0 <page.tif> <page.pbm>
//                          makes a dense drawing at 400 dpi (synthetic
//                          _drawing.h) as a Group 4 TIFF and the same
//                          pixels as a PBM for potrace
//   open_output rvk <drawing.rvk> [entities]
//                          makes a document of an A0 sheet at 400 dpi with
//                          blank layers and that many entities (1,000,000;
//                          seven lines in ten, arcs, circles, polylines)
//   open_output open <file> [rows]
//                          opens the file as the program does and draws
//                          the first frame of its view (1920 x 1080,
//                          fitted); with `rows`, checks the entity count
//   open_output output <file> <target.dxf>
//                          opens the file and runs the single vector
//                          output into the target (DXF, the parameter
//                          file's defaults: the raster vectorized)
//
// With "--beyond-sheet" last, open and output take the open's reading steps
// without its sheet check: the program refuses sheets beyond 364 x 515 mm
// (A1, A0) with "サポート外の用紙サイズです。".
//
// Each phase's wall time, CPU time and page faults go to standard error;
// TM_OPEN_REPEAT=n repeats the open (and output) n times in the process;
// TM_OPEN_SAVE=path saves the document as read. The exit status is 0
// only when every step succeeded.
#include "synthetic_drawing.h"

#include "dialogs/model/dialog_host.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "exchange/single_output.h"
#include "platform/qt_raster_dc.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"
#include "raster/edit/redit.h"
#include "tests/support/open_beyond_sheet.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time (user and system) in ms and its page faults so
// far: on a busy machine the wall times of a phase say little.
struct Usage {
    double cpuMs;
    long faults;
};

Usage usageNow()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {ms(u.ru_utime) + ms(u.ru_stime), u.ru_minflt + u.ru_majflt};
}

int fail(const char* what)
{
    std::fprintf(stderr, "open_output: %s\n", what);
    return 1;
}

int makePage(const char* size, const char* tif, const char* pbm)
{
    int w = 0, h = 0;
    if (std::strcmp(size, "A3") == 0) {
        w = kA0Width / 4;
        h = kA0Height / 4;
    } else if (std::strcmp(size, "A1") == 0) {
        w = kA0Width / 2;
        h = kA0Height / 2;
    } else if (std::strcmp(size, "A0") == 0) {
        w = kA0Width;
        h = kA0Height;
    } else if (std::strcmp(size, "A5") == 0) {
        w = kA0Width / 8;
        h = kA0Height / 8;
    } else {
        return fail("size: A5, A3, A1 or A0");
    }
    PIX* pix = makeDrawing(11, false, w, h);
    pixSetResolution(pix, 400, 400);
    const bool ok = pixWrite(tif, pix, IFF_TIFF_G4) == 0 && pixWrite(pbm, pix, IFF_PNM) == 0;
    pixDestroy(&pix);
    return ok ? 0 : fail("page not written");
}

int makeRvk(const char* path, long count)
{
    CFsDoc doc;
    doc.resolutionX = doc.resolutionY = 400;
    doc.pixelsPerMmX = doc.pixelsPerMmY = 400 / 25.4;
    if (!doc.AllocLayerTable() || !doc.Layer(0).CreateBlankImage(kA0Width, kA0Height, 400, 400) ||
        !doc.CreateMissingLayers())
        return fail("document not made");
    // Mostly lines, as vectorized drawings are, with arcs, circles and
    // polylines, in rows of 1,000 over the sheet.
    CKRsVtGrp& root = doc.Root();
    const long columns = 1000;
    for (long i = 0; i < count; ++i) {
        const double x = 5 + (i % columns) * 0.83, y = 5 + double(i / columns) * 1.17;
        std::unique_ptr<CKRsVt> e;
        switch (i % 10) {
        case 0: {
            auto a = std::make_unique<CKRVArc>();
            a->centre = {x, y};
            a->radius = 0.3;
            a->start = {x + 0.3, y};
            a->end = {x, y - 0.3};
            e = std::move(a);
            break;
        }
        case 1: {
            auto c = std::make_unique<CKRVCircle>();
            c->centre = {x, y};
            c->radius = 0.25;
            e = std::move(c);
            break;
        }
        case 2: {
            auto p = std::make_unique<CKRVPolyLine>();
            p->vertices = {{x, y}, {x + 0.2, y + 0.3}, {x + 0.4, y}, {x + 0.6, y + 0.3}};
            e = std::move(p);
            break;
        }
        default: {
            auto l = std::make_unique<CKRVLine>();
            l->start = {x, y};
            l->end = {x + 0.6, y + (i % 3) * 0.3};
            e = std::move(l);
            break;
        }
        }
        e->layer = int32_t(i % 4);
        e->pen = int32_t(i % 8);
        if (root.AppendEntity(std::move(e), 1) == 0)
            return fail("entity not added");
    }
    root.header.version = stamp::kCurrent;
    return doc.WriteDocumentFile(path) ? 0 : fail("document not written");
}

// The view's first frame, as the window shows the opened document.
void drawFirstFrame(CFsDoc& doc)
{
    RecordingViewWindow window;
    window.client = {1920, 1080};
    CFsView view(doc, window);
    view.OnInitialUpdate();
    (void)view.UpdateScrollSizes();
    QtRasterDC dc(1920, 1080);
    view.OnPrepareDC(dc);
    view.OnDraw(dc);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "page") == 0)
        return makePage(argv[2], argv[3], argv[4]);
    if (!RegisterDimensionKinds())
        return fail("dimension kinds");
    if (argc >= 3 && std::strcmp(argv[1], "rvk") == 0)
        return makeRvk(argv[2], argc >= 4 ? std::atol(argv[3]) : 1'000'000);

    // "--beyond-sheet" last: the open without its sheet check.
    const bool beyondSheet = std::strcmp(argv[argc - 1], "--beyond-sheet") == 0;
    if (beyondSheet)
        --argc;
    const bool output = argc >= 4 && std::strcmp(argv[1], "output") == 0;
    if (!output && !(argc >= 3 && std::strcmp(argv[1], "open") == 0))
        return fail("usage: page|rvk|open|output (see the file's notes)");

    // The work folder of the cut file and the parameter file's place.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("open_output_" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    Options().WorkFolder = work;
    Options().ParamFileName = (work / "none.cnv").u16string(); // absent: the defaults

    HeadlessDocumentFrame frame;
    (void)installDocumentFrame(&frame);
    ScriptedDialogHost dialogs;
    (void)installDialogHost(&dialogs);
    SetActiveDocumentLookup([]() -> DocumentServices* { return docApp().active; });
    docApp().silentOpen = true;

    // TM_OPEN_REPEAT=n: the same n times in the process, as a long session
    // opens one document after another.
    const char* repeatText = std::getenv("TM_OPEN_REPEAT");
    const long repeat = repeatText ? std::max(1L, std::atol(repeatText)) : 1;
    int status = 0;
    for (long run = 0; run < repeat && status == 0; ++run) {
        auto doc = std::make_unique<CFsDoc>();
        const Clock::time_point start = Clock::now();
        const Usage before = usageNow();
        const bool opened =
            beyondSheet ? OpenBeyondSheet(*doc, argv[2]) : doc->OnOpenDocument(argv[2]) != 0;
        if (!opened) {
            status = fail("not opened");
        } else {
            SetActiveDocument(doc.get());
            const double openMs = msSince(start);
            const Usage opening = usageNow();
            drawFirstFrame(*doc);
            const double frameMs = msSince(start);
            const Usage framing = usageNow();
            std::fprintf(stderr,
                         "open %.0f ms (CPU %.0f ms, %ld faults), first frame at %.0f ms (CPU "
                         "%.0f ms, %ld faults), %d entities\n",
                         openMs, opening.cpuMs - before.cpuMs, opening.faults - before.faults,
                         frameMs, framing.cpuMs - before.cpuMs, framing.faults - before.faults,
                         doc->Root().Count());
            if (!output && argc >= 4 && doc->Root().Count() != std::atol(argv[3]))
                status = fail("entity count");
            // TM_OPEN_SAVE=path: what was read, saved again (to compare two
            // builds' reading byte for byte).
            if (const char* save = std::getenv("TM_OPEN_SAVE"); save && run == 0)
                if (!doc->WriteDocumentFile(save))
                    status = fail("not saved");
            if (output) {
                // The single output's own save dialog; row 1 is DXF.
                dialogs.Queue(
                    DialogKind::CnvSingle,
                    {{{"name", std::filesystem::path(argv[3]).u16string()}, {"filter", 1.0}},
                     kIdOk});
                const Clock::time_point outStart = Clock::now();
                OnConvertSingle();
                std::fprintf(stderr, "output %.0f ms\n", msSince(outStart));
                if (!std::filesystem::exists(argv[3]))
                    status = fail("nothing written");
            }
            SetActiveDocument(nullptr);
            doc->OnCloseDocument();
        }
    }
    // What the program would have shown in its message boxes.
    for (const HeadlessUi::Message& m : headlessUi().messages())
        std::fprintf(stderr, "message: %s\n", toUtf8(m.text).c_str());
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    (void)installDialogHost(nullptr);
    return status;
}
