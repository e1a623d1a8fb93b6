// ISO tolerance classes for fitted sizes: the size steps, the class names
// and the limit deviations a dimension's tolerance and fit texts are made
// from, and the lookups that recognise a typed tolerance as a class.
//
//   FitSizeSteps, FitClassName, FitDeviations
//   FindSizeRange
//   FindFitByDeviations, FindFitByDeviationsB
//   FindFitByName, FindFitByNameB
//
// Two tables: A covers sizes 0 to 500 mm in 25 ranges, B 0 to 3150 mm in
// 41 (A's ranges followed by 16 more). Row 0 holds hole classes ("H7"),
// row 1 shaft classes ("g6"); a class is its position in its row. A range i
// is [step i, step i + 1] with both ends included, so a size on a step
// belongs to the range below it (30 mm is in 24-30).
//
// Deviations are (upper, lower) in micrometres, the ISO limit deviations
// of the class for the range (H7 at 18-24 mm: +21, 0). A class without
// deviations for a range (S7 above 250 mm in table A), an unnamed slot and
// any index outside the table give 0, 0, which callers read as "no
// tolerance".
//
// How the deviations are made is in fit_tables.cpp.
#pragma once

#include <string_view>

enum class FitTable { A = 0, B = 1 };

constexpr int FIT_ROW_HOLE = 0;
constexpr int FIT_ROW_SHAFT = 1;

// Size ranges, and class slots per row with deviations (the name rows have
// one more slot, A's 35 and B's 42, the last always unnamed).
constexpr int FIT_A_RANGES = 25;
constexpr int FIT_B_RANGES = 41;
constexpr int FIT_A_CLASSES = 34;
constexpr int FIT_B_CLASSES = 41;
constexpr int FIT_A_NAME_SLOTS = 35;
constexpr int FIT_B_NAME_SLOTS = 42;

struct FitDeviation {
    double upper = 0; // micrometres
    double lower = 0;
};

// The table's steps in millimetres, ended by -1 (A: 26 steps, B: 42).
const double* FitSizeSteps(FitTable table);

// The class name at a slot; empty for an unnamed slot or one outside the
// row.
std::u16string_view FitClassName(FitTable table, int row, int cls);

// The limit deviations of a class for a size range; 0, 0 when the class
// has none there or an index is outside the table.
FitDeviation FitDeviations(FitTable table, int row, int cls, int range);

// The first range i with step i <= size <= step i + 1; -1 when the size
// lies outside the table (or is not a number).
int FindSizeRange(double size, FitTable table);

// The first class (hole row first, then shafts, each from index 0) whose
// deviations for the range are not 0, 0 and equal (upper, lower) within
// 1e-6, taken either as micrometres or as millimetres. Table A; the B form
// searches table B.
bool FindFitByDeviations(int& row, int& cls, int range, double upper, double lower);
bool FindFitByDeviationsB(int& row, int& cls, int range, double upper, double lower);

// Whether the named class has the deviations (upper, lower) for the range,
// taken either as micrometres or as millimetres, as the deviation search
// takes them. Table A; the B form checks table B.
bool FindFitByName(std::u16string_view name, int range, double upper, double lower);
bool FindFitByNameB(std::u16string_view name, int range, double upper, double lower);
