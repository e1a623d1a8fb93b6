// Builds the recognizer's first training file from the faces drawings are
// lettered in.
//
//   make_default_icr <output.icr>
//
// Every character of the drawing character set (digits, Latin letters,
// the symbols of dimensions and title blocks, kana and the kanji of title
// blocks) is drawn alone through the program's text drawing (the Qt raster
// context, whose Japanese faces are the installed IPA fonts) in the gothic
// and the mincho face at a few sizes, traced as the recognizer traces a
// selection, and its largest component is learned through the training
// path the program uses: an empty file opened, training switched on, the
// glyph added as a confirmed pattern, the file saved. The digits, letters
// and symbols are learned besides in the Latin faces of CAD lettering
// this platform has (DejaVu Sans and Sans Mono, Liberation Sans and
// Serif); a face that is not installed is left out with a warning, since
// the font system would draw another one under its name.
//
// Every pattern is drawn at one of the program's search orientations and
// stored with it, so that it is matched only there, cell for cell. A
// pattern of orient 0 would be matched in every orientation through the
// classifier's cell tables, which for an eighth of a turn keep the upright
// box's scale: a turned character then matches its own pattern worse than
// some upright look-alike. Upright patterns carry 360, which the
// classifier matches in the 0 degree search only.
//
// Matching keeps the earlier of equal scores, and a file's newest pattern
// comes first. The glyphs are therefore learned in reverse: the mincho
// face before the gothic, kanji before kana, symbols, letters and digits,
// so that in matching a digit or Latin letter wins a tie with the kana or
// kanji of its shape, and the gothic face, the drawings' own, comes first,
// the Latin faces after it.
//
// Only a character's largest component is learned, and only when it is
// most of the character (most of its pixels, most of its width and height):
// a fragment of a kanji learned under the kanji's label would take over
// every digit or kana of that shape.
//
// The output is the same byte for byte on every run: the characters are
// learned in a fixed order, which a save keeps, and the header's filler
// words, which the reader ignores, are written as zeros.
//
// Left out on purpose: the small kana and the voiced kana (their largest
// component is the plain kana's: a second label for one shape), the middle
// dot (the full stop's shape), the kanji 一 and 二 (the long vowel mark's
// and katakana ニ's), and the degree sign: normalised to a glyph it is an
// O, and learned in several faces it takes over that letter; the
// recognizer reads it by its place on the line.
#include "platform/font.h"
#include "platform/qt_font.h"
#include "platform/qt_raster_dc.h"
#include "platform/text.h"
#include "raster/picture/tpicture.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;

struct Face {
    const char16_t* name;
    bool latinOnly;    // the digits, letters and symbols only
    bool betweenSizes; // the digits, letters and symbols also at kBetweenSizes
};
// In order of preference.
const Face kFaces[] = {
    {u"ＭＳ ゴシック", false, false},   {u"DejaVu Sans", true, false},
    {u"Liberation Sans", true, false},  {u"DejaVu Sans Mono", true, false},
    {u"Liberation Serif", true, false}, {u"ＭＳ 明朝", false, true},
};
// Character heights in pixels. Glyphs are normalised, so sizes matter
// through the stroke weight and the pen that thickens small characters.
const int32_t kSizes[] = {14, 20, 28, 40};
// The digits, letters and symbols also at the ems of drawing lettering
// scanned at 300 and 400 dpi (2.5 to 5 mm capitals are 41 to 111 pixel
// ems): faces change there, the IPA faces most (their small sizes are
// drawn from bitmaps of their own, with other proportions and weights).
// Upright only: turned, the digits that read alike upside down (0, 6, 8,
// 9) would win a turned reading of a whole dimension as often as not.
const int32_t kAllSizes[] = {14, 20, 28, 40, 56, 80, 112};
// IPA Mincho's thin strokes change most between those ems: at 3 mm and
// 400 dpi (66 pixels) its B read as 8. Its capitals and digits are also
// learned halfway between them in ratio, but for O and 0, one shape in it
// that the line settles (learned there, its O took over zeros of 3.5 mm
// capitals); learned in the other faces, or with the small letters (its i
// took over Mincho's ones), they made other letters read worse.
const int32_t kBetweenSizes[] = {67};
const int16_t kOrientations[] = {0, 45, 90, 135, 180, 225, 270, 315};
// A largest component holding less of the character's pixels, or spanning
// less of its width or height, is not learned.
constexpr double kMinPixelShare = 0.6;
constexpr double kMinExtentShare = 0.7;

const char16_t kSymbols[] = u".,-+/():;=%#&*<>[]φ±×~'\"";
const char16_t kLeftOutKana[] = u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"
                                u"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽゔ"
                                u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ";
