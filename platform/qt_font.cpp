#include "platform/qt_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

QString toQString(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QString qtFaceName(std::u16string_view face)
{
    struct Alias {
        std::u16string_view from;
        const char* to;
    };
    static constexpr Alias aliases[] = {
        {u"ＭＳ ゴシック", "IPAGothic"},
        {u"MS Gothic", "IPAGothic"},
        {u"ＭＳ Ｐゴシック", "IPAPGothic"},
        {u"MS PGothic", "IPAPGothic"},
        {u"ＭＳ 明朝", "IPAMincho"},
        {u"MS Mincho", "IPAMincho"},
        {u"ＭＳ Ｐ明朝", "IPAPMincho"},
        {u"MS PMincho", "IPAPMincho"},
        {u"FixedSys", "Monospace"},
        {u"System", "Sans Serif"},
        {u"", "IPAGothic"},
    };
    for (const Alias& a : aliases)
        if (a.from == face)
            return QString::fromLatin1(a.to);
    return toQString(face);
}

bool qtFontsAvailable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QFont qtFont(const LogFont& f)
{
    QFont q(qtFaceName(f.face()));
    q.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    if ((f.pitchAndFamily & 3) == 1)
        q.setStyleHint(QFont::Monospace);
    q.setKerning(false);
    q.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
    q.setItalic(f.italic != 0);
    q.setUnderline(f.underline != 0);
    q.setStrikeOut(f.strikeOut != 0);

    int em = 16;
    if (f.height < 0)
        em = f.height == INT32_MIN ? INT32_MAX : -f.height;
    else if (f.height > 0) {
        // A cell height: scale through the face's cell at a reference size.
        q.setPixelSize(100);
        const QFontMetrics m(q);
        const int cell = std::max(1, m.ascent() + m.descent());
        em = static_cast<int>(std::lround(double(f.height) * 100.0 / cell));
    }
    q.setPixelSize(std::clamp(em, 1, 1 << 20));

    if (f.width > 0) {
        const QFontMetrics m(q);
        const int average = std::max(1, m.averageCharWidth());
        q.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * f.width / average)), 1, 4000));
    }
    return q;
}

TextMetrics QtFontMetrics::metrics(const LogFont& f) const
{
    if (!qtFontsAvailable())
        return modelFontMetrics().metrics(f);
    const QFont q = qtFont(f);
    const QFontMetrics m(q);
    TextMetrics t;
    t.ascent = m.ascent();
    t.descent = m.descent();
    t.height = t.ascent + t.descent;
    t.internalLeading = std::max(0, t.height - q.pixelSize());
    t.externalLeading = std::max(0, m.leading());
    t.aveCharWidth = m.averageCharWidth();
    t.maxCharWidth = m.maxWidth();
    t.weight = f.weight == 0 ? 400 : f.weight;
    t.italic = f.italic != 0;
    return t;
}

std::vector<int32_t> QtFontMetrics::charWidths(const LogFont& f, std::u16string_view text) const
{
    if (!qtFontsAvailable())
        return modelFontMetrics().charWidths(f, text);
    const QFontMetrics m(qtFont(f));
    std::vector<int32_t> widths;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t n = 1;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            n = 2;
        widths.push_back(m.horizontalAdvance(toQString(text.substr(i, n))));
        i += n - 1;
    }
    return widths;
}

int32_t QtFontMetrics::textWidth(const LogFont& f, std::u16string_view text) const
{
    if (!qtFontsAvailable())
        return modelFontMetrics().textWidth(f, text);
    return QFontMetrics(qtFont(f)).horizontalAdvance(toQString(text));
}

const QtFontMetrics& qtFontMetrics()
{
    static const QtFontMetrics metrics;
    return metrics;
}

std::vector<FontFamily> QtFontFamilies::families() const
{
    std::vector<FontFamily> out;
    if (!qtFontsAvailable())
        return out;
    // Qt lists fontconfig's generic names as families, though they name no
    // font of their own.
    static const QStringList generic = {QStringLiteral("Serif"), QStringLiteral("Sans Serif"),
                                        QStringLiteral("Monospace")};
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family) || generic.contains(family))
            continue;
        // A family that several foundries make comes as "Name [Foundry]"
        // once per foundry; the face name is the family's alone.
        QString face = family;
        if (const qsizetype open = face.lastIndexOf(QStringLiteral(" ["));
            open > 0 && face.endsWith(u']'))
            face.truncate(open);
        const std::u16string name = face.toStdU16String();
        const bool scalable = QFontDatabase::isScalable(family);
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const FontFamily& f) { return f.face == name; });
        if (same == out.end())
            out.push_back({name, scalable});
        else
            same->scalable = same->scalable || scalable;
    }
    return out;
}

