#include "platform/qt_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
                                   const std::function<void(int32_t, int32_t)>& pixel) const
{
    // A mask covering the cell with room for overhangs.
    const double pad = ascent + descent;
    const QRect area = transform.mapRect(cell.adjusted(-pad, -pad, pad, pad))
                           .toAlignedRect()
                           .intersected(QRect(clip.left, clip.top, clip.width(), clip.height()));
    if (area.isEmpty())
        return;
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return;
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(font);
        p.setPen(Qt::white);
        p.setTransform(transform * QTransform::fromTranslate(-area.x(), -area.y()));
        p.drawText(origin, text);
    }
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
