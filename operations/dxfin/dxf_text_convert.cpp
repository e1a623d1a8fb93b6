// DXF TEXT and MTEXT records into text entities; see dxf_text_convert.h.
#include "operations/dxfin/dxf_text_convert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/font_table.h"
#include "entities/text.h"
#include "exchange/dxf/dxf_mtext_codes.h"
#include "operations/dxfin/dxf_entity_convert.h"
#include "operations/dxfin/font_name_list.h"
#include "platform/math_constants.h"

namespace {

constexpr double kDegree = kPi / 180;
constexpr double kMaxFontMm = 10000;
constexpr double kWidthAdjust = 1.3;
constexpr int32_t kProportionPixels = 100;
const std::u16string kFallbackFace = u"ＭＳ ゴシック";

bool EndsWithTrueTypeExtension(const std::u16string& name)
{
    if (name.size() < 4)
        return false;
    std::u16string tail = name.substr(name.size() - 4);
    for (char16_t& c : tail)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return tail == u".ttf" || tail == u".ttc";
}

// A text entity on the active layer, then on the record's layer, at the
// mapped insertion point along the direction of `rotation` degrees.
std::unique_ptr<CKRVText> NewText(const tagDXFENTITY& record, const tagDXFPOINT3& insertion,
                                  double rotation, DxfConversion& conversion)
{
    std::unique_ptr<CKRVText> text(new (std::nothrow) CKRVText);
    if (!text)
        return nullptr;
    const DxfLayerTarget& target = conversion.target;
    text->layer = target.activeLayer;
    text->pen = target.PenOf(target.activeLayer);
    if (!ApplyDxfLayer(*text, record.layer, conversion))
        return nullptr;
    const double a = rotation * kDegree + conversion.map.Radians();
    text->insert = conversion.map.Point(insertion);
    text->dir = {std::cos(a), -std::sin(a)};
    return text;
}

int32_t FontIndexOf(const std::u16string& face, double heightMm, double pixelsPerMm, bool bold,
                    bool italic)
{
    LogFont font = DefaultTextFont();
    font.setFaceName(face);
    font.charSet = 1;
    font.height = DxfFontHeightPixels(heightMm, pixelsPerMm);
    if (bold)
        font.weight = 700;
    if (italic)
        font.italic = 1;
    return FindOrAddFont(font);
}

} // namespace

LogFont DefaultTextFont()
{
    LogFont font;
    font.height = 10;
    font.weight = 400;
    font.charSet = 1;
    font.quality = 1;
    font.pitchAndFamily = 1;
    font.setFaceName(kFallbackFace);
    return font;
}

std::u16string DxfStyleFace(const DxfTables& tables, const std::u16string& styleName)
{
    const tagDXFSTYLE style = tables.Style(styleName).value_or(tagDXFSTYLE{});
    if (!style.trueTypeFace.empty())
        return FindFontFace(style.trueTypeFace).value_or(kFallbackFace);
    if (EndsWithTrueTypeExtension(style.fontFile))
        return style.fontFile.substr(0, style.fontFile.size() - 4);
    return kFallbackFace;
}

