#include "recognition/text_marks.h"

#include "recognition/centre_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// A mark's extent relative to its neighbour's band height, and how far
// from the neighbour it may lie.
constexpr double kLargestMark = 0.6;
constexpr double kFarthest = 0.6;
// The band a mark may lie in, beyond the neighbour's top and bottom.
constexpr double kAbove = 0.2;
constexpr double kBelow = 0.4;
// Overlapping the neighbour by more than this share of its own width, a
// mark is part of the neighbour.
constexpr double kPartOf = 0.3;
// Characters lower than this share of the middle height of those read in
// their orientation are no neighbours of a mark.
constexpr double kLineShare = 0.5;
// Elongation that makes a stroke tall or flat.
constexpr double kElongated = 1.8;

constexpr char kDegree[] = "\x81\x8b";    // code page 932
constexpr char kPlusMinus[] = "\x81\x7d"; // ±
constexpr char kLongVowel[] = "\x81\x5b"; // ー
constexpr char kTimes[] = "\x81\x7e";     // ×

bool isBar(const char* label)
{
    return std::strcmp(label, "-") == 0 || std::strcmp(label, "_") == 0 ||
           std::strcmp(label, kLongVowel) == 0;
}

struct Extent {
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    double width() const { return maxX - minX + 1; }
    double height() const { return maxY - minY + 1; }
    double middleY() const { return (minY + maxY) / 2; }
};

// The points' extent turned by -`degrees` about the origin, as the strings
// of that orientation see it.
Extent turnedExtent(const std::vector<TextPoint>& points, int32_t degrees)
{
    const float a = static_cast<float>(-degrees) / 360.0f * 6.283185307f;
    const float cs = std::cos(a), sn = std::sin(a);
    Extent e;
    for (const TextPoint& p : points) {
        const TextPoint t = RotatePointAbout(cs, sn, {0, 0}, p);
        e.minX = std::min(e.minX, t.x);
        e.maxX = std::max(e.maxX, t.x);
        e.minY = std::min(e.minY, t.y);
        e.maxY = std::max(e.maxY, t.y);
    }
    // Turned pixel positions are not whole; the extents are taken as such.
    return e;
}

// Whether the points enclose white: a flood of the white around them
// (4-connected, from outside their box) leaves some white unreached.
bool enclosesWhite(const std::vector<TextPoint>& points)
{
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const TextPoint& p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const auto w = static_cast<size_t>(maxX - minX) + 3, h = static_cast<size_t>(maxY - minY) + 3;
    std::vector<char> cell(w * h, 0); // 0 white, 1 black, 2 flooded
    for (const TextPoint& p : points)
        cell[static_cast<size_t>(p.y - minY + 1) * w + static_cast<size_t>(p.x - minX + 1)] = 1;
    std::vector<size_t> stack{0};
    cell[0] = 2;
    while (!stack.empty()) {
        const size_t at = stack.back();
        stack.pop_back();
        const size_t x = at % w, y = at / w;
        const size_t next[] = {x > 0 ? at - 1 : at, x + 1 < w ? at + 1 : at, y > 0 ? at - w : at,
                               y + 1 < h ? at + w : at};
        for (const size_t n : next)
            if (cell[n] == 0) {
                cell[n] = 2;
                stack.push_back(n);
            }
    }
    return std::find(cell.begin(), cell.end(), 0) != cell.end();
}

enum class Shape { None, Dot, UpperDot, Comma, Tick, Ring, Dash };

struct Mark {
    size_t component;
    size_t neighbour;
    Extent own;  // in the neighbour's orientation
    Extent band; // the neighbour's, likewise
    Shape shape = Shape::None;
    const char* label = nullptr; // code page 932
    bool folded = false;         // part of the mark that carries the pair
};

Shape shapeOf(const Mark& m, const std::vector<TextPoint>& points)
{
    const double h = m.band.height();
    const double middle = (m.own.middleY() - m.band.minY) / h; // 0 top, 1 bottom
    const double w = m.own.width(), t = m.own.height();
    if (enclosesWhite(points))
        return middle < 0.5 ? Shape::Ring : Shape::None;
    if (t >= kElongated * w) {
        if (m.own.maxY > m.band.maxY + 0.05 * h)
            return Shape::Comma;
        return middle < 0.4 ? Shape::Tick : Shape::None;
    }
    if (w >= kElongated * t)
        return middle > 0.2 && middle < 0.8 ? Shape::Dash : Shape::None;
    if (middle > 0.7)
        return Shape::Dot;
    return middle < 0.45 ? Shape::UpperDot : Shape::None;
}

bool overlapAcross(const Extent& a, const Extent& b)
{
    const double overlap = std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX) + 1;
    return overlap >= 0.5 * std::min(a.width(), b.width());
}

