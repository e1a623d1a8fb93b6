// ISO tolerance classes for fitted sizes (see fit_tables.h).
//
// The limit deviations are built from ISO 286-1's rules rather than typed
// in: a table of several thousand numbers typed by hand hides its typing
// errors, while a rule plus its listed exceptions can be read and
// checked. They are built once, on first use, into two static tables
// (about 100 KB); the cost is a few thousand pow() calls.
//
// Method, in micrometres, D the geometric mean of a step's limits (1 and
// 3 mm for the first step):
//   - Standard tolerance ITn: n = 5..10 multiply the tolerance unit
//     (0.45 cbrt(D) + 0.001 D up to 500 mm, 0.004 D + 2.1 above) by 7, 10,
//     16, 25, 40, 64; IT11 is ten times IT6 (ISO's factor of ten every five
//     grades). Taken over the main steps (0-3, 3-6, 6-10, 10-18, ...).
//   - Fundamental deviation of each shaft letter by its formula (in
//     FundamentalDeviation), over the main steps for letters that are
//     constant across them and over the table's own steps for b, c, r, s,
//     t, u and x.
//   - Both rounded to the nearest multiple of a step that grows with the
//     value, in bands (RoundingBand tables): finer for k..x than for a..h
//     up to 500 mm, one set above.
//   - Shafts: a..h have es = -deviation, ei = es - IT; k..x have ei =
//     deviation, es = ei + IT; js is +-IT/2.
//   - Holes mirror shafts: A..H have EI = -es; K, M, N up to grade 8 and
//     P..X up to grade 7 have ES = -ei + delta, delta = ITn - IT(n-1)
//     (0 in the first step and not applied above 500 mm), other grades
//     ES = -ei (ISO sets ES = 0 for K and N above grade 8; the tables hold
//     none). JS is +-IT/2; M6 at 250-315 mm is ISO's one listed exception.
// The published tables grew out of older national practice and do not
// follow the formulas everywhere (mostly below 50 mm, for b and c, and for
// a few steps above 500 mm); there the published values win, listed as
// corrections. The rounding bands are the ones that leave the fewest.
//
// Which classes have deviations for which sizes is the tables' own choice
// (kCoverage*), not ISO's.
#include "entities/dimensions/fit_tables.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double kStepsA[FIT_A_RANGES + 2] = {0,   3,   6,   10,  14,  18,  24,  30,  40,
                                              50,  65,  80,  100, 120, 140, 160, 180, 200,
                                              225, 250, 280, 315, 355, 400, 450, 500, -1};
constexpr double kStepsB[FIT_B_RANGES + 2] = {
    0,   3,    6,    10,   14,   18,   24,   30,   40,   50,   65,   80,   100, 120, 140,
    160, 180,  200,  225,  250,  280,  315,  355,  400,  450,  500,  560,  630, 710, 800,
    900, 1000, 1120, 1250, 1400, 1600, 1800, 2000, 2240, 2500, 2800, 3150, -1};

using NameRow = std::array<std::u16string_view, FIT_B_NAME_SLOTS>;

// Unlisted slots stay empty.
constexpr NameRow kNamesA[2] = {
    {u"B10", u"C9", u"C10", u"D8", u"D9", u"D10", u"E7",  u"E8",  u"E9",  u"F6", u"F7", u"F8",
     u"G6",  u"G7", u"H6",  u"H7", u"H8", u"H9",  u"H10", u"JS6", u"JS7", u"K6", u"K7", u"M6",
     u"M7",  u"N6", u"N7",  u"P6", u"P7", u"R7",  u"S7",  u"T7",  u"U7",  u"X7"},
    {u"b9", u"c9", u"d8", u"d9", u"e7", u"e8", u"e9",  u"f6",  u"f7",  u"f8", u"g5",
     u"g6", u"h5", u"h6", u"h7", u"h8", u"h9", u"js5", u"js6", u"js7", u"k5", u"k6",
     u"m5", u"m6", u"n5", u"n6", u"p6", u"r6", u"s6",  u"t6",  u"u6",  u"x6"},
};
constexpr NameRow kNamesB[2] = {
    {u"B11", u"C10", u"D9", u"D10", u"E8",  u"E9",  u"F7",  u"F8", u"F9", u"G6",
     u"G7",  u"H7",  u"H8", u"H9",  u"H10", u"JS6", u"JS7", u"K7", u"M6", u"M7",
     u"N6",  u"N7",  u"P6", u"P7",  u"R7",  u"S7",  u"T7",  u"U7", u"X7"},
    {u"b9",  u"b11", u"c9", u"c11", u"d8", u"d9", u"d10", u"e7", u"e8", u"e9",  u"f6",
     u"f7",  u"f8",  u"g5", u"g6",  u"h5", u"h6", u"h7",  u"h8", u"h9", u"h10", u"js5",
     u"js6", u"js7", u"k5", u"k6",  u"k7", u"m5", u"m6",  u"m7", u"n5", u"n6",  u"p5",
     u"p6",  u"r6",  u"s6", u"s7",  u"t6", u"u6", u"u7",  u"x6"},
};

