/*
 * Takes one page from raw picture to cleaned picture. Despeckle deskews it, copies it to the
 * second picture if there is one, opens a page layout and, on pages small enough, looks for a
 * crease. A one-page crease narrows the active area of that same layout; any other crease closes
 * it and hands the picture to cleanTwoPages, which cuts out, deskews and cleans two windows and
 * joins them again.
 */
#include "cleantool/sc_despeckle.h"

#include "cleantool/sc_crease_erase.h"
#include "cleantool/sc_deskew.h"
#include "cleantool/sc_layout.h"
#include "cleantool/sc_rowdots.h"
#include "raster/picture/mirror.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Box {
    double xmin, ymin, xmax, ymax;
};

// Pairs the corners as top left, top right, bottom right and bottom left, taking the outermost of
// each pair so that a slanted page fits whole.
Box pageBox(const gPoint* p)
{
    return {std::min(p[0].x, p[3].x), std::min(p[0].y, p[1].y), std::max(p[1].x, p[2].x),
            std::max(p[2].y, p[3].y)};
}

// The window [x1, x2] x [y1, y2] of a picture as a picture of its own.
TPicture* copyWindow(const TPicture* page, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min<int32_t>(x2, int32_t(page->columns) - 1);
    y2 = std::min<int32_t>(y2, int32_t(page->rows) - 1);
    // A window wholly off the page is inverted by the clamping and gives null, as a failed
    // allocation does.
    if (x2 < x1 || y2 < y1)
        return nullptr;
    TPicture* out = AllocTPicture(uint32_t(y2 - y1 + 1), uint32_t(x2 - x1 + 1));
    int32_t* sline = out ? alloc_sline(x2 - x1 + 1) : nullptr;
    if (!sline) {
        if (out)
            FreeTPicture(out);
        return nullptr;
    }
    out->columnDPI = page->columnDPI;
    out->rowDPI = page->rowDPI;
    bool ok = true;
    for (int32_t y = y1; y <= y2 && ok; ++y) {
        ReadSlineTPicture(page, uint32_t(y), sline, uint32_t(x1), uint32_t(x2), nullptr);
        // Runs are pairs in page columns, the end one past the last pixel, closed by a negative
        // start. With x1 = 100 the run 120, 130 fills columns 20 to 29.
        for (const int32_t* r = sline; r[0] >= 0 && ok; r += 2)
            ok = FillSpanTPicture(out, uint32_t(y - y1), uint32_t(r[0] - x1),
                                  uint32_t(r[1] - 1 - x1), 1) != 0;
    }
    free_sline(sline);
    if (!ok) {
        FreeTPicture(out);
        return nullptr;
    }
    return out;
}

// ORs `source` into `target` with its origin at (dx, dy), clipped.
bool orAt(TPicture* target, const TPicture* source, int32_t dx, int32_t dy)
{
    int32_t* sline = alloc_sline(int32_t(source->columns));
    if (!sline)
        return false;
    bool ok = true;
    const int32_t W = int32_t(target->columns), H = int32_t(target->rows);
    for (int32_t y = 0; y < int32_t(source->rows) && ok; ++y) {
        const int32_t ty = y + dy;
        if (ty < 0 || ty >= H)
            continue;
        ReadSlineTPicture(source, uint32_t(y), sline, 0, source->columns - 1, nullptr);
        for (const int32_t* r = sline; r[0] >= 0 && ok; r += 2) {
            // With dx = -5 the run 3, 10 lands on columns -2 to 4 and is cut to 0 to 4; one wholly
            // outside leaves a > b.
            const int32_t a = std::max(r[0] + dx, 0), b = std::min(r[1] - 1 + dx, W - 1);
            if (a <= b)
                ok = FillSpanTPicture(target, uint32_t(ty), uint32_t(a), uint32_t(b), 1) != 0;
        }
    }
    free_sline(sline);
    return ok;
}

void cleanOnePage(scPageLayout* l)
{
    (void)scAnalysePage(l, l->picture, 1); // on failure the page keeps its content
}

// A page's box origin moved for its turn about its centre.
void compensate(Box& box, const TPicture* turned, double angle, int32_t creaseMode, bool first)
{
    if (angle == 0.0)
        return;
    // The line from centre to corner has length rho, and turning it moves its end by dx and dy.
    // For 600 rows and 800 columns h = 300, w = 400 and rho = 500; an angle of 0.01 gives about 3
    // and 4 pixels.
    const double R = turned->rows, C = turned->columns;
    const double h = R - std::floor(R / 2), w = C - std::floor(C / 2);
    const double rho = std::sqrt(h * h + w * w);
    const double phi = std::asin(h / rho) - angle;
    const double dx = std::fabs(w - rho * std::cos(phi)), dy = std::fabs(h - rho * std::sin(phi));
    // Across the gutter the first page moves back and the second forward; along it the sign
    // follows the angle, opposite for the two pages. Only the origin is moved, since the pages are
    // put back by it alone.
    if (first) {
        if (creaseMode == SC_CREASE_HORIZONTAL_GUTTER) {
            box.xmin += angle >= 0 ? -dx : dx;
            box.ymin -= dy;
        } else {
            box.ymin += angle >= 0 ? -dy : dy;
            box.xmin -= dx;
        }
    } else if (creaseMode == SC_CREASE_HORIZONTAL_GUTTER) {
        box.xmin += angle <= 0 ? -dx : dx;
        box.ymin += dy;
    } else {
        box.ymin += angle <= 0 ? -dy : dy;
        box.xmin += dx;
    }
}

