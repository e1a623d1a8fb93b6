// The lines of a drawing as their ends, sorted: a model that compares two
// states of the drawing whatever order its entities stand in.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "document/fs_doc.h"
#include "entities/line.h"

using LineEnds = std::array<double, 4>; // start x, y, end x, y

inline std::vector<LineEnds> LinesOf(const CFsDoc& doc)
{
    std::vector<LineEnds> lines;
    const CKRsVtGrp& root = *doc.RootGroup();
    for (int32_t i = 0; i < root.Count(); ++i)
        if (const auto* line = dynamic_cast<const CKRVLine*>(root.At(i)))
            lines.push_back({line->start.x, line->start.y, line->end.x, line->end.y});
    std::sort(lines.begin(), lines.end());
    return lines;
}
