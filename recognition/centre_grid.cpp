#include "recognition/centre_grid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kLast = 1023;

size_t clampTo(double v, size_t last)
{
    if (!(v > 0))
        return 0;
    return v >= double(last) ? last : static_cast<size_t>(v);
}

} // namespace

TextComponentBox TextComponentBoxOf(const std::vector<TextPoint>& points)
{
    TextComponentBox b{1e300, -1e300, 1e300, -1e300};
    for (const TextPoint& p : points) {
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

std::vector<TextComponentBox> TextComponentBoxes(const TextComponentList& components)
{
    std::vector<TextComponentBox> boxes(components.size(), TextComponentBox{0, -1, 0, -1});
    for (size_t i = 0; i < components.size(); ++i)
        if (!components[i].points.empty())
            boxes[i] = TextComponentBoxOf(components[i].points);
    return boxes;
}

TextCentreGrid::TextCentreGrid(const std::vector<TextComponentBox>& boxes)
{
    std::vector<double> sides;
    double lowX = HUGE_VAL, lowY = HUGE_VAL, highX = -HUGE_VAL, highY = -HUGE_VAL;
    for (const TextComponentBox& b : boxes) {
        if (b.maxX < b.minX)
            continue;
        sides.push_back(std::max(b.maxX - b.minX, b.maxY - b.minY));
        const TextPoint c = centreOf(b);
        lowX = std::min(lowX, c.x);
        lowY = std::min(lowY, c.y);
        highX = std::max(highX, c.x);
        highY = std::max(highY, c.y);
    }
    if (sides.empty())
        return;
    std::nth_element(sides.begin(), sides.begin() + std::ptrdiff_t(sides.size() / 2), sides.end());
    cell_ = std::max({1.0, sides[sides.size() / 2], (highX - lowX) / 1023, (highY - lowY) / 1023});
    lowX_ = lowX;
    lowY_ = lowY;
    columns_ = columnOf(highX) + 1;
    rows_ = rowOf(highY) + 1;
    starts_.assign(columns_ * rows_ + 1, 0);
    for (const TextComponentBox& b : boxes)
        if (b.maxX >= b.minX)
            ++starts_[cellOf(centreOf(b)) + 1];
    for (size_t c = 0; c + 1 < starts_.size(); ++c)
        starts_[c + 1] += starts_[c];
    filed_.resize(starts_.back());
    std::vector<size_t> next(starts_.begin(), starts_.end() - 1);
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].maxX >= boxes[i].minX)
            filed_[next[cellOf(centreOf(boxes[i]))]++] = i;
}

void TextCentreGrid::near(TextPoint c, double reach, std::vector<size_t>& out) const
{
    out.clear();
    if (filed_.empty())
        return;
    const size_t left = columnOf(c.x - reach), right = columnOf(c.x + reach);
    const size_t top = rowOf(c.y - reach), bottom = rowOf(c.y + reach);
    for (size_t row = top; row <= bottom; ++row)
        for (size_t column = left; column <= right; ++column) {
            const size_t cell = row * columns_ + column;
            out.insert(out.end(), filed_.begin() + std::ptrdiff_t(starts_[cell]),
                       filed_.begin() + std::ptrdiff_t(starts_[cell + 1]));
        }
    std::sort(out.begin(), out.end());
}

size_t TextCentreGrid::columnOf(double x) const
{
    return clampTo(std::floor((x - lowX_) / cell_), columns_ ? columns_ - 1 : kLast);
}

size_t TextCentreGrid::rowOf(double y) const
{
    return clampTo(std::floor((y - lowY_) / cell_), rows_ ? rows_ - 1 : kLast);
}
