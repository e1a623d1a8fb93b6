#include "platform/qt_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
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

namespace {

// Strokes thinner than a pixel.
//
// Two-coloured glyphs set the pixels whose centres their outline covers,
// so a stroke thinner than a pixel that passes between centres (the
// underscore of a small face, a hairline) is lost. As a rasterizer's
// dropout control keeps it, along each column and then each row a run of
// pixels the outline touches, holding a sixteenth of a pixel of coverage
// or more (less is the smoothing's fringe) and no ink, with no ink around
// it either, gets its most covered pixel. The coverage is the same glyph
// drawn smoothed. Ink around the run leaves alone the fringe along a drawn
// stroke's edge and a stroke that the two renderings hint onto
// neighbouring rows; a glyph that kept part of a stroke keeps its look.
//
// Nearly every glyph loses nothing, and drawing each text a second time,
// smoothed, would cost as much again as its drawing. So the pixels a glyph
// needs are found once per face, pixel size, character and subpixel phase
// of its pen, and kept; a text that is not turned adds the kept pixels of
// its glyphs at their pens (the pens are the sums of the advances: texts
// are not kerned); a text turned by a right angle adds them turned with it.
// A text turned otherwise has its glyphs off the pixel grid, where a glyph
// alone is not drawn as in its text: it is drawn as before. Above
// kMaxThinEm pixels to the em, a face's strokes are wider than a pixel and
// nothing is looked for.
constexpr int kMaxThinEm = 64;

// A text drawn into a transparent mask, two-coloured or smoothed.
QImage drawGlyphs(QSize size, const QFont& font, bool smooth, const QTransform& transform,
                  QPointF origin, const QString& text)
{
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return mask;
    mask.fill(0);
    QFont face = font;
    if (smooth)
        face.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferMatch));
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setRenderHint(QPainter::TextAntialiasing, smooth);
        p.setFont(face);
        p.setPen(Qt::white);
        p.setTransform(transform);
        p.drawText(origin, text);
    }
    return mask;
}

// The pixels that keep the strokes the two-coloured `ink` lost; `cover`
// is the same drawn smoothed, of the same size.
std::vector<QPoint> lostStrokePixels(const QImage& ink, const QImage& cover)
{
    const int w = ink.width(), h = ink.height();
    std::vector<uint8_t> on(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(ink.constScanLine(y));
        for (int x = 0; x < w; ++x)
            on[size_t(y) * size_t(w) + size_t(x)] = qAlpha(row[x]) >= 128;
    }
    std::vector<QPoint> kept;
    for (const bool columns : {true, false}) {
        // Beside a run, only what was there before this pass counts: the
        // pixels a thin stroke gets in neighbouring lines do not hide it.
        const std::vector<uint8_t> before = on;
        const int lines = columns ? w : h, length = columns ? h : w;
        const auto at = [columns](int line, int i) {
            return columns ? QPoint(line, i) : QPoint(i, line);
        };
        const auto index = [&](int line, int i) {
            const QPoint p = at(line, i);
            return size_t(p.y()) * size_t(w) + size_t(p.x());
        };
        const auto alpha = [&](int line, int i) {
            const QPoint p = at(line, i);
            return qAlpha(reinterpret_cast<const uint32_t*>(cover.constScanLine(p.y()))[p.x()]);
        };
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < length;) {
                if (alpha(line, i) == 0) {
                    ++i;
                    continue;
                }
                const int first = i;
                int sum = 0, best = i, bestAlpha = 0;
                for (; i < length && alpha(line, i) > 0; ++i) {
                    sum += alpha(line, i);
                    if (alpha(line, i) > bestAlpha) {
                        bestAlpha = alpha(line, i);
                        best = i;
                    }
                }
                // The run and the pixels around it hold no ink: the edge
                // of a drawn stroke is not a lost one.
                bool inked = sum < 16;
                for (int j = std::max(0, first - 1); j <= std::min(length - 1, i) && !inked; ++j)
                    inked = on[index(line, j)] || (line > 0 && before[index(line - 1, j)]) ||
                            (line + 1 < lines && before[index(line + 1, j)]);
                if (inked)
                    continue;
                on[index(line, best)] = 1;
                kept.push_back(at(line, best));
            }
    }
    return kept;
}

// The glyphs of one face at one pixel size.
class ThinStrokeFace {
public:
    explicit ThinStrokeFace(const QFont& font) : font_(font), metrics_(font)
    {
        font_.setUnderline(false);
        font_.setStrikeOut(false);
    }

    struct Glyph {
        qreal advance = 0;
        // The kept pixels for each subpixel phase of the pen met (64ths),
        // from the pen's pixel on the baseline.
        std::vector<std::pair<int, std::vector<QPoint>>> phases;
    };

    Glyph& glyph(char32_t c)
    {
        auto [it, added] = glyphs_.try_emplace(c);
        if (added)
            it->second.advance = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
        return it->second;
    }

