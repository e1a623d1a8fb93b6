// The drag-preview state of the move, copy, resize and tracker operations.
// It travels in the draw context (CKDrawContext::GhostDrawState): an
// operation fills it and sets `active` in the context of its feedback
// drawing; entity drawing in that context then maps each point P to
// O + rotate(s × (P − B)), and the group refreshes all extents and draws
// without culling. Other contexts drawing at the same time are untouched.
#pragma once

#include <cstdint>

#include "geometry/dvt2d.h"

struct GhostDrawStateRecord {
    uint8_t active = 0;
    tagDVT2D base;       // B, mm
    tagDVT2D target;     // O, mm
    double scale = 1.0;  // s; ignored below 1e-12
    double scaleY = 1.0; // not read by entity drawing
    double angle = 0.0;  // radians
    int32_t rop2 = 10;   // R2_NOTXORPEN
    int32_t baseDevice[2] = {};
    int32_t targetDevice[2] = {};
};
