// Dimension text measurement and fonts; see dim_text_measure.h.
//
// The walk keeps the cursor x of the current line, the widest line so
// far, the baseline of the line (0 on the first line, going down by
// gap + h per break) and of the current part (raised by h·rS in a stack's
// upper part or a superscript). A stack's upper part is measured from the
// stack start, then the cursor returns there for the lower part; the part
// end leaves the cursor at the longer of the two. Only marks on the first
// line outside raised parts add height above the text.
#include "entities/dimensions/dim_text_measure.h"

#include <algorithm>
#include <cmath>

#include "entities/dimensions/dim_value.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/face_names.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"
#include "geometry/text_helpers.h"
#include "platform/math_constants.h"
#include "platform/recording_dc.h"

namespace {

// The marker after which the renderer adds no character spacing.
constexpr char16_t kNoSpacing = u'\uE080';

constexpr char16_t kCR = u'\r', kLF = u'\n';
constexpr char16_t kStackUpper = 0xE082, kStackLower = 0xE083, kLineBreak = 0xE084,
                   kStackSplit = 0xE085;
constexpr char16_t kReducedEnd = 0xE088, kOverline = 0xE089, kUnderline = 0xE08A, kBox = 0xE08F;
constexpr char16_t kSuperscript = 0xE090;
constexpr char16_t kArcCell = 0x570B; // "國", the width of the arc-length mark
constexpr std::u16string_view kDefaultFace = u"\uFF2D\uFF33 \u660E\u671D"; // ＭＳ 明朝

constexpr int32_t kMaxFontUnits = 32768;

LogFont InitialMeasureFont()
{
    LogFont f;
    f.height = -10;
    f.width = 0;
    f.weight = 400;
    f.charSet = 1;
    f.outPrecision = 7;
    f.setFaceName(kDefaultFace);
    return f;
}

// Tenths of a degree of the text direction, counter-clockwise from +x.
int32_t Escapement(const tagDVT2D& dir)
{
    double a = std::atan2(dir.y, dir.x);
    // A layout fed with numbers out of range leaves no direction.
    if (!std::isfinite(a))
        return 0;
    if (a < 0)
        a += 2 * kPi;
    return static_cast<int32_t>(a * (180 / kPi) * 10);
}

// -max(1, round(x)), or nothing when x rounds to 32768 or more.
std::optional<int32_t> FontHeight(double x)
{
    const double n = std::trunc(x + 0.5);
    if (!(n < kMaxFontUnits))
        return std::nullopt;
    return -std::max<int32_t>(1, static_cast<int32_t>(n));
}

bool IsBreak(char16_t c)
{
    return c == kCR || c == kLF || c == kLineBreak;
}

// The largest number of cells of a line; marks count one cell.
int CountCells(const std::u16string& text)
{
    int widest = 0, line = 0;
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (IsBreak(c)) {
            if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF)
                ++i;
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        line += IsFullWidthChar(c) ? 2 : 1;
    }
    return std::max(widest, line);
}

enum class Part { None, Upper, Lower, Reduced, Super };

class TextWalk {
public:
    TextWalk(DeviceContext& dc, const CMxFont& font, std::u16string_view face, double s,
             uint32_t mask)
        : dc_(dc), font_(font), face_(face), s_(s), mask_(mask)
    {}

    // The base font; the first selection keeps the context's own font.
    bool SelectBase()
    {
        ratio_ = 1.0;
        return SelectSized(font_.m_dHeight, font_.m_dWidth);
    }
    bool SelectScaled(double r)
    {
        ratio_ = r;
        return SelectSized(font_.m_dHeight * r, font_.m_dWidth * r);
    }
    // The character spacing the renderer puts after a glyph of the
    // selected size.
    double Spacing() const { return font_.m_dXInc * ratio_; }
    void Restore()
    {
        if (original_)
            dc_.selectFont(*original_);
    }
    double Width(std::u16string_view glyph) const
    {
        double w = 0.0, h = 0.0;
        MeasureGlyphRun(dc_, s_, glyph, w, h);
        return w;
    }

private:
    double ratio_ = 1.0;
    bool SelectSized(double height, double width)
    {
        CMxFont sized = font_;
        sized.m_dHeight = height;
        sized.m_dWidth = width;
        const std::optional<LogFont> previous = SelectMeasureFont(dc_, s_, sized, face_, mask_);
        if (previous && !original_)
            original_ = previous;
        return previous.has_value();
    }

