// Components filed by where they lie, so that the characters about one are
// found among those of the cells near it instead of among all.
//
//   TextComponentBox    a component's box in page pixels (an empty one's
//                       maximum lies below its minimum)
//   TextComponentBoxes  every component's box, once
//   TextCentreGrid      the boxes' centres filed in square cells; `near`
//                       lists the components whose centre lies within a
//                       reach of a point along both axes, and maybe a few
//                       more, in index order
//
// Cost: filing is linear in the components; a look costs the cells it
// covers and the components filed in them.
#pragma once

#include "recognition/text_component.h"

#include <cstddef>
#include <vector>

struct TextComponentBox {
    double minX, maxX, minY, maxY;
};

TextComponentBox TextComponentBoxOf(const std::vector<TextPoint>& points);
std::vector<TextComponentBox> TextComponentBoxes(const TextComponentList& components);

// Cells are as wide as the middle box's larger side (at least 1 pixel, and
// the grid at most 1024 cells a side). Throws std::bad_alloc.
class TextCentreGrid {
public:
    explicit TextCentreGrid(const std::vector<TextComponentBox>& boxes);
    static TextPoint centreOf(const TextComponentBox& b)
    {
        return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
    }
    void near(TextPoint c, double reach, std::vector<size_t>& out) const;

private:
    size_t columnOf(double x) const;
    size_t rowOf(double y) const;
    size_t cellOf(TextPoint c) const { return rowOf(c.y) * columns_ + columnOf(c.x); }
    double cell_ = 1, lowX_ = 0, lowY_ = 0;
    size_t columns_ = 0, rows_ = 0;
    std::vector<size_t> starts_, filed_;
};
