/*
 * Judges a page's script and orientation by counting member shapes and level crossings over its
 * longer rows, and keeps the verdict in two globals that turn later calls into no-ops until
 * scIsEnglish is -1 again.
 */
#include "cleantool/sc_lang.h"

#include <algorithm>
#include <cstdlib>

int32_t scIsEnglish = -1;
int32_t scIsUpsidedown = -1;

void set_isEnglish(scPageLayout* l)
{
    if (scIsEnglish != -1)
        return;
    scIsEnglish = 0;
    scIsUpsidedown = 0;
    int64_t W = 0, K = 0, T = 0, B = 0;
    for (int32_t r = 0; r < l->rowCount; ++r) {
        const scRow* row = l->rowArray[r];
        if (row->memberCount <= 3)
            continue;
        const scObject& b = row->box;
        const int32_t width = b.xmax - b.xmin + 1;
        W += width;
        const int32_t g = b.ymax - b.ymin + 1, h = g / 2;
        // With a row top of 100 and topLine 120, a is 110; a member starting at 104 and ending
        // below 110 crosses it.
        const int32_t a = (b.ymin + row->topLine) / 2, d = (b.ymax + row->baseLine) / 2;
        int32_t E = 0, S = 0, N = 0;
        for (const scObject* o = row->members; o; o = o->next) {
            const int32_t t = o->height, u = o->width;
            const bool flat = t < h && u > h && u > 2 * t;
            const bool tall = u < h && t > h && t > 2 * u;
            E += flat || tall ? 1 : 0;
            if (std::abs(g - t) < 0.1 * g && std::abs(u - t) < 0.1 * std::max(u, t))
                ++S;
            T += o->ymin < a && a < o->ymax ? 1 : 0;
            B += o->ymin < d && d < o->ymax ? 1 : 0;
            ++N;
        }
        if (E > 0 && N > 0 && 100.0 * S / N > 5)
            K += width;
    }
    if (W > 0 && 100.0 * double(K) / double(W) < 25) {
        scIsEnglish = 1;
        scIsUpsidedown = T < B ? 1 : 0;
    }
    // Thin evidence overrides a Latin verdict with 0, not -1, so the page is not judged again.
    if (T < 10 || B < 10)
        scIsEnglish = scIsUpsidedown = 0;
}