QtTextPlacement::QtTextPlacement(const LogFont& lf, uint32_t align, DcPoint reference,
                                 std::u16string_view utf16)
    : font(qtFont(lf)), text(toQString(utf16))
{
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text);
    ascent = fm.ascent();
    descent = fm.descent();
    double ox = 0;
    if ((align & TextAlign::HorizontalMask) == TextAlign::Right)
        ox = -width;
    else if ((align & TextAlign::HorizontalMask) == TextAlign::Center)
        ox = -width / 2.0;
    double baseline = ascent; // top
    if ((align & TextAlign::VerticalMask) == TextAlign::Bottom)
        baseline = -descent;
    else if ((align & TextAlign::VerticalMask) == TextAlign::Baseline)
        baseline = 0;
    origin = QPointF(ox, baseline);
    cell = QRectF(ox, baseline - ascent, width, ascent + descent);
    transform.translate(reference.x, reference.y);
    transform.rotate(-lf.escapement / 10.0); // escapement turns counter-clockwise as seen
}

void QtTextPlacement::forEachPixel(const DcRect& clip,
                                   const std::function<void(int32_t, int32_t)>& pixel,
                                   ThinStrokes thin) const
{
    // A mask covering the cell with room for overhangs.
    const double pad = ascent + descent;
    const QRect area = transform.mapRect(cell.adjusted(-pad, -pad, pad, pad))
                           .toAlignedRect()
                           .intersected(QRect(clip.left, clip.top, clip.width(), clip.height()));
    if (area.isEmpty())
        return;
    const auto draw = [&](bool smooth) {
        QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (mask.isNull())
            return mask;
        mask.fill(0);
        QFont face = font;
        if (smooth)
            face.setStyleStrategy(
                QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferMatch));
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setRenderHint(QPainter::TextAntialiasing, smooth);
        p.setFont(face);
        p.setPen(Qt::white);
        p.setTransform(transform * QTransform::fromTranslate(-area.x(), -area.y()));
        p.drawText(origin, text);
        return mask;
    };
    const QImage mask = draw(false);
    if (mask.isNull())
        return;
    const int w = mask.width(), h = mask.height();
    std::vector<uint8_t> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * size_t(w) + size_t(x)] = qAlpha(row[x]) >= 128;
    }
    // Drawn without smoothing, a stroke thinner than a pixel that covers no
    // pixel's centre is lost (the underscore of a small face). As the
    // dropout control of a glyph rasterizer keeps such a stroke, a run of
    // covered pixels across it that holds no ink but a quarter of a pixel of
    // coverage or more gets its most covered pixel: the coverage is that
    // of the same text drawn smoothed.
    const QImage cover = thin == ThinStrokes::Keep ? draw(true) : QImage();
    if (!cover.isNull()) {
        const auto alpha = [&cover](int x, int y) {
            return qAlpha(reinterpret_cast<const uint32_t*>(cover.constScanLine(y))[x]);
        };
        const auto keepRuns = [&](int lines, int length, auto at) {
            for (int line = 0; line < lines; ++line) {
                int sum = 0, best = -1, bestAlpha = 0;
                bool inked = false;
                for (int i = 0; i <= length; ++i) {
                    const auto [x, y] = i < length ? at(line, i) : std::pair<int, int>{-1, -1};
                    const int a = i < length ? alpha(x, y) : 0;
                    if (a > 0) {
                        sum += a;
                        inked = inked || ink[size_t(y) * size_t(w) + size_t(x)];
                        if (a > bestAlpha) {
                            bestAlpha = a;
                            best = i;
                        }
                        continue;
                    }
                    if (best >= 0 && !inked && sum >= 64) {
                        const auto [bx, by] = at(line, best);
                        ink[size_t(by) * size_t(w) + size_t(bx)] = 1;
                    }
                    sum = 0;
                    best = -1;
                    bestAlpha = 0;
                    inked = false;
                }
            }
        };
        keepRuns(w, h, [](int x, int y) { return std::pair<int, int>{x, y}; });
        keepRuns(h, w, [](int y, int x) { return std::pair<int, int>{x, y}; });
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[size_t(y) * size_t(w) + size_t(x)])
                pixel(area.x() + x, area.y() + y);
}

const FontMetricsProvider& QtGlyphPainter::metrics() const
{
    return qtFontMetrics();
}

void QtGlyphPainter::paint(const LogFont& font, uint32_t align, DcPoint reference,
                           std::u16string_view text, const DcRect& clip,
                           const std::function<void(int32_t x, int32_t y)>& pixel) const
{
    if (qtFontsAvailable() && !clip.isEmpty())
        QtTextPlacement(font, align, reference, text).forEachPixel(clip, pixel);
}