// Classes whose deviations the table gives over part of its sizes only
// (millimetres, both ends on steps); every other named class covers the
// whole table.
struct Coverage {
    std::u16string_view name;
    double from, to;
};
constexpr Coverage kCoverageA[] = {
    {u"S7", 0, 250}, {u"s6", 0, 250}, {u"T7", 24, 180}, {u"t6", 24, 180}, {u"U7", 0, 120},
    {u"u6", 0, 120}, {u"X7", 0, 30},  {u"x6", 0, 30},   {u"n5", 0, 120},
};
constexpr Coverage kCoverageB[] = {
    {u"B11", 0, 500}, {u"C10", 0, 500}, {u"X7", 0, 500}, {u"b9", 0, 500},   {u"b11", 0, 500},
    {u"c9", 0, 500},  {u"c11", 0, 500}, {u"g5", 0, 500}, {u"k5", 0, 500},   {u"m5", 0, 500},
    {u"n5", 0, 500},  {u"p5", 0, 500},  {u"x6", 0, 500}, {u"T7", 24, 3150}, {u"t6", 24, 3150},
};

// ISO's main steps, over which the standard tolerances (and the letters
// that do not change inside them) are taken.
constexpr double kMainSteps[] = {0,   3,   6,   10,  18,  30,   50,   80,   120,  180,  250,
                                 315, 400, 500, 630, 800, 1000, 1250, 1600, 2000, 2500, 3150};
constexpr int kMainStepCount = int(std::size(kMainSteps)) - 1;

struct RoundingBand {
    double upTo; // values up to this magnitude
    double step; // round to the nearest multiple of this
};
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
constexpr RoundingBand kToleranceRoundingSmall[] = {{100, 1}, {200, 5}, {500, 10}, {kNoLimit, 20}};
// Above 500 mm tolerances and deviations share the bands.
constexpr RoundingBand kRoundingLarge[] = {{100, 2},   {200, 5},   {500, 10},
                                           {1000, 20}, {2000, 50}, {kNoLimit, 100}};
constexpr RoundingBand kDeviationRoundingAtoH[] = {
    {45, 1}, {60, 2}, {100, 5}, {500, 10}, {kNoLimit, 20}};
constexpr RoundingBand kDeviationRoundingKtoZ[] = {{100, 1}, {300, 2}, {1000, 5}, {kNoLimit, 10}};

// Published standard tolerances where the formula and rounding miss:
// (grade, main step from, to in millimetres, value). Those of the first
// steps come from older practice; IT5 above 500 mm does not follow 7 I.
struct ToleranceCorrection {
    int grade;
    double from, to;
    double value;
};
constexpr ToleranceCorrection kToleranceCorrections[] = {
    {5, 500, 630, 32},   {5, 630, 800, 36},   {5, 1000, 1250, 47}, {5, 1250, 1600, 55},
    {5, 1600, 2000, 65}, {5, 2500, 3150, 96}, {6, 0, 3, 6},        {6, 3, 6, 8},
    {6, 315, 400, 36},   {6, 400, 500, 40},   {7, 0, 3, 10},       {7, 6, 10, 15},
    {7, 10, 18, 18},     {7, 400, 500, 63},   {9, 0, 3, 25},       {9, 3, 6, 30},
    {10, 0, 3, 40},      {10, 3, 6, 48},      {10, 6, 10, 58},     {10, 10, 18, 70},
    {11, 3, 6, 75},
};

