// Touching characters: a component that is several characters run together
// is cut where a sequence of reference patterns fits its column profile
// best.
//
//   TextTouchInit         reads the costs and the reference patterns
//   TouchParseConfig      switch cost and stretch weight of a file's text
//   TouchParseReferences  the reference patterns of a file's text
//   TouchMakeProfile      column profile of a grid
//   TouchFindCuts         profile, alignment and backtrack: the cut columns
//   TextSplitTouching     replaces touching components by their pieces
//
// A profile samples n = round(16·columns / rows + 2) columns (at most 100)
// and describes each by six values: its lower and upper edge and density
// relative to the whole grid's depth, the slope classes of both edges and
// the gap in the middle of the column. The alignment is a dynamic
// programme over the component's steps against every reference's steps:
// staying on a reference costs the step distance (stretched steps the
// stretch weight times it), moving to the first step of any reference the
// switch cost more. Each switch is a cut.
//
// The reference file is outside input: at most 50 patterns are kept, rows
// past the grid's 70 and columns past its 200 are ignored, and a pattern
// without a black pixel is not kept. A cut list's last piece runs to the
// component's right edge, so no pixel is lost when the last cut falls short
// of it. Single-threaded; all state is module state.
#pragma once

#include "recognition/text_component.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kTouchColumns = 200;
constexpr int kTouchRows = 70;
constexpr int kTouchMaxSteps = 100;
constexpr int kTouchMaxReferences = 50;
constexpr int kTouchNameMax = 15;
constexpr int kTouchMaxCuts = 97;

// TextTouchInit results.
constexpr int32_t TOUCH_INIT_OK = 0;
constexpr int32_t TOUCH_INIT_NOTHING = 1;
constexpr int32_t TOUCH_INIT_NO_MEMORY = 2;

struct TouchGrid {
    uint8_t cells[kTouchRows][kTouchColumns]; // [row][column], 1 black
    int32_t columns;
    int32_t rows;
    std::string name;
};

struct TouchStep {
    double lower, upper, density, lowerSlope, upperSlope, midGap;
};

struct TouchProfile {
    int32_t steps = 0;
    double stepWidth = 0;
    std::string name;
    TouchStep step[kTouchMaxSteps];
};

struct TouchCosts {
    double switchCost = 0.4;
    double stretchWeight = 1.4;
};

int32_t TextTouchInit(const char* cfgFileName, const char* refFileName);
// False unless both numbers were read; `costs` is then unchanged.
bool TouchParseConfig(std::string_view text, TouchCosts& costs);
std::vector<TouchProfile> TouchParseReferences(std::string_view text);

void TouchMakeProfile(const TouchGrid& grid, TouchProfile& profile);
// Cut columns from 0 to the last, against the loaded references (or
// `references` when given).
std::vector<int32_t> TouchFindCuts(const TouchGrid& grid,
                                   const std::vector<TouchProfile>* references = nullptr);

// 1 done; 0 when memory ran out (rast error 19).
int32_t TextSplitTouching(TextComponentList& components, int32_t maxCharSize, int32_t minCharSize);

int32_t TouchReferenceCount();
const TouchCosts& TouchCurrentCosts();
void TouchReleaseAll();