    DeviceContext& dc_;
    const CMxFont& font_;
    std::u16string_view face_;
    double s_;
    uint32_t mask_;
    std::optional<LogFont> original_;
};

} // namespace

LogFont& MeasureFontTemplate()
{
    static LogFont font = InitialMeasureFont();
    return font;
}

std::u16string DimFontFace(int32_t index)
{
    const std::vector<std::u16string>& names = FontNameList.names;
    const int32_t n = static_cast<int32_t>(names.size());
    if (index >= 0 && index < n)
        return names[static_cast<size_t>(index)];
    if (index > n && n >= 2)
        return names[1];
    return std::u16string(kDefaultFace);
}

std::optional<LogFont> SelectMeasureFont(DeviceContext& dc, double s, const CMxFont& font,
                                         std::u16string_view face, uint32_t mask)
{
    if (!(s > 0) || !std::isfinite(s))
        return std::nullopt;
    LogFont& t = MeasureFontTemplate();
    if (mask & kMeasureHeight) {
        const std::optional<int32_t> height = FontHeight(font.m_dHeight / s);
        if (!height)
            return std::nullopt;
        t.height = *height;
    }
    if (mask & kMeasureEscapement)
        t.escapement = Escapement(font.m_vTextDir);
    if (mask & kMeasureWeight)
        t.weight = (font.m_bFontFlags & 0x01) ? 700 : 400;
    if (mask & kMeasureItalic)
        t.italic = (font.m_bFontFlags & 0x02) ? 1 : 0;
    if (mask & kMeasureUnderline)
        t.underline = font.m_bUnderline ? 1 : 0;
    if (mask & kMeasureFace)
        t.setFaceName(face);
    t.width = 0;
    if (mask & kMeasureWidth) {
        const double w = std::trunc(font.m_dWidth / s + 0.5);
        t.width = w > 0 && w < kMaxFontUnits ? static_cast<int32_t>(w) / 2 : 0;
    }
    return dc.selectFont(t);
}

int MeasureGlyphRun(const DeviceContext& dc, double scale, std::u16string_view text, double& width,
                    double& height)
{
    if (text.empty())
        return 0;
    const DcSize size = dc.textExtent(text);
    const TextMetrics m = dc.textMetrics();
    width = (size.cx + (m.italic ? m.height / 3 : 0) + (m.weight > 400 ? 1 : 0)) * scale;
    height = size.cy * scale;
    return 1;
}