// Addends ISO chose inside its formulas' spans (p = IT7 + 0..5 up to
// 500 mm, s = IT8 + 1..4 up to 50 mm), per main step.
constexpr double kPAddend[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5};
constexpr double kSAddend[] = {1, 1, 1, 1, 2, 4};

// Published fundamental deviations (magnitudes) where the formula and
// rounding miss: (letter, from, to in millimetres, value).
struct DeviationCorrection {
    char letter;
    double from, to;
    double value;
};
constexpr DeviationCorrection kDeviationCorrections[] = {
    {'b', 100, 120, 240},   {'b', 120, 140, 260},   {'b', 140, 160, 280},   {'b', 225, 250, 420},
    {'b', 450, 500, 840},   {'c', 0, 3, 60},        {'c', 10, 18, 95},      {'c', 18, 30, 110},
    {'c', 30, 40, 120},     {'c', 180, 200, 240},   {'c', 250, 280, 300},   {'c', 400, 450, 440},
    {'c', 450, 500, 480},   {'d', 6, 10, 40},       {'d', 120, 180, 145},   {'e', 80, 120, 72},
    {'e', 315, 400, 125},   {'e', 400, 500, 135},   {'e', 800, 1000, 170},  {'f', 0, 3, 6},
    {'f', 315, 400, 62},    {'f', 400, 500, 68},    {'f', 500, 630, 76},    {'f', 630, 800, 80},
    {'f', 800, 1000, 86},   {'g', 0, 3, 2},         {'k', 0, 3, 0},         {'m', 0, 3, 2},
    {'m', 1250, 1600, 48},  {'m', 1600, 2000, 58},  {'m', 2000, 2500, 68},  {'m', 2500, 3150, 76},
    {'n', 0, 3, 4},         {'n', 80, 120, 23},     {'p', 0, 3, 6},         {'p', 1600, 2000, 170},
    {'p', 2000, 2500, 195}, {'r', 0, 3, 10},        {'r', 10, 18, 23},      {'r', 30, 50, 34},
    {'r', 140, 160, 65},    {'r', 180, 200, 77},    {'r', 200, 225, 80},    {'r', 450, 500, 132},
    {'r', 1400, 1600, 330}, {'r', 2500, 2800, 550}, {'s', 0, 3, 14},        {'s', 630, 710, 340},
    {'s', 1250, 1400, 640}, {'s', 1800, 2000, 920}, {'t', 24, 30, 41},      {'t', 30, 40, 48},
    {'t', 40, 50, 54},      {'t', 560, 630, 450},   {'t', 1120, 1250, 840}, {'u', 0, 3, 18},
    {'u', 3, 6, 23},        {'u', 6, 10, 28},       {'u', 10, 18, 33},      {'u', 18, 24, 41},
    {'u', 400, 450, 490},   {'u', 450, 500, 540},   {'x', 0, 3, 20},        {'x', 3, 6, 28},
    {'x', 6, 10, 34},       {'x', 10, 14, 40},      {'x', 14, 18, 45},
};

// M6 from 250 to 315 mm: ES = -9 where the rule gives -ei + delta = -11.
constexpr double kM6UpperAt250To315 = -9;

double GeometricMean(double lo, double hi)
{
    return std::sqrt((lo == 0 ? 1 : lo) * hi);
}

template <size_t N>
double RoundInBands(double value, const RoundingBand (&bands)[N])
{
    double magnitude = std::fabs(value);
    for (const RoundingBand& band : bands)
        if (magnitude <= band.upTo)
            return std::copysign(std::floor(magnitude / band.step + 0.5) * band.step, value);
    return value;
}

int MainStepOf(int range)
{
    double lo = kStepsB[range];
    int m = 0;
    while (m + 1 < kMainStepCount && kMainSteps[m + 1] <= lo)
        ++m;
    return m;
}

// ITn of a main step, n = 5..11.
double StandardTolerance(int grade, int m)
{
    for (const ToleranceCorrection& c : kToleranceCorrections)
        if (c.grade == grade && c.from == kMainSteps[m] && c.to == kMainSteps[m + 1])
            return c.value;
    if (grade >= 11)
        return 10 * StandardTolerance(grade - 5, m);
    static constexpr double kMultiplier[] = {7, 10, 16, 25, 40, 64}; // IT5..IT10
    double hi = kMainSteps[m + 1];
    double d = GeometricMean(kMainSteps[m], hi);
    if (hi <= 500)
        return RoundInBands(kMultiplier[grade - 5] * (0.45 * std::cbrt(d) + 0.001 * d),
                            kToleranceRoundingSmall);
    return RoundInBands(kMultiplier[grade - 5] * (0.004 * d + 2.1), kRoundingLarge);
}

