// The boxes of a group's draw-order places on a uniform grid, so that a
// view's frame visits only the places whose entity can touch its window
// instead of every entity of the drawing.
//
//   Places, Build   the places in draw order, their boxes taken once
//   Find    the places that may touch a window, in draw order
//
// A place is one id of a draw-order list with the array index it names;
// place numbers follow the lists 0 to 4, each from first to last, so
// sorting found numbers gives the drawing order. Each place sits in the
// cells its box, grown by the group's cull tolerance of 1e-6 on each side,
// covers; a window finds every place of the cells it covers, so what Find
// answers includes every place the group's cull test would let through
// and the caller applies that test to each. Places whose box changes
// without an edit of the group (dimensions, which rebuild their parts,
// and nested groups, whose extent is refreshed) or is not finite are
// found for every window, as are places that would fill too many cells.
//
// A place whose entity changed in place is moved without a build: its new
// box is stored and the place is found for every window from then on (its
// old cells still name it, which only adds a candidate the caller's test
// drops), up to a few thousandths of the places; beyond that the caller
// builds the index again.
//
// Cost: Build is linear in the places and cells (about one cell for each
// two places); Find reads the window's cells and sorts what it found, or,
// when that is more than a small part of the places, marks it in a bit
// per place and reads the bits in order. Move is linear in the places
// moved since the build.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/dvt2d.h"

class DrawPlaceIndex {
public:
    struct Place {
        DBox box;          // the entity's box when the index was built
        int32_t at = -1;   // array index of the entity
        uint32_t pos = 0;  // its position in the list
        uint8_t list = 0;  // draw-order list, 0 … 4
        bool live = false; // box asked afresh each frame
    };

    // The places, in draw order, filled by the caller before Build. Their
    // room, and that of the grid, is kept from one build to the next: a
    // million places fill some 60 MB, which fresh pages make slow to
    // write.
    std::vector<Place>& Places() { return places_; }
    void Build();
    // Numbers of the places that may touch the window, ascending. False,
    // with nothing found, for a window the grid cannot answer (inverted,
    // not finite or beyond ±1e30): the caller then visits every place.
    [[nodiscard]] bool Find(const DBox& window, std::vector<uint32_t>& out) const;
    // Place k's entity now has `box`. False, with nothing changed, when
    // too many places moved since the build: the caller builds again.
    [[nodiscard]] bool Move(uint32_t k, const DBox& box);

    const Place& operator[](uint32_t k) const { return places_[k]; }
    size_t size() const { return places_.size(); }

private:
    // Cell column (row) of a coordinate, clamped to the grid.
    int32_t Column(double x) const;
    int32_t Row(double y) const;

    std::vector<Place> places_;
    std::vector<uint32_t> always_; // found for every window, ascending
    size_t moved_ = 0;             // of them, places moved since the build
    double x0_ = 0, y0_ = 0;       // the grid's corner
    double perCellX_ = 0, perCellY_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<uint32_t> cellStart_; // columns × rows + 1 offsets
    std::vector<uint32_t> cellPlaces_;
    std::vector<uint8_t> kind_;          // scratch of Build
    std::vector<uint32_t> fill_;         // scratch of Build
    mutable std::vector<uint64_t> seen_; // scratch of Find: a bit per place
};