int32_t DxfFontHeightPixels(double heightMm, double pixelsPerMm)
{
    const double pixels = std::min(heightMm, kMaxFontMm) * pixelsPerMm + 0.5;
    if (!(pixels >= 1))
        return 0;
    if (pixels >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(pixels);
}

DxfTextMeasure::DxfTextMeasure(CFsView* view)
{
    if (!view)
        return;
    dc_ = view->Window().ClientDC();
    if (!dc_)
        return;
    view->OnPrepareDC(*dc_);
    CKDrawContext ctx;
    (void)view->BuildDrawContext(*dc_, ctx);
    pixelsPerMm_ = ctx.scaleX;
    if (!(pixelsPerMm_ > 0))
        dc_.reset();
}

DxfTextMeasure::~DxfTextMeasure() = default;

int DxfTextMeasure::Measure(const CKRVText& text, double heightMm, double& width, double& height)
{
    width = height = 0;
    if (!dc_ || !(heightMm > 0) || !std::isfinite(heightMm))
        return 0;
    const int32_t pixels = DxfFontHeightPixels(heightMm, pixelsPerMm_);
    DcSize size;
    const int lines = text.MeasureText(*dc_, pixels > 0 ? pixels : kProportionPixels, size);
    if (pixels == 0) {
        // Below a pixel: the text's proportions, taken at a size where
        // whole pixels do not distort them.
        if (size.cy > 0) {
            width = heightMm * size.cx / size.cy;
            height = heightMm;
        }
        return lines;
    }
    const double grow = heightMm / std::min(heightMm, kMaxFontMm);
    width = size.cx / pixelsPerMm_ * grow;
    height = size.cy / pixelsPerMm_ * grow;
    return lines;
}

std::unique_ptr<CKRVText> ConvertDxfText(const tagDXFTEXT& record, DxfConversion& conversion,
                                         DxfTextMeasure& measure)
{
    try {
        const int32_t h = record.horizontalAlignment, v = record.verticalAlignment;
        // "Aligned" and "fit" run from the insertion point to the alignment
        // point; every other alignment but left on the baseline hangs the
        // text on the alignment point.
        const bool between = h == 3 || h == 5;
        const bool hung = !between && (h != 0 || v != 0);
        double rotation = record.rotation;
        if (between) {
            const double dx = record.alignmentPoint.x - record.insertion.x;
            const double dy = record.alignmentPoint.y - record.insertion.y;
            if (dx != 0 || dy != 0)
                rotation = std::atan2(dy, dx) / kDegree;
        }
        std::unique_ptr<CKRVText> text =
            NewText(record, hung ? record.alignmentPoint : record.insertion, rotation, conversion);
        if (!text)
            return nullptr;
        double height = conversion.map.scale * record.height;
        if (conversion.textWidthAdjust)
            height *= record.widthFactor * kWidthAdjust;
        const std::u16string face =
            conversion.tables ? DxfStyleFace(*conversion.tables, record.styleName) : kFallbackFace;
        text->fontIndex = FontIndexOf(face, height, measure.PixelsPerMm(), false, false);
        text->height = height;
        // "%%c30" is "φ30" in every program that shows the file.
        text->text = DecodePercentCodes(record.text);
        double blockHeight = 0;
        (void)measure.Measure(*text, height, text->textWidth, blockHeight);
        if (hung) {
            // Back from the alignment point to the bottom left, along the
            // text's own axes (its up is the direction turned a quarter
            // left, y down on the sheet).
            const double along = (h == 1 || h == 4) ? text->textWidth / 2
                                 : h == 2           ? text->textWidth
                                                    : 0;
            const double up = (h == 4 || v == 2) ? height / 2 : v == 3 ? height : 0;
            const tagDVT2D d = text->dir;
            text->insert = text->insert - along * d - up * tagDVT2D{d.y, -d.x};
        }
        return text;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// The text with its paragraphs wrapped at `column` mm as MTEXT readers
// show them: each line takes words (runs between spaces) while it stays
// within the column, a word wider than the column standing alone; the
// space a line breaks at goes. `probe` measures with the text's font.
//
// A word added never makes a line narrower, so a line's last word is found
// by trying 1, 2, 4 … more words, then halving between the last count that
// fit and the first that did not: a line of k words costs about 2 log₂ k
// measurements, none longer than twice the line, where trying word after
// word measured the growing line k times.
std::u16string WrapAtColumn(const std::u16string& text, double column, double height,
                            CKRVText& probe, DxfTextMeasure& measure)
{
    constexpr size_t npos = std::u16string::npos;
    std::u16string out;
    out.reserve(text.size());
    std::vector<size_t> starts; // of the paragraph's words
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(u"\r\n", at);
        const std::u16string_view paragraph =
            std::u16string_view(text).substr(at, end == npos ? npos : end - at);
        starts.assign(1, 0);
        for (size_t space = paragraph.find(u' '); space != npos;
             space = paragraph.find(u' ', space + 1))
            starts.push_back(space + 1);
        const size_t words = starts.size();
        // Words first … last with the spaces between them.
        auto span = [&](size_t first, size_t last) {
            const size_t stop = last + 1 < words ? starts[last + 1] - 1 : paragraph.size();
            return paragraph.substr(starts[first], stop - starts[first]);
        };
        auto fits = [&](size_t first, size_t last) {
            probe.text.assign(span(first, last));
            double width = 0, h = 0;
            (void)measure.Measure(probe, height, width, h);
            return width <= column;
        };
        for (size_t first = 0; first < words;) {
            // `last` ends a line that fits (or holds one word); `over` one
            // that does not, or lies past the paragraph.
            size_t last = first, over = words;
            for (size_t step = 1; first + step < words; step *= 2) {
                if (!fits(first, first + step)) {
                    over = first + step;
                    break;
                }
                last = first + step;
            }
            while (over - last > 1) {
                const size_t middle = last + (over - last) / 2;
                (fits(first, middle) ? last : over) = middle;
            }
            out += span(first, last);
            first = last + 1;
            if (first < words)
                out += u"\r\n";
        }
        if (end == npos)
            break;
        out += u"\r\n";
        at = end + 2;
    }
    return out;
}

} // namespace

std::unique_ptr<CKRVText> ConvertDxfMtext(const tagDXFMTEXT& record, DxfConversion& conversion,
                                          DxfTextMeasure& measure)
{
    try {
        // A direction vector, when the record has one, stands for the rotation.
        const double rotation = (record.directionX != 0 || record.directionY != 0)
                                    ? std::atan2(record.directionY, record.directionX) / kDegree
                                    : record.rotation;
        std::unique_ptr<CKRVText> text = NewText(record, record.insertion, rotation, conversion);
        if (!text)
            return nullptr;
        const MtextConversion codes = ConvertMtextCodes(record.contents, 1.0);
        std::u16string face;
        if (codes.hasFont)
            face = FindFontFace(codes.fontName).value_or(codes.fontName);
        else
            face = conversion.tables ? DxfStyleFace(*conversion.tables, record.styleName)
                                     : kFallbackFace;
        const double t = conversion.map.scale * record.height;
        const double height = conversion.textWidthAdjust ? codes.widthFactor * t * kWidthAdjust : t;
        text->fontIndex = FontIndexOf(face, t, measure.PixelsPerMm(), codes.bold, codes.italic);
        text->height = height;
        text->text = codes.text;
        // A column width wraps the paragraphs into lines at it, on the sheet.
        const double column = conversion.map.scale * record.columnWidth;
        if (column > 0 && std::isfinite(column) && measure.PixelsPerMm() > 0) {
            CKRVText probe = *text;
            text->text = WrapAtColumn(codes.text, column, height, probe, measure);
        }
        double width = 0, measuredHeight = 0;
        const int lines = measure.Measure(*text, height, width, measuredHeight);
        text->textWidth = width;
        const double block = lines < 2 ? lines * measuredHeight : lines * t * kWidthAdjust;
        // From the attachment point to the bottom left of the block, in
        // sheet axes (y down).
        const int attachment = record.attachment;
        if (attachment >= 1 && attachment <= 6)
            text->insert.y += attachment <= 3 ? block : block / 2;
        switch (attachment) {
        case 2:
        case 5:
        case 8: text->insert.x -= width / 2; break;
        case 3:
        case 6:
        case 9: text->insert.x -= width; break;
        default: break;
        }
        return text;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
