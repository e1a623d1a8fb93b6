/*
 * Turns text with embedded control characters into flagged runs, then draws or measures those
 * runs. SplitTextRuns is the first step of both DrawTextFitted and MeasureTextRuns, so they agree
 * on runs and line count; a count of 0 makes them return before they select a font. Both then walk
 * the runs in order, carrying a pen position and the start of the previous run, because a run's
 * place depends on the measured widths before it. The point-in-triangle test at the end stands
 * apart from this.
 */
#include "entities/draw/draw_text.h"

#include <algorithm>
#include <cmath>

#include "entities/draw/draw_context.h"
#include "entities/draw/font_table.h"
#include "entities/text.h"
#include "geometry/vectors.h"

namespace {

using namespace TextRunFlag;

bool IsControl(char16_t c)
{
    // U+E08D is left out of the range, so it stays in the run as an ordinary character.
    return c >= 0xE082 && c <= 0xE090 && c != 0xE08D;
}

void ApplyControl(char16_t c, char16_t& f)
{
    // Superscript and subscript exclude each other, as do overline and underline: setting one
    // clears its partner. U+E086 leaves RaisedSmall on, which only U+E088 clears.
    switch (c) {
    case 0xE082: f = static_cast<char16_t>((f | Superscript) & ~Subscript); break;
    case 0xE083: f = static_cast<char16_t>((f | Subscript) & ~Superscript); break;
    case 0xE085: f |= Stacked; break;
    case 0xE086: f = static_cast<char16_t>(f & ~(Superscript | Subscript | Stacked)); break;
    case 0xE087: f |= RaisedSmall; break;
    case 0xE088: f = static_cast<char16_t>(f & ~RaisedSmall); break;
    case 0xE089: f = static_cast<char16_t>((f | Overline) & ~Underline); break;
    case 0xE08A: f = static_cast<char16_t>((f | Underline) & ~Overline); break;
    case 0xE08C: f = static_cast<char16_t>(f & ~(Overline | Underline)); break;
    default: break;
    }
}

bool IsSmall(char16_t flags)
{
    return (flags & (Superscript | Subscript | RaisedSmall)) != 0;
}

// Half up. Truncating v + 0.5 toward zero would move every run of a text
// left of or above the device origin by a unit more at each step.
int32_t Round5(double v)
{
    // With the floor, −3.7 gives −4; truncating −3.2 would give −3.
    return TruncToInt(std::floor(v + 0.5));
}

// The half-height font of small runs, made once per call.
LogFont HalfFont(const LogFont& font)
{
    LogFont half = font;
    // The sign survives the halving, −20 becoming −10, and the copied escapement keeps small runs
    // on the text's direction.
    half.height = font.height / 2;
    return half;
}

} // namespace

int SplitTextRuns(std::u16string_view text, std::vector<std::u16string>& runs)
{
    runs.clear();
    char16_t f = Base;
    std::u16string current;
    int breaks = 0;
    bool afterLineFeed = false;
    // Closes the run under the flags it was collected with, then prepares those of the next.
    // NewLine marks a single run, while the other attributes carry over unless a line feed ended
    // the run.
    auto endRun = [&] {
        runs.push_back(char16_t(f) + current);
        current.clear();
        f = static_cast<char16_t>(f & ~NewLine);
        if (afterLineFeed)
            f = static_cast<char16_t>(
                (f & ~(Superscript | Subscript | Stacked | Overline | Underline)) | NewLine);
        afterLineFeed = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsControl(c)) {
            if (!current.empty()) {
                endRun(); // the control starts the next run
                // The control is read again with `current` empty, so it changes only the text
                // after it. A non-empty run means i is at least 1, so the step back cannot wrap.
                --i;
                continue;
            }
            if (c == 0xE084) {
                f |= NewLine;
                ++breaks;
                // Pushes a run without characters that carries NewLine; unlike a line feed, this
                // break keeps the attributes.
                endRun();
            } else {
                ApplyControl(c, f);
            }
        } else if (c == u'\n') {
            ++breaks;
            afterLineFeed = true;
            // Runs even when `current` is empty, so blank lines survive: "a\n\nb" gives three runs
            // and returns 3.
            endRun();
        } else if (c != u'\r') {
            current.push_back(c);
        }
    }
    if (!current.empty())
        endRun();
    return runs.empty() ? 0 : breaks + 1;
}