// Magnitude of a shaft letter's fundamental deviation for a range of table
// B: |es| for b..h, ei for k..x.
double FundamentalDeviation(char letter, int range)
{
    for (const DeviationCorrection& c : kDeviationCorrections)
        if (c.letter == letter && c.from <= kStepsB[range] && kStepsB[range + 1] <= c.to)
            return c.value;
    int m = MainStepOf(range);
    bool large = kStepsB[range + 1] > 500;
    double dm = GeometricMean(kMainSteps[m], kMainSteps[m + 1]);
    double di = GeometricMean(kStepsB[range], kStepsB[range + 1]);
    auto roundAtoH = [&](double v) {
        return large ? RoundInBands(v, kRoundingLarge) : RoundInBands(v, kDeviationRoundingAtoH);
    };
    auto roundKtoZ = [&](double v) {
        return large ? RoundInBands(v, kRoundingLarge) : RoundInBands(v, kDeviationRoundingKtoZ);
    };
    double it7 = StandardTolerance(7, m);
    switch (letter) {
    case 'b': return roundAtoH(di <= 160 ? 140 + 0.85 * di : 1.8 * di);
    case 'c': return roundAtoH(di <= 40 ? 52 * std::pow(di, 0.2) : 95 + 0.8 * di);
    case 'd': return roundAtoH(16 * std::pow(dm, 0.44));
    case 'e': return roundAtoH(11 * std::pow(dm, 0.41));
    case 'f': return roundAtoH(5.5 * std::pow(dm, 0.41));
    case 'g': return roundAtoH(2.5 * std::pow(dm, 0.34));
    case 'h': return 0;
    case 'k': return large ? 0 : roundKtoZ(0.6 * std::cbrt(dm)); // grades 4 to 7
    case 'm': return large ? roundKtoZ(0.024 * dm + 12.6) : it7 - StandardTolerance(6, m);
    case 'n': return roundKtoZ(large ? 0.04 * dm + 21 : 5 * std::pow(dm, 0.34));
    case 'p': return large ? roundKtoZ(0.072 * dm + 37.8) : it7 + kPAddend[m];
    case 'r':
        return roundKtoZ(
            std::sqrt(FundamentalDeviation('p', range) * FundamentalDeviation('s', range)));
    case 's':
        if (kStepsB[range + 1] <= 50)
            return StandardTolerance(8, m) + kSAddend[m];
        return roundKtoZ(it7 + 0.4 * di);
    case 't': return roundKtoZ(it7 + 0.63 * di);
    case 'u': return roundKtoZ(it7 + di);
    case 'x': return roundKtoZ(it7 + 1.6 * di);
    }
    return 0;
}

// The limit deviations of a class named like "H7", "js6" or "X7".
FitDeviation LimitDeviations(std::u16string_view name, int range)
{
    bool hole = name[0] >= u'A' && name[0] <= u'Z';
    char letter = char(hole ? name[0] - u'A' + 'a' : name[0]);
    bool symmetric = name.size() > 1 && (name[1] == u's' || name[1] == u'S');
    int grade = 0;
    for (char16_t c : name.substr(symmetric ? 2 : 1))
        grade = grade * 10 + (c - u'0');
    int m = MainStepOf(range);
    double it = StandardTolerance(grade, m);
    if (symmetric)
        return {it / 2, -it / 2};
    double deviation = FundamentalDeviation(letter, range);
    if (letter <= 'h')
        return hole ? FitDeviation{deviation + it, deviation}
                    : FitDeviation{-deviation, -deviation - it};
    if (!hole)
        return {deviation + it, deviation};
    double upper = -deviation;
    int deltaGrades = (letter == 'k' || letter == 'm' || letter == 'n') ? 8 : 7;
    if (range > 0 && kStepsB[range + 1] <= 500 && grade <= deltaGrades)
        upper += it - StandardTolerance(grade - 1, m);
    if (name == u"M6" && kMainSteps[m] == 250)
        upper = kM6UpperAt250To315;
    return {upper, upper - it};
}