// The two pages of a spread, cleaned apart and put back; false leaves the
// page as it is.
bool cleanTwoPages(TPicture* page, TPicture* second, int32_t mode, Box boxes[2], int32_t creaseMode,
                   bool& secondTransposed, bool pageTransposed)
{
    TPicture* pages[2] = {nullptr, nullptr};
    TPicture* whole = nullptr;
    // Each later return goes through here, so the copies and the assembled picture are freed on
    // success and failure alike.
    const auto done = [&](bool result) {
        for (TPicture* p : pages)
            if (p)
                FreeTPicture(p);
        if (whole)
            FreeTPicture(whole);
        return result;
    };
    for (int k = 0; k < 2; ++k) {
        const Box& b = boxes[k];
        pages[k] =
            copyWindow(page, int32_t(b.xmin), int32_t(b.ymin), int32_t(b.xmax), int32_t(b.ymax));
        if (!pages[k])
            return done(false);
    }
    for (int k = 0; k < 2; ++k) {
        double angle = 0;
        TPicture* turned = Deskew(pages[k], &angle);
        if (!turned)
            return done(false);
        pages[k] = turned;
        compensate(boxes[k], turned, angle, creaseMode, k == 0);
    }
    // The second picture takes the pages turned but not yet cleaned, so this precedes the cleaning
    // loop. The flag is set right after the mirroring, so the caller can undo it even when a later
    // step fails.
    if (second) {
        if (pageTransposed) {
            if (!MirrorDiagonalTPicture(second))
                return done(false);
            secondTransposed = true;
        }
        (void)rastClearImage(second);
        for (int k = 0; k < 2; ++k)
            if (!orAt(second, pages[k], int32_t(boxes[k].xmin), int32_t(boxes[k].ymin)))
                return done(false);
    }
    for (TPicture* p : pages) {
        scPageLayout* l = scOpenPageLayout(p, mode);
        if (!l)
            return done(false);
        cleanOnePage(l);
        if (!scClosePageLayout(l))
            return done(false);
    }
    whole = AllocSameTPicture(page);
    if (!whole)
        return done(false);
    for (int k = 0; k < 2; ++k)
        if (!orAt(whole, pages[k], int32_t(boxes[k].xmin), int32_t(boxes[k].ymin)))
            return done(false);
    // The replacement is evaluated before done frees its source, and is the first write to the
    // page here.
    return done(scReplaceContent(page, whole) != 0);
}

} // namespace

TPicture* Despeckle(TPicture* picture, TPicture* second, int32_t mode)
{
    if (!picture)
        return nullptr;
    bool deskewed = false;
    if (!(mode & SC_MODE_NO_DESKEW)) {
        double angle = 0;
        TPicture* turned = Deskew(picture, &angle);
        if (!turned)
            return picture;
        picture = turned;
        deskewed = true;
    }
    if (second) {
        (void)rastClearImage(second);
        if (!rastOrImage(second, picture, 0)) {
            (void)rastClearImage(second);
            return picture;
        }
    }
    if (!QOV_initOGMMPool())
        return picture;
    scPageLayout* l = scOpenPageLayout(picture, mode);
    if (!l)
        return picture;
    // Larger side over resolution gives inches: in class 1, 3600 pixels at 300 dpi are 12 and
    // qualify, 3900 are 13 and do not.
    const bool search = deskewed && l->sizeClass <= 2 &&
                        (l->sizeClass != 1 || double(std::max(l->rows, l->columns)) / l->dpi < 13);
    if (search && detect_crease(l, 1) && l->crease) {
        (void)clean_crease_objects(l);
        scCrease* cr = l->crease;
        if (cr->mode == SC_CREASE_ONE_PAGE) {
            const gPoint* p = cr->corners[0];
            l->xmin = l->activeAreaCopy[0] = int32_t(p[0].x);
            l->ymin = l->activeAreaCopy[1] = int32_t(p[0].y);
            l->xmax = l->activeAreaCopy[2] = int32_t(p[2].x);
            l->ymax = l->activeAreaCopy[3] = int32_t(p[2].y);
            const int32_t bx1 = std::min(int32_t(p[0].x), int32_t(p[3].x));
            const int32_t bx2 = std::max(int32_t(p[1].x), int32_t(p[2].x));
            const int32_t by1 = std::min(int32_t(p[0].y), int32_t(p[1].y));
            const int32_t by2 = std::max(int32_t(p[2].y), int32_t(p[3].y));
            // The middle of the box decides, so an object overlapping the page edge stays if its
            // centre is inside. It is merely marked here; erasing is left to the analysis.
            for (int32_t i = 0; i < l->objectCount; ++i) {
                scObject* o = l->objectArray[i];
                const int32_t cx = (o->xmin + o->xmax) / 2, cy = (o->ymin + o->ymax) / 2;
                if (cx < bx1 || cx > bx2 || cy < by1 || cy > by2)
                    o->type = SC_TYPE_DELETED;
            }
        } else {
            // Boxes and mode are copied out first, because the crease is reached through the
            // layout that is closed below.
            Box boxes[2] = {pageBox(cr->corners[0]), pageBox(cr->corners[1])};
            const int32_t creaseMode = cr->mode;
            // The page stays in the analysis frame until the pages are back.
            const bool pageTransposed = l->transposed != 0;
            l->transposed = 0;
            (void)scClosePageLayout(l);
            bool secondTransposed = false;
            (void)cleanTwoPages(picture, second, mode, boxes, creaseMode, secondTransposed,
                                pageTransposed);
            // Both pictures are turned back whether or not the spread could be cleaned.
            if (secondTransposed)
                (void)scTransposeBack(second);
            if (pageTransposed)
                (void)scTransposeBack(picture);
            return picture;
        }
    }
    cleanOnePage(l);
    (void)scClosePageLayout(l);
    return picture;
}