double MeasureDimText(int, const std::u16string& text, const CMxFont& font,
                      std::u16string_view face, uint32_t ratioWord, DimTextExtent& e,
                      int decimalSwitch, int charWidthSwitch, int arcOverText)
{
    e = DimTextExtent{};
    const double h = font.m_dHeight;
    // A zero height would make an endless measuring scale.
    if (text.empty() || text[0] == 0 || !(h > 0) || !std::isfinite(h))
        return 0.0;
    const double gap = font.m_dYInc;
    const double rD = (ratioWord & 0xFF) / 100.0;
    const double rS = ((ratioWord >> 8) & 0xFF) / 100.0;
    const double s = 0.05 * h;
    const uint32_t mask = charWidthSwitch ? 0x7B : 0x3B;

    std::unique_ptr<DeviceContext> dc = createScreenContext();
    TextWalk walk(*dc, font, face, s, mask);
    if (!walk.SelectBase())
        return 0.0;

    // The renderer spaces the glyphs by the character spacing of their
    // size, none after a decimal point or U+E080, and ends a line a
    // spacing short of its cursor: `pending` is the spacing owed to the
    // next glyph.
    double cursor = 0, widest = 0, lineBase = 0, partBase = 0, stackStart = 0, upperEnd = 0;
    double pending = 0;
    bool upperRecorded = false, decimal = false;
    Part part = Part::None;

    // Raises the extra height above the first line, outside raised parts.
    auto raiseExtra = [&](double x) {
        if (partBase == 0 && x > e.extraAbove)
            e.extraAbove = x;
    };

    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (IsBreak(c)) {
            if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF)
                ++i;
            widest = std::max(widest, cursor);
            lineBase -= gap + h;
            partBase = lineBase;
            cursor = 0;
            pending = 0;
            part = Part::None;
            decimal = false;
            upperRecorded = false;
            walk.SelectBase();
            continue;
        }
        switch (c) {
        case kStackUpper:
            raiseExtra(std::max(0.0, (2 * h + gap) * rS - h));
            cursor += pending;
            pending = 0;
            stackStart = cursor;
            if (part == Part::Lower || part == Part::Super) {
                part = Part::Upper;
                partBase += h * rS;
            } else if (part != Part::Upper) {
                walk.SelectScaled(rS);
                part = Part::Upper;
                partBase += h * rS;
            }
            continue;
        case kStackLower:
            cursor += pending;
            pending = 0;
            stackStart = cursor;
            if (part == Part::Upper || part == Part::Super)
                partBase = lineBase;
            walk.SelectScaled(rS);
            part = Part::Lower;
            continue;
        case kStackSplit:
            upperEnd = cursor;
            upperRecorded = true;
            widest = std::max(widest, cursor);
            partBase = lineBase;
            cursor = stackStart;
            pending = 0;
            if (part == Part::Upper)
                part = Part::Lower;
            continue;
        case kSuperscript:
            raiseExtra(std::max(0.0, (h - h * rS) * 0.5 + h * rS - h));
            if (part == Part::Upper || part == Part::Lower) {
                partBase += h * rS;
                part = Part::Super;
            } else if (part != Part::Super) {
                walk.SelectScaled(rS);
                partBase += h * rS;
                part = Part::Super;
            }
            continue;
        case kMarkReducedStart:
            if (part == Part::None) {
                walk.SelectScaled(rD);
                part = Part::Reduced;
            }
            continue;
        case kMarkPartEnd:
        case kReducedEnd:
            if (c == kReducedEnd && part != Part::Reduced)
                continue;
            if (part != Part::None) {
                if (cursor > widest)
                    widest = cursor;
                else if (upperRecorded)
                    cursor = upperEnd;
                // A record left over would pull a later part back to it.
                upperRecorded = false;
                pending = font.m_dXInc;
            }
            walk.SelectBase();
            partBase = lineBase;
            part = Part::None;
            continue;
        case kOverline:
        case kBox:
            raiseExtra(gap * 0.5);
            e.overMarkHeight = h * 37 / 236 * (1 - rS);
            continue;
        case kMarkArcLength:
            if (arcOverText) {
                raiseExtra(gap * 0.5);
                e.overMarkHeight = h * 37 / 236 * (1 - rS);
                continue;
            }
            if (decimalSwitch && decimal) {
                if (part == Part::None)
                    walk.SelectBase();
                decimal = false;
            }
            cursor += pending + walk.Width(std::u16string_view(&kArcCell, 1));
            pending = walk.Spacing();
            continue;
        case kUnderline: e.underMarkGap = gap * 0.5; continue;
        case kMarkPlaceholder:
        case kMarkDecorationEnd: continue;
        default: break;
        }

        if (decimalSwitch) {
            if (IsFullWidthChar(c)) {
                if (decimal && part == Part::None)
                    walk.SelectBase();
                decimal = false;
            } else if (c == u'.') {
                walk.SelectScaled(part != Part::None ? rS : rD);
                decimal = true;
            } else if (decimal) {
                if (part != Part::None) {
                    decimal = false;
                } else if (c < u'0' || c > u'9') {
                    walk.SelectBase();
                    decimal = false;
                }
            }
        }
        cursor += pending + walk.Width(std::u16string_view(&text[i], 1));
        pending = c == u'.' || c == kNoSpacing ? 0.0 : walk.Spacing();
    }

    e.width = std::max({cursor, widest, 0.0});
    e.totalHeight = h - lineBase + e.extraAbove;
    walk.Restore();

    const int cells = CountCells(text);
    // A text of line breaks only has no cells to share the width among.
    if ((font.m_bFontFlags & 0x02) && cells > 0) {
        const double cell = e.width / cells;
        const int k = IsFullWidthChar(text[0]) ? 2 : 1;
        e.width = cell * k + (cell / 1.3) * (cells - k);
    }
    return cells;
}

double MeasureDimTextExtent(int length, const std::u16string& text, const CMxFont& font,
                            DimTextExtent& extent)
{
    const CMxFont copy = font;
    const std::u16string face = DimFontFace(copy.m_nFontIndex);
    return MeasureDimText(length, text, copy, face, Options().RatioWord, extent, 1,
                          Options().CharWidthOption,
                          (Options().DimSettingsFlags & 0x80000000u) ? 0 : 1);
}