    const std::vector<QPoint>& kept(char32_t c, Glyph& g, int phase)
    {
        for (const auto& [p, pixels] : g.phases)
            if (p == phase)
                return pixels;
        // The glyph alone, its pen at the phase, with room for overhangs.
        const int ascent = metrics_.ascent() > 0 ? int(std::ceil(metrics_.ascent())) : 0;
        const int descent = metrics_.descent() > 0 ? int(std::ceil(metrics_.descent())) : 0;
        const int pad = ascent + descent + 1;
        const QSize size(int(std::ceil(g.advance)) + 2 * pad, ascent + descent + 2 * pad);
        const QPointF pen(pad + phase / 64.0, pad + ascent);
        const QString text = QString::fromUcs4(&c, 1);
        const QImage ink = drawGlyphs(size, font_, false, QTransform(), pen, text);
        const QImage cover = drawGlyphs(size, font_, true, QTransform(), pen, text);
        std::vector<QPoint> pixels;
        if (!ink.isNull() && !cover.isNull())
            pixels = lostStrokePixels(ink, cover);
        for (QPoint& p : pixels)
            p -= QPoint(pad, pad + ascent);
        g.phases.emplace_back(phase, std::move(pixels));
        return g.phases.back().second;
    }

private:
    QFont font_;
    QFontMetricsF metrics_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

// A face at a pixel size, as far as the shapes of its glyphs go.
struct ThinStrokeKey {
    QString family;
    int pixelSize = 0, weight = 0, stretch = 0, styleHint = 0;
    bool italic = false;
    bool operator==(const ThinStrokeKey&) const = default;
};

struct ThinStrokeKeyHash {
    size_t operator()(const ThinStrokeKey& k) const
    {
        size_t h = qHash(k.family);
        for (const int v : {k.pixelSize, k.weight, k.stretch, k.styleHint, int(k.italic)})
            h = h * 1000003u ^ size_t(v);
        return h;
    }
};

// The faces met, shared by every thread that draws texts. Zooming meets a
// new pixel size at every step: past kMaxFaces the faces start again. The
// faces go with the application, whose font database they use.
class ThinStrokeCache {
public:
    template <class F>
    void withFace(const QFont& font, F&& f)
    {
        ThinStrokeKey key{font.family(),  font.pixelSize(),      font.weight(),
                          font.stretch(), int(font.styleHint()), font.italic()};
        const std::lock_guard lock(mutex_);
        auto it = faces_.find(key);
        if (it == faces_.end()) {
            if (faces_.size() >= kMaxFaces)
                faces_.clear();
            if (!registered_) {
                qAddPostRoutine(&ThinStrokeCache::forget);
                registered_ = true;
            }
            it = faces_.try_emplace(std::move(key), font).first;
        }
        f(it->second);
    }

    static ThinStrokeCache& instance()
    {
        static ThinStrokeCache cache;
        return cache;
    }

private:
    static void forget()
    {
        ThinStrokeCache& cache = instance();
        const std::lock_guard lock(cache.mutex_);
        cache.faces_.clear();
        cache.registered_ = false;
    }

    static constexpr size_t kMaxFaces = 64;
    std::mutex mutex_;
    std::unordered_map<ThinStrokeKey, ThinStrokeFace, ThinStrokeKeyHash> faces_;
    bool registered_ = false; // forget() is to run when the application goes
};

// The code points of a text.
template <class F>
void forEachCodePoint(const QString& text, F&& f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        f(c);
    }
}

// Whether the transform only moves and turns by a right angle: the glyphs
// stay on the pixel grid.
bool rightAngle(const QTransform& t)
{
    const auto unit = [](qreal v) { return v == 0 || v == 1 || v == -1; };
    return t.type() <= QTransform::TxRotate && unit(t.m11()) && unit(t.m12()) && unit(t.m21()) &&
           unit(t.m22()) && std::abs(t.m11() * t.m22() - t.m12() * t.m21()) == 1;
}

void setInk(QImage& mask, int x, int y)
{
    if (x >= 0 && y >= 0 && x < mask.width() && y < mask.height())
        reinterpret_cast<uint32_t*>(mask.scanLine(y))[x] = 0xFFFFFFFFu;
}

} // namespace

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
    const QTransform toMask = transform * QTransform::fromTranslate(-area.x(), -area.y());
    QImage mask = drawGlyphs(area.size(), font, false, toMask, origin, text);
    if (mask.isNull())
        return;
    if (thin == ThinStrokes::Keep && font.pixelSize() <= kMaxThinEm && rightAngle(toMask))
        ThinStrokeCache::instance().withFace(font, [&](ThinStrokeFace& face) {
            // Each glyph's kept pixels at its pen, turned with the text:
            // `along` is the baseline's way on the mask, `down` the way
            // below it, each along one axis.
            const QPointF along(toMask.m11(), toMask.m12()), down(toMask.m21(), toMask.m22());
            const auto coordinate = [](QPointF p, QPointF way) {
                return p.x() * way.x() + p.y() * way.y();
            };
            // The mask's pixel on one axis for a pixel's index k along a
            // way: against the axis, [k, k + 1) along it is [-k - 1, -k).
            const auto index = [](int k, qreal way) { return way > 0 ? k : way < 0 ? -k - 1 : 0; };
            qreal pen = origin.x();
            forEachCodePoint(text, [&](char32_t c) {
                ThinStrokeFace::Glyph& g = face.glyph(c);
                const QPointF at = toMask.map(QPointF(pen, origin.y()));
                const auto pen64 = static_cast<int64_t>(std::llround(coordinate(at, along) * 64));
                const int first = static_cast<int>(pen64 >> 6);
                const int baseline = static_cast<int>(std::lround(coordinate(at, down)));
                for (const QPoint& p : face.kept(c, g, static_cast<int>(pen64 & 63))) {
                    const int t = first + p.x(), w = baseline + p.y();
                    setInk(mask, index(t, along.x()) + index(w, down.x()),
                           index(t, along.y()) + index(w, down.y()));
                }
                pen += g.advance;
            });
        });
    for (int y = 0; y < mask.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            if (qAlpha(row[x]) >= 128)
                pixel(area.x() + x, area.y() + y);
    }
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