int DrawTextFitted(DeviceContext& dc, std::u16string_view text, DcPoint anchor, tagDVT2D dir,
                   const LogFont& font, int32_t height)
{
    std::vector<std::u16string> runs;
    const int lines = SplitTextRuns(text, runs);
    if (lines == 0)
        return 0;
    const LogFont previousFont = dc.selectFont(font);
    const uint32_t previousAlign = dc.setTextAlign(TextAlign::Bottom | TextAlign::Left);
    const BkMode previousMode = dc.setBkMode(BkMode::Transparent);
    const LogFont half = HalfFont(font);

    tagDVT2D u = NormalizeVector(dir);
    // A direction without usable length falls back to horizontal text.
    if (!std::isfinite(u.x) || !std::isfinite(u.y) || (u.x == 0 && u.y == 0))
        u = {1, 0};
    const double f = u.x, e = u.y;
    // Device y grows downwards, so for u = (1, 0) `up` is (0, −1).
    const tagDVT2D up{e, -f}, down{-e, f};
    const double pitch = height; // the line pitch is the text height, not the font's spacing
    // Start of the first line, raised so that the last one lands on the anchor: three lines of
    // height 20 at (100, 200), drawn horizontally, start at (100, 160).
    const DcPoint s0{Round5(anchor.x + (lines - 1) * pitch * up.x),
                     Round5(anchor.y + (lines - 1) * pitch * up.y)};

    int line = 0;
    DcPoint position = s0, runStart = s0;
    for (const std::u16string& run : runs) {
        const char16_t flags = run[0];
        if (flags & NewLine) {
            ++line;
            // Measured from s0 rather than from the previous line, so rounding errors don't add
            // up.
            position = {Round5(s0.x + line * pitch * down.x), Round5(s0.y + line * pitch * down.y)};
        }
        const DcPoint p = (flags & Stacked) ? runStart : position;
        // Consecutive stacked runs all share one start, since each passes on the point it was
        // given.
        runStart = p;
        const std::u16string_view chars = std::u16string_view(run).substr(1);
        double lift = 0.0;
        if (flags & Superscript)
            lift = height / 2.0;
        else if ((flags & RaisedSmall) && !(flags & Subscript))
            lift = height / 4.0;
        dc.selectFont(IsSmall(flags) ? half : font);
        // The lift goes into w only; the pen advances from the unlifted p, so the next run returns
        // to the line.
        const DcPoint w{Round5(p.x + lift * up.x), Round5(p.y + lift * up.y)};
        if (!chars.empty())
            dc.textOut(w.x, w.y, chars);
        const DcSize extent = dc.textExtent(chars);
        if (flags & (Underline | Overline)) {
            const Pen previousPen = dc.selectPen(Pen::solid(dc.textColor(), 1));
            // Bottom alignment puts w on the lower edge of the run, where the underline goes; an
            // overline moves up by the measured height.
            tagDVT2D a{double(w.x), double(w.y)};
            if (flags & Overline)
                a = a + double(extent.cy) * up;
            const tagDVT2D b = a + double(extent.cx) * u;
            dc.moveTo(Round5(a.x), Round5(a.y));
            dc.lineTo(Round5(b.x), Round5(b.y));
            dc.selectPen(previousPen);
        }
        position = {Round5(p.x + extent.cx * u.x), Round5(p.y + extent.cx * u.y)};
    }
    dc.selectFont(previousFont);
    dc.setTextAlign(previousAlign);
    dc.setBkMode(previousMode);
    return lines;
}

int MeasureTextRuns(DeviceContext& dc, std::u16string_view text, const LogFont& font, DcSize& size)
{
    size = {};
    std::vector<std::u16string> runs;
    const int lines = SplitTextRuns(text, runs);
    if (lines == 0)
        return 0;
    const LogFont previous = dc.selectFont(font);
    // Taken in the full font, before any run selects the half-height one.
    const int32_t lineHeight = dc.textExtent(u"WW").cy;
    const LogFont half = HalfFont(font);
    int32_t x = 0, runStart = 0, widest = 0, breaks = 0;
    for (const std::u16string& run : runs) {
        const char16_t flags = run[0];
        if (flags & NewLine) {
            x = 0;
            ++breaks;
        }
        if (flags & Stacked)
            x = runStart;
        runStart = x;
        dc.selectFont((flags & (Superscript | Subscript)) ? half : font);
        x += dc.textExtent(std::u16string_view(run).substr(1)).cx;
        widest = std::max(widest, x);
    }
    dc.selectFont(previous);
    // One line measures one line height, and so do two: the height counts
    // the breaks.
    size = {widest, lineHeight * std::max(breaks, 1)};
    return lines;
}

int IsPointInTriangle(tagDVT2D a, tagDVT2D b, tagDVT2D c, tagDVT2D p)
{
    // The sign tells on which side of an edge P lies; comparing signs with each other accepts
    // either winding.
    auto cross = [](tagDVT2D u, tagDVT2D v) { return u.x * v.y - u.y * v.x; };
    const double c1 = cross(b - a, p - b), c2 = cross(c - b, p - c), c3 = cross(a - c, p - a);
    if (c1 > 0)
        return !(c2 < 0 || c3 < 0);
    if (c1 < 0)
        return !(c2 > 0 || c3 > 0);
    // P is on the line through AB, and beyond its ends the other two signs oppose. For A(0,0),
    // B(4,0), C(0,4), the point (5,0) gives −4 and 20, so 0; (2,0) gives 8 and 8, so 1.
    return !((c2 > 0 && c3 < 0) || (c2 < 0 && c3 > 0));
}
