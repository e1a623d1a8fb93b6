/*
 * Removes specks from text rows by the mass of a region's own characters and dots. For each region
 * all rows are learned first, summing character and dot masses; these give one mass limit. Then
 * only rows whose surroundings are crowded with small objects lose the members below it. The
 * density is cached in the row.
 */
#include "cleantool/sc_rowdots.h"

#include "cleantool/sc_lang.h"

#include <algorithm>

namespace {

int32_t scaledLimit(int32_t value, int32_t dpi)
{
    // At 200 dpi a limit of 1000 becomes 666; below 100 dpi it stays unscaled.
    return dpi < 100 ? value : value * dpi / 300;
}

struct RegionDots {
    int64_t charMass = 0;
    int32_t charCount = 0;
    int32_t dots = 0;
    int64_t dotMass = 0;
    int32_t largest = 0;
};

void learnRow(const scPageLayout* l, const scRow* row, RegionDots& r)
{
    const int32_t e = row->charHeight;
    const scObject& b = row->box;
    const bool upside = scIsUpsidedown == 1;
    const int32_t z1 = upside ? (row->topLine + 2 * b.ymin) / 3 : row->baseLine - e / 3 - 1;
    const int32_t z2 = upside ? row->topLine + e / 3 - 1 : (row->baseLine + 2 * b.ymax) / 3;
    const int32_t dotHeight = int32_t(0.3 * e + 0.5);
    int64_t sum = 0;
    int32_t count = 0;
    for (const scObject* o = row->members; o; o = o->next) {
        if (o->height < e / 2)
            continue;
        // A wide member weighs as if it were square.
        const int64_t mass =
            o->width > o->height ? int64_t(o->height) * o->mass / o->width : o->mass;
        sum += mass;
        ++count;
    }
    r.charMass += sum;
    r.charCount += count;
    // The dot test needs this row's mean, hence two passes. With M = 1800 at 300 dpi a dot weighs
    // 72 to 200.
    const int64_t M = count > 0 ? sum / count : 0;
    const int64_t heavy = scaledLimit(1000, l->dpi);
    for (const scObject* o = row->members; o; o = o->next)
        if (o->mass >= int64_t(0.04 * double(M) + 0.5) && o->mass >= 10 &&
            (M <= heavy || o->mass <= M / 9) && o->height <= dotHeight && o->ymin >= z1 &&
            o->ymin <= z2) {
            ++r.dots;
            r.dotMass += o->mass;
            r.largest = std::max(r.largest, o->mass);
        }
}

} // namespace

int32_t scDotMassLimit(int32_t charMass, int32_t dotCount, int64_t dotMassSum, int32_t largestDot,
                       bool english, int32_t dpi)
{
    // For C = 500, D is 20. Five English dots totalling 260, the largest 60, average 50 without
    // it; half of that, 25, averaged with 20 gives 22.
    int32_t D = int32_t(0.04 * charMass);
    if (dotCount >= 2 && english)
        D = int32_t((D + ((dotMassSum - largestDot) / (dotCount - 1)) / 2) / 2);
    return std::min(D, scaledLimit(78, dpi));
}

int32_t row_rho(scPageLayout* l, scRow* row, int32_t* smallCount, int32_t* area)
{
    // Stored as density plus one, so 0 means not yet measured. Here and on failure the outputs
    // stay unwritten, so callers must initialise them; a failure is not cached.
    if (row->speckDensity != 0)
        return row->speckDensity - 1;
    scObject b = row->box;
    if (b.transposed)
        scTransposeObject(&b);
    const int32_t m = 2 * std::min(b.ymax - b.ymin, b.xmax - b.xmin) / 3;
    const int32_t wx1 = std::max(b.xmin - m, 0), wx2 = std::min(b.xmax + m, l->columns - 1);
    const int32_t wy1 = std::max(b.ymin - m, 0), wy2 = std::min(b.ymax + m, l->rows - 1);
    scResultList* list = get_result_list(l);
    if (!list)
        return 0;
    if (!query_object_grid(&l->grid, wx1, wy1, wx2, wy2, 0, list, 1, 0)) {
        release_result_list(list);
        return 0;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < list->count; ++i)
        count += list->objects[i]->mass < 12 ? 1 : 0;
    release_result_list(list);
    // Window minus row box. A 600 x 30 box widened by 20 leaves 26800 pixels; 27 small objects
    // give a density of 100.
    const int64_t a =
        int64_t(wy2 - wy1) * (wx2 - wx1) - int64_t(b.xmax - b.xmin) * (b.ymax - b.ymin);
    const int32_t rho = a > 0 ? int32_t(int64_t(count) * 100000 / a) : 0;
    row->speckDensity = rho + 1;
    *smallCount = count;
    *area = int32_t(std::min<int64_t>(a, INT32_MAX));
    return rho;
}

void clean_rows(scPageLayout* l)
{
    scIsEnglish = -1;
    set_isEnglish(l);
    for (scRegion* region = l->regions; region; region = region->next) {
        RegionDots r;
        for (const scRow* row = region->members; row; row = row->next)
            learnRow(l, row, r);
        const int32_t C = r.charCount > 0 ? int32_t(r.charMass / r.charCount) : 0;
        const int32_t D = scDotMassLimit(C, r.dots, r.dotMass, r.largest, scIsEnglish == 1, l->dpi);
        // Without characters C is 0, so the limit is 0 and nothing is removed.
        const int32_t L = std::min(D, C / 5);
        for (scRow* row = region->members; row; row = row->next) {
            int32_t small = 0, area = 0;
            if (row_rho(l, row, &small, &area) < SC_ROW_SPECKED)
                continue;
            const int32_t quarter = row->charHeight / 4;
            for (scObject* o = row->members; o;) {
                // Taken before unlinking changes the links.
                scObject* next = o->next;
                if (o->mpRatio < l->mpRatioKeep && o->mass < L && o->height < quarter &&
                    o->width < quarter) {
                    // A broken-line piece leaves the row but keeps its type.
                    if (o->type != SC_TYPE_BROKEN_LINE)
                        o->type = SC_TYPE_DELETED;
                    scUnlinkObject(o);
                }
                o = next;
            }
        }
    }
}