void setLabel(TextResult& r, const char* label)
{
    std::memset(r.label, 0, sizeof r.label);
    std::memcpy(r.label, label, std::min(std::strlen(label), sizeof r.label));
}

} // namespace

void TextPlaceMarks(const TextComponentList& components, std::vector<TextResult>& results,
                    std::span<const size_t> candidates)
{
    if (candidates.empty())
        return;
    // Kana and kanji lines have no such marks: their small components are
    // parts of characters.
    std::vector<size_t> read;
    for (size_t i = 0; i < results.size(); ++i)
        if (TextLatinLabel(results[i].label) && !components[i].points.empty())
            read.push_back(i);
    if (read.empty())
        return;

    // Extents in each orientation read, computed once.
    std::map<int32_t, std::vector<Extent>> turned;
    auto extentIn = [&](int32_t degrees, size_t component) -> const Extent& {
        std::vector<Extent>& extents = turned[degrees];
        if (extents.empty()) {
            extents.resize(components.size());
            for (size_t i = 0; i < components.size(); ++i)
                if (!components[i].points.empty())
                    extents[i] = turnedExtent(components[i].points, degrees);
        }
        return extents[component];
    };
    // A line is made of characters about as high as the middle one read in
    // its orientation; the marks read among them are no neighbours.
    std::map<int32_t, std::vector<double>> heights;
    for (const size_t q : read)
        heights[results[q].orientation].push_back(extentIn(results[q].orientation, q).height());
    std::map<int32_t, double> middleHeight;
    for (auto& [degrees, h] : heights) {
        std::nth_element(h.begin(), h.begin() + std::ptrdiff_t(h.size() / 2), h.end());
        middleHeight[degrees] = h[h.size() / 2];
    }
    std::vector<size_t> neighbours;
    for (const size_t q : read)
        if (extentIn(results[q].orientation, q).height() >=
            kLineShare * middleHeight[results[q].orientation])
            neighbours.push_back(q);

    // Each candidate's neighbours worth a look, in the order of
    // `neighbours`. They are looked for about the neighbour, whose size
    // bounds the reach, not the mark's: upright, a mark that fits its band
    // is at most 1.2 of the neighbour's larger side across, so its centre
    // lies within 2 + 0.5 + 0.6 of that side of the neighbour's (4 leaves
    // room for the turn's rounding).
    const TextCentreGrid grid(TextComponentBoxes(components));
    std::vector<char> isCandidate(components.size(), 0);
    for (const size_t k : candidates)
        isCandidate[k] = 1;
    std::vector<std::pair<size_t, size_t>> pairs; // candidate, neighbour
    std::vector<size_t> about;
    for (const size_t q : neighbours) {
        const Extent& e = extentIn(0, q);
        grid.near({(e.minX + e.maxX) / 2, (e.minY + e.maxY) / 2},
                  4 * std::max(e.width(), e.height()) + 2, about);
        for (const size_t k : about)
            if (isCandidate[k] && k != q)
                pairs.emplace_back(k, q);
    }
    std::vector<size_t> firstOf(components.size() + 1, 0), nearOf(pairs.size());
    for (const auto& [k, q] : pairs)
        ++firstOf[k + 1];
    for (size_t i = 0; i + 1 < firstOf.size(); ++i)
        firstOf[i + 1] += firstOf[i];
    {
        std::vector<size_t> next(firstOf.begin(), firstOf.end() - 1);
        for (const auto& [k, q] : pairs)
            nearOf[next[k]++] = q;
    }

    std::vector<Mark> marks;
    for (const size_t k : candidates) {
        if (components[k].points.empty())
            continue;
        bool found = false;
        Mark candidate{k, 0, {}, {}};
        double bestGap = HUGE_VAL;
        bool partOfOne = false;
        const Extent& at = extentIn(0, k);
        for (size_t n = firstOf[k]; n < firstOf[k + 1]; ++n) {
            const size_t q = nearOf[n];
            // Upright boxes farther apart than twice the neighbour's size
            // cannot meet the tests below in any orientation.
            const Extent& near = extentIn(0, q);
            const double reach = 2 * std::max(near.width(), near.height());
            if (q == k || at.minX > near.maxX + reach || near.minX > at.maxX + reach ||
                at.minY > near.maxY + reach || near.minY > at.maxY + reach)
                continue;
            const int32_t degrees = results[q].orientation;
            const Extent& band = extentIn(degrees, q);
            const Extent& own = extentIn(degrees, k);
            const double h = band.height();
            if (std::max(own.width(), own.height()) > kLargestMark * h)
                continue;
            if (own.minY < band.minY - kAbove * h || own.maxY > band.maxY + kBelow * h)
                continue;
            const double gap = std::max(own.minX - band.maxX, band.minX - own.maxX);
            if (gap > kFarthest * h)
                continue;
            if (-gap > kPartOf * own.width()) {
                partOfOne = true;
                break;
            }
            if (gap < bestGap) {
                bestGap = gap;
                candidate.neighbour = q;
                candidate.own = own;
                candidate.band = band;
                found = true;
            }
        }
        if (partOfOne || !found)
            continue;
        candidate.shape = shapeOf(candidate, components[k].points);
        if (candidate.shape != Shape::None)
            marks.push_back(candidate);
    }

    for (Mark& m : marks) {
        switch (m.shape) {
        case Shape::Dot: m.label = "."; break;
        case Shape::Comma: m.label = ","; break;
        case Shape::Tick: m.label = "'"; break;
        case Shape::Ring: m.label = kDegree; break;
        case Shape::Dash: m.label = "-"; break;
        case Shape::UpperDot:
        case Shape::None: break;
        }
    }
    // Pairs that make one character: an upper dot goes into the colon or
    // semicolon below it, a tick into the double quote right of it. Both
    // sit by characters of one line (their bands overlap), so that on a
    // page a full stop does not take the upper dot of a colon in a line
    // above or below it.
    auto sameLine = [&](const Mark& a, const Mark& b) {
        return results[a.neighbour].orientation == results[b.neighbour].orientation &&
               std::min(a.band.maxY, b.band.maxY) > std::max(a.band.minY, b.band.minY);
    };
    for (Mark& m : marks) {
        for (Mark& o : marks) {
            if (&o == &m || o.folded || m.folded || !sameLine(m, o))
                continue;
            if ((m.shape == Shape::Dot || m.shape == Shape::Comma) && o.shape == Shape::UpperDot &&
                overlapAcross(m.own, o.own)) {
                m.label = m.shape == Shape::Dot ? ":" : ";";
                o.folded = true;
                break;
            }
            if (m.shape == Shape::Tick && o.shape == Shape::Tick && o.own.maxX < m.own.minX &&
                m.own.minX - o.own.maxX <= 2 * std::max(m.own.width(), o.own.width()) &&
                std::min(m.own.maxY, o.own.maxY) > std::max(m.own.minY, o.own.minY)) {
                m.label = "\"";
                o.folded = true;
                break;
            }
        }
    }

    for (const Mark& m : marks) {
        TextResult& r = results[m.component];
        if (m.folded) {
            std::memset(r.label, 0, sizeof r.label);
            continue;
        }
        if (!m.label)
            continue;
        const TextResult& n = results[m.neighbour];
        setLabel(r, m.label);
        r.confidence = n.confidence;
        r.orientation = n.orientation;
        r.size = n.size;
        r.height = n.height;
        r.line = static_cast<int32_t>(m.neighbour);
    }

    // A plus-minus sign is a plus over a bar of its own, which the
    // classifier reads as a dash or a long vowel mark: a flat one lying
    // just under a plus read (across most of its width) makes it ±.
    // Labels change below only from + to ±, and bars leave this set.
    std::vector<size_t> pluses;
    for (const size_t q : read)
        if (std::strcmp(results[q].label, "+") == 0 ||
            std::strcmp(results[q].label, kPlusMinus) == 0 ||
            std::strcmp(results[q].label, kTimes) == 0)
            pluses.push_back(q);
    for (const size_t k : candidates) {
        TextResult& bar = results[k];
        if (!isBar(bar.label) || components[k].points.empty())
            continue;
        for (const size_t q : pluses) {
            TextResult& plus = results[q];
            // A plus is a × turned by an eighth, and may be read so.
            const bool eighth = std::strcmp(plus.label, kTimes) == 0 &&
                                ((plus.orientation - bar.orientation) % 90 + 90) % 90 == 45;
            if (q == k || (plus.orientation != bar.orientation && !eighth) ||
                (std::strcmp(plus.label, "+") != 0 && std::strcmp(plus.label, kPlusMinus) != 0 &&
                 !eighth))
                continue;
            const Extent& p = extentIn(bar.orientation, q);
            const Extent& b = extentIn(bar.orientation, k);
            const double overlap = std::min(p.maxX, b.maxX) - std::max(p.minX, b.minX) + 1;
            if (overlap < 0.6 * std::min(p.width(), b.width()) || b.height() > 0.3 * p.height() ||
                b.minY < p.maxY - 0.2 * p.height() || b.minY - p.maxY > 0.6 * p.height())
                continue;
            setLabel(plus, kPlusMinus);
            if (eighth) {
                plus.orientation = bar.orientation;
                plus.height = std::max(1, static_cast<int32_t>(p.maxY - p.minY));
            }
            std::memset(bar.label, 0, sizeof bar.label);
            break;
        }
    }
}