struct TableData {
    FitDeviation cells[2][FIT_B_CLASSES][FIT_B_RANGES];
};

template <size_t N>
void Fill(TableData& t, const NameRow (&names)[2], int ranges, const Coverage (&coverage)[N])
{
    for (int row = 0; row < 2; ++row)
        for (int cls = 0; cls < FIT_B_CLASSES && !names[row][cls].empty(); ++cls) {
            double from = 0, to = kStepsB[ranges];
            for (const Coverage& c : coverage)
                if (c.name == names[row][cls]) {
                    from = c.from;
                    to = c.to;
                }
            for (int r = 0; r < ranges; ++r)
                if (kStepsB[r] >= from && kStepsB[r + 1] <= to)
                    t.cells[row][cls][r] = LimitDeviations(names[row][cls], r);
        }
}

const TableData& Data(FitTable table)
{
    static const std::array<TableData, 2> tables = [] {
        std::array<TableData, 2> t{};
        Fill(t[0], kNamesA, FIT_A_RANGES, kCoverageA);
        Fill(t[1], kNamesB, FIT_B_RANGES, kCoverageB);
        return t;
    }();
    return tables[int(table)];
}

int RangeCount(FitTable table)
{
    return table == FitTable::A ? FIT_A_RANGES : FIT_B_RANGES;
}

int ClassCount(FitTable table)
{
    return table == FitTable::A ? FIT_A_CLASSES : FIT_B_CLASSES;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

bool Matches(FitDeviation d, double upper, double lower, bool millimetres)
{
    if (d.upper == 0 && d.lower == 0)
        return false;
    return (Near(d.upper, upper) && Near(d.lower, lower)) ||
           (millimetres && Near(d.upper, upper * 1000) && Near(d.lower, lower * 1000));
}

bool FindByDeviations(FitTable table, int& row, int& cls, int range, double upper, double lower)
{
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < ClassCount(table); ++c)
            if (Matches(FitDeviations(table, r, c, range), upper, lower, true)) {
                row = r;
                cls = c;
                return true;
            }
    return false;
}

bool FindByName(FitTable table, std::u16string_view name, int range, double upper, double lower)
{
    int slots = table == FitTable::A ? FIT_A_NAME_SLOTS : FIT_B_NAME_SLOTS;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < slots && !FitClassName(table, r, c).empty(); ++c)
            if (FitClassName(table, r, c) == name &&
                Matches(FitDeviations(table, r, c, range), upper, lower, true))
                return true;
    return false;
}

} // namespace

const double* FitSizeSteps(FitTable table)
{
    return table == FitTable::A ? kStepsA : kStepsB;
}

std::u16string_view FitClassName(FitTable table, int row, int cls)
{
    int slots = table == FitTable::A ? FIT_A_NAME_SLOTS : FIT_B_NAME_SLOTS;
    if (row < 0 || row > 1 || cls < 0 || cls >= slots)
        return {};
    return (table == FitTable::A ? kNamesA : kNamesB)[row][cls];
}

FitDeviation FitDeviations(FitTable table, int row, int cls, int range)
{
    if (row < 0 || row > 1 || cls < 0 || cls >= ClassCount(table) || range < 0 ||
        range >= RangeCount(table))
        return {};
    return Data(table).cells[row][cls][range];
}

int FindSizeRange(double size, FitTable table)
{
    const double* s = FitSizeSteps(table);
    for (int i = 0; s[i + 1] != -1; ++i)
        if (s[i] <= size && size <= s[i + 1])
            return i;
    return -1;
}

bool FindFitByDeviations(int& row, int& cls, int range, double upper, double lower)
{
    return FindByDeviations(FitTable::A, row, cls, range, upper, lower);
}

bool FindFitByDeviationsB(int& row, int& cls, int range, double upper, double lower)
{
    return FindByDeviations(FitTable::B, row, cls, range, upper, lower);
}

bool FindFitByName(std::u16string_view name, int range, double upper, double lower)
{
    return FindByName(FitTable::A, name, range, upper, lower);
}

bool FindFitByNameB(std::u16string_view name, int range, double upper, double lower)
{
    return FindByName(FitTable::B, name, range, upper, lower);
}