// The kanji of title blocks, parts lists and drawing notes.
const char16_t kKanji[] = u"図面名称番号尺度日付承認設計製検材質数量単位備考部品改訂会社年月"
                          u"株式有限工業作所建築構造電気機械配管設平立断詳細展開置外観側正背左右"
                          u"上下前後内分全体総組目記符項区変更版履歴理由容担当者確査閲照合成諾発"
                          u"行出受領客先顧事件案物表示注意仕様規格寸法公差許精粗処熱塗装色鍍金"
                          u"溶接加穴径深長幅高厚重個本枚台基箇積圧力温流速回転軸歯車板鋼鉄銅真鍮"
                          u"樹脂硬化焼入戻研削旋盤中心線点円弧角半直曲縮倍率第三投影用紙枠欄"
                          u"四五六七八九十百千万東西南北市町村県都府道館階室窓扉壁床天井柱"
                          u"梁屋根礎地水排給換空調照明器具型波相負荷保護継手弁栓測試験証完了予定"
                          u"実施期納様宛送写原複禁止秘取扱文見積請求書類簿氏属課係主任門署代理印";

std::u16string latinCharacters()
{
    std::u16string s = u"0123456789";
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        s += c;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        s += c;
    return s + kSymbols;
}

// The characters in learning order, each once.
std::u16string drawingCharacters()
{
    std::u16string s = latinCharacters();
    const std::u16string leftOut = kLeftOutKana;
    for (char16_t c = u'ぁ'; c <= u'ゖ'; ++c)
        if (leftOut.find(c) == std::u16string::npos)
            s += c;
    for (char16_t c = u'ァ'; c <= u'ヶ'; ++c)
        if (leftOut.find(c) == std::u16string::npos)
            s += c;
    s += u"ー";
    s += kKanji;
    std::u16string once;
    for (char16_t c : s)
        if (once.find(c) == std::u16string::npos)
            once += c;
    return once;
}

struct PictureFree {
    void operator()(TPicture* p) const { FreeTPicture(p); }
};
using Picture = std::unique_ptr<TPicture, PictureFree>;

// `c` drawn alone at `pixels` and `angle` degrees (counter-clockwise), its
// reference point in the middle of a surface the turned glyph fits in.
Picture drawCharacter(char16_t c, const char16_t* face, int32_t pixels, int32_t angle)
{
    const int32_t side = 4 * pixels;
    QtRasterDC dc(side, side);
    LogFont font;
    font.height = -pixels;
    font.escapement = angle * 10;
    font.orientation = angle * 10;
    font.setFaceName(face);
    dc.selectFont(font);
    dc.textOut(side / 2, side / 2, std::u16string(1, c));

    Picture picture(AllocTPicture(uint32_t(side), uint32_t(side)));
    if (!picture)
        return picture;
    for (uint32_t tr = 0; tr < picture->tileRows; ++tr)
        for (uint32_t tc = 0; tc < picture->tileColumns; ++tc) {
            uint32_t words[32] = {};
            bool any = false;
            for (uint32_t k = 0; k < 32; ++k)
                for (uint32_t b = 0; b < 32; ++b) {
                    const auto x = int32_t(tc * 32 + b), y = int32_t(tr * 32 + k);
                    if (x < side && y < side && dc.pixel(x, y) == rgb(0, 0, 0)) {
                        words[k] |= 1u << (8 * (b / 8) + 7 - b % 8);
                        any = true;
                    }
                }
            if (!any)
                continue;
            uint32_t* tile = AllocTPictureTile(picture.get(), 0);
            if (!tile)
                return nullptr;
            std::copy(words, words + 32, tile);
            picture->rowTable[tr][tc] = TileEntryFromPointer(tile);
        }
    return picture;
}

struct Extent {
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    void add(const TextComponent& c)
    {
        for (const TextPoint& p : c.points) {
            minX = std::min(minX, int32_t(p.x));
            maxX = std::max(maxX, int32_t(p.x));
            minY = std::min(minY, int32_t(p.y));
            maxY = std::max(maxY, int32_t(p.y));
        }
    }
    int32_t width() const { return maxX - minX + 1; }
    int32_t height() const { return maxY - minY + 1; }
};

enum class Drawn { Whole, Fragmented, Nothing };