void ComputeDimTextBox(tagDVT2D corners[4], tagDVT2D point, double height, tagDVT2D dir,
                       const DimTextExtent& e, int anchor, double t, int slantSwitch)
{
    const double T = e.totalHeight, W = e.width, V = e.overMarkHeight, G = e.underMarkGap;
    anchor = std::clamp(anchor, 1, 9);
    const int column = (anchor - 1) / 3; // 0 left, 1 centre, 2 right
    const int across = (anchor - 1) % 3; // 0 foot, 1 middle, 2 head
    double uStart = column == 0 ? 0.0 : (column == 1 ? -W / 2 : -W);
    const double d = across == 0 ? 0.0 : (across == 1 ? -T / 2 : -T);
    if (slantSwitch && t != 0) {
        if (column == 1)
            uStart += height / t * 0.5;
        else if (column == 2 && t >= 1e-6)
            uStart += height / std::fabs(t);
        else if (column == 0 && t <= 1e-6)
            uStart += height / t;
    }
    // The box spans G + T + V across wherever the anchor puts it.
    const double vFoot = G - d;
    const double vHead = -d - T - V;
    const double uEnd = uStart + W;
    const tagDVT2D n{-dir.y, dir.x};
    const double u[4] = {uStart, uEnd, uEnd, uStart};
    const double v[4] = {vFoot, vFoot, vHead, vHead};
    for (int i = 0; i < 4; ++i)
        corners[i] = {point.x + u[i] * dir.x + v[i] * n.x, point.y + u[i] * dir.y + v[i] * n.y};
}

void ComputeDimTextBoxUpright(tagDVT2D corners[4], tagDVT2D point, tagDVT2D dir,
                              const DimTextExtent& e, int anchor)
{
    ComputeDimTextBox(corners, point, 0.0, dir, e, anchor, 0.0, 0);
}

DBox MeasureDimTextBox(tagDVT2D point, int length, const std::u16string& text, const CMxFont& font,
                       DBox& box, tagDVT2D corners[4], int decimalSwitch)
{
    DimTextExtent e;
    const std::u16string face = DimFontFace(font.m_nFontIndex);
    MeasureDimText(length, text, font, face, Options().RatioWord, e, decimalSwitch,
                   Options().CharWidthOption, (Options().DimSettingsFlags & 0x80000000u) ? 0 : 1);
    ComputeDimTextBoxUpright(corners, point, font.m_vTextRot, e, font.m_nAnchor);
    CalcPointsBox(4, corners, box);
    return box;
}

std::optional<LogFont> CreateDimTextFont(const CKDrawContext& context, const CMxFont& font)
{
    if (!context.dc)
        return std::nullopt;
    const std::optional<int32_t> height = FontHeight(font.m_dHeight * context.scaleX);
    if (!height)
        return std::nullopt;
    LogFont f;
    f.height = *height;
    f.width = 0;
    if (Options().CharWidthOption) {
        const double w = std::trunc(font.m_dWidth * context.scaleX + 0.5);
        f.width = w > 0 && w < kMaxFontUnits ? static_cast<int32_t>(w) / 2 : 0;
    }
    f.escapement = Escapement(font.m_vTextDir);
    f.orientation = 0;
    f.weight = (font.m_bFontFlags & 0x01) ? 700 : 400;
    f.italic = (font.m_bFontFlags & 0x02) ? 1 : 0;
    f.underline = font.m_bUnderline ? 1 : 0;
    f.strikeOut = 0;
    f.charSet = 1;
    f.outPrecision = 7;
    f.setFaceName(DimFontFace(font.m_nFontIndex));
    return context.dc->selectFont(f);
}

int CKRVDim::IsTextStackedByLines() const
{
    int breaks = 0;
    for (size_t i = 0; i < m_strText.size(); ++i) {
        // A lone LF is not a break of its own here.
        if (m_strText[i] == kLineBreak || m_strText[i] == kCR)
            ++breaks;
    }
    if (!(m_dwTextFlags & 0x2) || breaks < 1)
        return 0;
    const uint32_t unitWord = Options().DimSettingsFlags;
    if (m_nDimStyle == 3 || m_nDimStyle == 4)
        return (unitWord & 0x40) ? 0 : 1;
    const int32_t type = GetType();
    if (type == kTypeDimLinear || type == kTypeDimAngular)
        return (unitWord & 0x30) ? 0 : 1;
    return 1;
}
