// A character candidate of the recognizer: the black pixels of one
// connected component of the selection, in the order the tracer recorded
// them reversed (the seed last), and the centre of their bounding box.
#pragma once

#include "recognition/icr_glyph.h"

#include <cstdint>
#include <vector>

struct TextComponent {
    int32_t centreX = 0;
    int32_t centreY = 0;
    std::vector<TextPoint> points;
};

using TextComponentList = std::vector<TextComponent>; // in tracing order