// The glyph of `c` drawn so: its largest component, when that is most of `c`.
Drawn glyphOf(char16_t c, const char16_t* face, int32_t pixels, int32_t angle,
              std::unique_ptr<IcrPattern>& glyph)
{
    const Picture picture = drawCharacter(c, face, pixels, angle);
    TextComponentList components;
    if (!picture || TextTraceComponents(picture.get(), components) != 1 || components.empty())
        return Drawn::Nothing;
    size_t total = 0;
    Extent whole;
    for (const TextComponent& part : components) {
        total += part.points.size();
        whole.add(part);
    }
    const auto largest = std::max_element(components.begin(), components.end(),
                                          [](const TextComponent& a, const TextComponent& b) {
                                              return a.points.size() < b.points.size();
                                          });
    Extent own;
    own.add(*largest);
    if (double(largest->points.size()) < kMinPixelShare * double(total) ||
        double(own.width()) < kMinExtentShare * double(whole.width()) ||
        double(own.height()) < kMinExtentShare * double(whole.height()))
        return Drawn::Fragmented;
    glyph = std::make_unique<IcrPattern>();
    IcrGlyphBox box;
    if (IcrMakeGlyph(largest->points, 0, 1000, *glyph, box) != IcrGlyphStatus::Made)
        return Drawn::Nothing;
    return Drawn::Whole;
}

// The filler words of the header (bytes 12 to 19) as zeros.
bool zeroFiller(const fs::path& file)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const char zeros[8] = {};
    f.seekp(12);
    f.write(zeros, sizeof zeros);
    return bool(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_default_icr <output.icr>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const fs::path output = argv[1];
    const std::string name = output.string();

    if (TextICRInit(kOrientations, int32_t(std::size(kOrientations))) != 1) {
        std::fprintf(stderr, "make_default_icr: out of memory\n");
        return 1;
    }
    // The training path saves only over an existing file.
    std::ofstream(output, std::ios::binary | std::ios::trunc).flush();
    int32_t id = 0, count = 0, reason = 0;
    if (TextICROpen(1, name.c_str(), &id, &count, &reason) != 0) {
        std::fprintf(stderr, "make_default_icr: cannot open %s (%d)\n", name.c_str(), reason);
        return 1;
    }
    TextICRTrain(id, 1);

    const std::u16string all = drawingCharacters(), latin = latinCharacters();
    struct Learned {
        std::unique_ptr<IcrPattern> glyph;
        std::string label;
        int32_t pixels;
        int16_t orientation;
    };
    std::vector<Learned> patterns; // in order of preference
    int32_t fragmented = 0;
    for (const Face& face : kFaces) {
        const QString family = qtFaceName(face.name);
        const QFontInfo installed{QFont(family)};
        if (installed.family() != family) {
            std::fprintf(stderr, "make_default_icr: warning: %s is not installed, left out\n",
                         family.toUtf8().constData());
            continue;
        }
        for (const char16_t c : face.latinOnly ? latin : all) {
            std::string label;
            if (!utf16ToCp932(std::u16string_view(&c, 1), label)) {
                std::fprintf(stderr, "make_default_icr: U+%04X has no code page 932 form\n",
                             unsigned(c));
                return 1;
            }
            const bool latinCharacter = latin.find(c) != std::u16string::npos;
            const int16_t upright[] = {0};
            std::vector<int32_t> sizes(std::begin(kAllSizes), std::end(kAllSizes));
            if (face.betweenSizes)
                sizes.insert(sizes.end(), std::begin(kBetweenSizes), std::end(kBetweenSizes));
            const bool capitalOrDigit =
                c != u'O' && c != u'0' && ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'));
            for (const int32_t pixels : sizes) {
                const bool between = std::find(std::begin(kBetweenSizes), std::end(kBetweenSizes),
                                               pixels) != std::end(kBetweenSizes);
                if (between && !capitalOrDigit)
                    continue;
                const bool extra =
                    std::find(std::begin(kSizes), std::end(kSizes), pixels) == std::end(kSizes);
                if (extra && !latinCharacter)
                    continue;
                for (const int16_t angle : extra ? std::span<const int16_t>(upright)
                                                 : std::span<const int16_t>(kOrientations)) {
                    std::unique_ptr<IcrPattern> glyph;
                    const Drawn drawn = glyphOf(c, face.name, pixels, angle, glyph);
                    fragmented += drawn == Drawn::Fragmented;
                    if (drawn != Drawn::Whole)
                        continue;
                    patterns.push_back(
                        {std::move(glyph), label, pixels, int16_t(angle == 0 ? 360 : angle)});
                }
            }
        }
    }
    for (auto p = patterns.rbegin(); p != patterns.rend(); ++p)
        IcrAddPattern(std::move(p->glyph), p->label.c_str(), p->pixels, p->orientation);
    const auto learned = int32_t(patterns.size());

    const int32_t saved = TextICRSave(name.c_str(), id, &count);
    TextICRClose(&id);
    IcrReleaseAll();
    if (saved != 0 || count != learned || !zeroFiller(output)) {
        std::fprintf(stderr, "make_default_icr: cannot write %s\n", name.c_str());
        return 1;
    }
    std::printf("make_default_icr: %d patterns of %zu characters, %d drawings in pieces left out\n",
                learned, all.size(), fragmented);
    return 0;
}
