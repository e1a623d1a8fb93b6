// Tolerance class tables: limit deviations against published ISO values,
// which classes have them for which sizes, the size ranges and the class
// lookups.
//
// Two independent references: a hand table of well-known limit deviations
// (ISO 286-2), and a model that builds every cell from the published ISO
// 286-1 tables of standard tolerances and fundamental deviations (typed in
// below, not the formulas the tables are made from).
#include <gtest/gtest.h>

#include "entities/dimensions/fit_tables.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Scans the row by slot and returns the first slot whose name equals the given one, or -1 when
// there is none. The bound is table B's slot count for both tables, so for table A it relies on
// FitClassName giving an empty name for slots that table doesn't name. An empty name would match
// the first such slot, so callers pass real class names.
int ClassIndex(FitTable table, int row, std::u16string_view name)
{
    for (int c = 0; c < FIT_B_NAME_SLOTS; ++c)
        if (FitClassName(table, row, c) == name)
            return c;
    return -1;
}

// The case of the first letter alone decides: "H7" gives the hole row, "h7" the shaft row. The
// name must not be empty, because name[0] is read without a check.
int RowOf(std::u16string_view name)
{
    return name[0] >= u'A' && name[0] <= u'Z' ? FIT_ROW_HOLE : FIT_ROW_SHAFT;
}

// Goes from a readable name and a size to a cell: the letter gives the row, the name the slot, the
// size the range. An unknown name is reported with EXPECT, since ASSERT can't be used in a
// function that returns a value. The lookup then goes on with class -1, for which FitDeviations
// returns zeros, as the test of indexes outside the tables checks.
FitDeviation Lookup(FitTable table, std::u16string_view name, double size)
{
    int row = RowOf(name);
    int cls = ClassIndex(table, row, name);
    EXPECT_GE(cls, 0) << std::string(name.begin(), name.end());
    return FitDeviations(table, row, cls, FindSizeRange(size, table));
}

// Builds the text shown when a check fails. Each char16_t is narrowed to char, which keeps the
// name intact because class names are plain ASCII letters and digits.
std::string Label(FitTable table, std::u16string_view name, double size)
{
    return std::string(table == FitTable::A ? "A " : "B ") + std::string(name.begin(), name.end()) +
           " at " + std::to_string(size) + " mm";
}

// Table B's size steps; the base tables below are given over its ranges.
const std::vector<double> kSteps = {0,    3,    6,    10,   14,   18,   24,   30,   40,  50,   65,
                                    80,   100,  120,  140,  160,  180,  200,  225,  250, 280,  315,
                                    355,  400,  450,  500,  560,  630,  710,  800,  900, 1000, 1120,
                                    1250, 1400, 1600, 1800, 2000, 2240, 2500, 2800, 3150};

// ISO 286-1 standard tolerances IT5..IT11 (micrometres) over the main
// steps 0-3, 3-6, 6-10, 10-18, 18-30, 30-50, 50-80, 80-120, 120-180,
// 180-250, 250-315, 315-400, 400-500, 500-630, 630-800, 800-1000,
// 1000-1250, 1250-1600, 1600-2000, 2000-2500, 2500-3150.
const std::vector<double> kMainSteps = {0,    3,    6,    10,   18,   30,  50,  80,
                                        120,  180,  250,  315,  400,  500, 630, 800,
                                        1000, 1250, 1600, 2000, 2500, 3150};
// The first index is the grade minus 5, the second the main step. Row 2, column 4 is therefore IT7
// over 18-30 mm, which is 21 micrometres.
const std::vector<std::vector<double>> kStandardTolerance = {
    {4, 5, 6, 8, 9, 11, 13, 15, 18, 20, 23, 25, 27, 32, 36, 40, 47, 55, 65, 78, 96},
    {6, 8, 9, 11, 13, 16, 19, 22, 25, 29, 32, 36, 40, 44, 50, 56, 66, 78, 92, 110, 135},
    {10, 12, 15, 18, 21, 25, 30, 35, 40, 46, 52, 57, 63, 70, 80, 90, 105, 125, 150, 175, 210},
    {14, 18, 22, 27, 33, 39, 46, 54, 63, 72, 81, 89, 97, 110, 125, 140, 165, 195, 230, 280, 330},
    {25,  30,  36,  43,  52,  62,  74,  87,  100, 115, 130,
     140, 155, 175, 200, 230, 260, 310, 370, 440, 540},
    {40,  48,  58,  70,  84,  100, 120, 140, 160, 185, 210,
     230, 250, 280, 320, 360, 420, 500, 600, 700, 860},
    {60,  75,  90,  110, 130, 160, 190, 220, 250,  290, 320,
     360, 400, 440, 500, 560, 660, 780, 920, 1100, 1350},
};

// ISO 286-1 fundamental deviations of shafts (magnitudes in micrometres:
// |es| for b..g, ei for k..x) over table B's ranges, in lines up to 120,
// 500 and 3150 mm; b, c and x are given up to 500 mm only, t from 24 mm.
struct BaseRow {
    // Lower case for holes too: ModelDeviations lowers the class name before it looks for a row.
    char letter;
    // Indexed by table B's ranges, so index 5 is 18-24 mm. Rows b, c and x hold 25 values and end
    // at 500 mm, the others 41. The leading zeros in row t are placeholders for sizes up to 24 mm,
    // which the partial class lists keep from being used.
    std::vector<double> values;
};
const std::vector<BaseRow> kFundamental = {
    {'b', {140, 140, 150, 150, 150, 160, 160, 170, 180, 190, 200, 220, 240,
           260, 280, 310, 340, 380, 420, 480, 540, 600, 680, 760, 840}},
    {'c', {60,  70,  80,  95,  95,  110, 110, 120, 130, 140, 150, 170, 180,
           200, 210, 230, 240, 260, 280, 300, 330, 360, 400, 440, 480}},
    {'d', {20,  30,  40,  50,  50,  65,  65,  80,  80,  100, 100, 120, 120, 145,
           145, 145, 170, 170, 170, 190, 190, 210, 210, 230, 230, 260, 260, 290,
           290, 320, 320, 350, 350, 390, 390, 430, 430, 480, 480, 520, 520}},
    {'e', {14,  20,  25,  32,  32,  40,  40,  50,  50,  60,  60,  72,  72,  85,
           85,  85,  100, 100, 100, 110, 110, 125, 125, 135, 135, 145, 145, 160,
           160, 170, 170, 195, 195, 220, 220, 240, 240, 260, 260, 290, 290}},
    {'f',
     {6,  10, 13, 16, 16, 20, 20, 25, 25, 30, 30, 36, 36,  43,  43,  43,  50,  50,  50,  56, 56,
      62, 62, 68, 68, 76, 76, 80, 80, 86, 86, 98, 98, 110, 110, 120, 120, 130, 130, 145, 145}},
    {'g', {2,  4,  5,  6,  6,  7,  7,  9,  9,  10, 10, 12, 12, 14, 14, 14, 15, 15, 15, 17, 17,
           18, 18, 20, 20, 22, 22, 24, 24, 26, 26, 28, 28, 30, 30, 32, 32, 34, 34, 38, 38}},
    {'h', std::vector<double>(41, 0)},
    {'k', {0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4,
           4, 4, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {'m', {2,  4,  6,  7,  7,  8,  8,  9,  9,  11, 11, 13, 13, 15, 15, 15, 17, 17, 17, 20, 20,
           21, 21, 23, 23, 26, 26, 30, 30, 34, 34, 40, 40, 48, 48, 58, 58, 68, 68, 76, 76}},
    {'n', {4,  8,  10, 12, 12, 15, 15, 17, 17, 20, 20, 23, 23, 27, 27, 27, 31,  31,  31,  34, 34,
           37, 37, 40, 40, 44, 44, 50, 50, 56, 56, 66, 66, 78, 78, 92, 92, 110, 110, 135, 135}},
    {'p',
     {6,  12, 15, 18, 18, 22, 22, 26, 26,  32,  32,  37,  37,  43,  43,  43,  50,  50,  50,  56, 56,
      62, 62, 68, 68, 78, 78, 88, 88, 100, 100, 120, 120, 140, 140, 170, 170, 195, 195, 240, 240}},
    {'r', {10,  15,  19,  23,  23,  28,  28,  34,  34,  41,  43,  51,  54,  63,
           65,  68,  77,  80,  84,  94,  98,  108, 114, 126, 132, 150, 155, 175,
           185, 210, 220, 250, 260, 300, 330, 370, 400, 440, 460, 550, 580}},
    {'s', {14,  19,  23,  28,  28,  35,  35,  43,  43,  53,   59,   71,   79,  92,
           100, 108, 122, 130, 140, 158, 170, 190, 208, 232,  252,  280,  310, 340,
           380, 430, 470, 520, 580, 640, 720, 820, 920, 1000, 1100, 1250, 1400}},
    {'t', {0,   0,   0,   0,   0,   0,   41,   48,   54,   66,   75,   91,   104, 122,
           134, 146, 166, 180, 196, 218, 240,  268,  294,  330,  360,  400,  450, 500,
           560, 620, 680, 780, 840, 960, 1050, 1200, 1350, 1500, 1650, 1900, 2100}},
    {'u', {18,  23,  28,   33,   33,   41,   48,   60,   70,   87,   102,  124,  144, 170,
           190, 210, 236,  258,  284,  315,  350,  390,  435,  490,  540,  600,  660, 740,
           840, 940, 1050, 1150, 1300, 1450, 1600, 1850, 2000, 2300, 2500, 2900, 3200}},
    {'x', {20,  28,  34,  40,  45,  54,  64,  80,  97,  122, 146, 178, 210,
           248, 280, 310, 350, 385, 425, 475, 525, 590, 660, 740, 820}},
};

// Standard tolerance of a grade over one of table B's ranges. The grade must be 5 to 11 and the
// range 0 to 40; range 41 would start at 3150 and run the search past the end of kMainSteps.
double Tolerance(int grade, int range)
{
    // Finds the main step that contains the finer range by comparing lower ends. Range 5 starts at
    // 18: the steps 3, 6, 10 and 18 are passed, 30 is not, so m is 4, the step 18-30. Ranges 5 and
    // 6 (18-24 and 24-30) share it.
    int m = 0;
    while (kMainSteps[m + 1] <= kSteps[range])
        ++m;
    return kStandardTolerance[grade - 5][m];
}

// Returns the value as typed in, without a sign; the caller decides which limit it sets and on
// which side of zero.
double Fundamental(char letter, int range)
{
    // at() throws for a range beyond a short row, such as x above 500 mm, instead of reading past
    // the end. A class missing from the partial lists thus shows up as a failed test.
    for (const BaseRow& row : kFundamental)
        if (row.letter == letter)
            return row.values.at(range);
    // Reports a letter without a row and still returns a value, so the comparison that asked for
    // it goes on and fails with its own message.
    ADD_FAILURE() << "no base row for " << letter;
    return 0;
}

// Limit deviations of a class from the base tables: shafts a..h from es,
// k..x from ei; holes the mirror, with K, M, N up to grade 8 and P..X up to
// grade 7 moved by delta = ITn - IT(n-1) from 3 to 500 mm; M6 at 250-315
// is ISO's listed exception.
FitDeviation ModelDeviations(std::u16string_view name, int range)
{
    bool hole = RowOf(name) == FIT_ROW_HOLE;
    std::string n;
    // Holes and shafts of the same letter share one base row, so the name is lowered here; whether
    // it is a hole was read from the original name above.
    for (char16_t c : name)
        n += char(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    // js has to be handled before the single letter is taken, because there is no base row for
    // 'j'. Its tolerance lies evenly about zero and isn't rounded: JS7 at 20 mm has IT7 = 21,
    // giving 10.5 and -10.5.
    if (n.rfind("js", 0) == 0) {
        double it = Tolerance(std::stoi(n.substr(2)), range);
        return {it / 2, -it / 2};
    }
    char letter = n[0];
    int grade = std::stoi(n.substr(1));
    double it = Tolerance(grade, range);
    double d = Fundamental(letter, range);
    // Up to h the base value is the limit nearer to zero and the tolerance extends away from it.
    // At 20 mm G7 has d = 7 and IT7 = 21, giving 28 and 7; g6 with IT6 = 13 gives -7 and -20. For
    // h the upper limit becomes negative zero, which still compares equal to 0.
    if (letter <= 'h')
        return hole ? FitDeviation{d + it, d} : FitDeviation{-d, -d - it};
    // From k on the shaft's base value is its lower limit: k6 at 20 mm has d = 2 and IT6 = 13,
    // giving 15 and 2.
    if (!hole)
        return {d + it, d};
    // For the holes from K on the mirrored base value is the upper limit, and the tolerance is
    // taken downwards from it at the end.
    double es = -d;
    int deltaUpTo = (letter == 'k' || letter == 'm' || letter == 'n') ? 8 : 7;
    // The closer grades are raised by the difference to the next finer grade. K7 at 20 mm: -2 +
    // (21 - 13) = 6, so the limits are 6 and -15; S7 gives -35 + 8 = -27 and -48. The finer grade
    // must be in the table, so a grade 5 hole can't come through here.
    if (kSteps[range] >= 3 && kSteps[range + 1] <= 500 && grade <= deltaUpTo)
        es += it - Tolerance(grade - 1, range);
    // Must follow the delta step, whose result it replaces: the rule gives -20 + (32 - 23) = -11
    // for these two ranges, the listed value is -9. With IT6 = 32 the lower limit becomes -41.
    if (name == u"M6" && kSteps[range] >= 250 && kSteps[range + 1] <= 315)
        es = -9;
    return {es, es - it};
}

// The classes that have deviations over part of a table only.
struct Span {
    // Compared with the whole class name, so a hole and a shaft of the same letter need an entry
    // each, as do two grades of one letter.
    std::u16string_view name;
    // Millimetres, and both must be values of kSteps: a range counts only when it lies wholly
    // between them.
    double from, to;
};
// A class that isn't listed is expected to have deviations over the whole table. n5 stops at 120
// here, while n6 has no entry and runs to 500.
const std::vector<Span> kPartialA = {{u"S7", 0, 250},  {u"s6", 0, 250}, {u"T7", 24, 180},
                                     {u"t6", 24, 180}, {u"U7", 0, 120}, {u"u6", 0, 120},
                                     {u"X7", 0, 30},   {u"x6", 0, 30},  {u"n5", 0, 120}};
// Kept apart from table A's list because the same name can have other limits: T7 ends at 180 mm in
// table A but runs to the end of table B. Most entries here stop at 500 mm.
const std::vector<Span> kPartialB = {
    {u"B11", 0, 500}, {u"C10", 0, 500}, {u"X7", 0, 500}, {u"b9", 0, 500},   {u"b11", 0, 500},
    {u"c9", 0, 500},  {u"c11", 0, 500}, {u"g5", 0, 500}, {u"k5", 0, 500},   {u"m5", 0, 500},
    {u"n5", 0, 500},  {u"p5", 0, 500},  {u"x6", 0, 500}, {u"T7", 24, 3150}, {u"t6", 24, 3150}};

} // namespace

// Spot checks with typed-in numbers that don't pass through ModelDeviations, so a mistake in the
// model can't hide the same mistake in the tables.
TEST(FitTables, WellKnownLimitDeviations)
{
    // The limits are in micrometres, the upper one first. They are compared exactly, which works
    // because whole and half micrometres are exact in a double.
    struct Case {
        FitTable table;
        std::u16string_view name;
        double size, upper, lower;
    };
    const FitTable A = FitTable::A, B = FitTable::B;
    const Case cases[] = {
        {A, u"H7", 20, 21, 0},       {A, u"H7", 10, 15, 0},        {A, u"H7", 100, 35, 0},
        {A, u"H7", 400, 57, 0},      {B, u"H7", 600, 70, 0},       {B, u"H7", 1000, 90, 0},
        {B, u"H7", 2000, 150, 0},    {A, u"h6", 20, 0, -13},       {A, u"h6", 50, 0, -16},
        {B, u"h6", 600, 0, -44},     {A, u"g6", 20, -7, -20},      {A, u"g6", 100, -12, -34},
        {B, u"g6", 20, -7, -20},     {B, u"g6", 600, -22, -66},    {B, u"g6", 1000, -26, -82},
        {A, u"H7", 50, 25, 0},       {A, u"p6", 50, 42, 26},       {A, u"p6", 20, 35, 22},
        {B, u"p6", 1000, 156, 100},  {A, u"H8", 10, 22, 0},        {A, u"f7", 10, -13, -28},
        {A, u"H8", 100, 54, 0},      {A, u"f7", 100, -36, -71},    {A, u"H8", 400, 89, 0},
        {A, u"f7", 400, -62, -119},  {A, u"JS7", 20, 10.5, -10.5}, {A, u"JS7", 50, 12.5, -12.5},
        {A, u"js6", 20, 6.5, -6.5},  {A, u"k6", 20, 15, 2},        {A, u"k6", 100, 25, 3},
        {B, u"k6", 600, 44, 0},      {A, u"s6", 20, 48, 35},       {A, u"s6", 50, 59, 43},
        {A, u"s6", 200, 151, 122},   {B, u"s6", 1000, 526, 470},   {A, u"K7", 20, 6, -15},
        {A, u"M7", 20, 0, -21},      {A, u"N7", 20, -7, -28},      {A, u"P7", 20, -14, -35},
        {A, u"R7", 20, -20, -41},    {A, u"S7", 20, -27, -48},     {A, u"T7", 30, -33, -54},
        {A, u"U7", 20, -33, -54},    {A, u"X7", 20, -46, -67},     {A, u"M6", 300, -9, -41},
        {A, u"K6", 20, 2, -11},      {A, u"P6", 20, -18, -31},     {B, u"K7", 600, 0, -70},
        {B, u"M7", 600, -26, -96},   {B, u"N7", 600, -44, -114},   {B, u"P7", 600, -78, -148},
        {B, u"R7", 600, -155, -225}, {B, u"S7", 600, -310, -380},  {B, u"U7", 600, -660, -730},
        {B, u"F7", 600, 146, 76},    {A, u"B10", 20, 244, 160},    {A, u"C9", 20, 162, 110},
        {A, u"D9", 50, 142, 80},     {A, u"E8", 50, 89, 50},       {A, u"G7", 20, 28, 7},
        {A, u"b9", 20, -160, -212},  {A, u"d9", 20, -65, -117},    {B, u"c11", 20, -110, -240},
        {A, u"e8", 20, -40, -73},    {A, u"m6", 20, 21, 8},        {A, u"n6", 20, 28, 15},
        {A, u"r6", 20, 41, 28},      {A, u"t6", 30, 54, 41},       {A, u"u6", 20, 54, 41},
        {A, u"x6", 20, 67, 54},      {A, u"h9", 50, 0, -62},
    };
    for (const Case& c : cases) {
        FitDeviation d = Lookup(c.table, c.name, c.size);
        EXPECT_EQ(d.upper, c.upper) << Label(c.table, c.name, c.size);
        EXPECT_EQ(d.lower, c.lower) << Label(c.table, c.name, c.size);
    }
}

// Walks each table by slot and range rather than by name, so the unnamed slots and the ranges
// where a class has no deviations are checked as well.
TEST(FitTables, EveryCellMatchesThePublishedBaseTables)
{
    struct Layout {
        FitTable table;
        int ranges, classes;
        // A reference to one of the lists above, not a copy; those are globals and outlive the
        // layouts.
        const std::vector<Span>& partial;
    };
    const Layout layouts[] = {{FitTable::A, FIT_A_RANGES, FIT_A_CLASSES, kPartialA},
                              {FitTable::B, FIT_B_RANGES, FIT_B_CLASSES, kPartialB}};
    for (const Layout& t : layouts)
        for (int row = 0; row < 2; ++row)
            for (int cls = 0; cls < t.classes; ++cls) {
                std::u16string_view name = FitClassName(t.table, row, cls);
                // Without an entry in the partial list the class spans the table from 0 to its
                // last step.
                double from = 0, to = kSteps[t.ranges];
                for (const Span& s : t.partial)
                    if (s.name == name) {
                        from = s.from;
                        to = s.to;
                    }
                for (int r = 0; r < t.ranges; ++r) {
                    // Zero for both limits is what an empty cell must return, so this stays the
                    // expectation unless the class has a value here.
                    FitDeviation want{};
                    // The empty name is tested first because ModelDeviations reads the first
                    // letter. For T7 in table A, range 5 (18-24) starts below 24 and stays zero,
                    // range 6 (24-30) is the first with values and range 15 (160-180) the last.
                    if (!name.empty() && kSteps[r] >= from && kSteps[r + 1] <= to)
                        want = ModelDeviations(name, r);
                    FitDeviation got = FitDeviations(t.table, row, cls, r);
                    // The upper end of the range stands for the size in the message, since a step
                    // belongs to the range below it. The slot number identifies unnamed slots.
                    std::string where =
                        Label(t.table, name, kSteps[r + 1]) + " (slot " + std::to_string(cls) + ")";
                    // ASSERT leaves the test at the first wrong cell, so one shifted row doesn't
                    // produce a message for each cell after it.
                    ASSERT_EQ(got.upper, want.upper) << where;
                    ASSERT_EQ(got.lower, want.lower) << where;
                }
            }
}

// Reaches the edges through sizes, so the range lookup and the empty cells are tested together. T7
// has nothing at 24 mm, which belongs to 18-24, and has values at 25.
TEST(FitTables, PartialClassesStopAtTheirLimits)
{
    struct Case {
        FitTable table;
        std::u16string_view name;
        double size;
        bool has;
    };
    const FitTable A = FitTable::A, B = FitTable::B;
    const Case cases[] = {
        {A, u"S7", 250, true},   {A, u"S7", 251, false},  {A, u"s6", 251, false},
        {A, u"T7", 24, false},   {A, u"T7", 25, true},    {A, u"t6", 180, true},
        {A, u"t6", 181, false},  {A, u"U7", 120, true},   {A, u"u6", 121, false},
        {A, u"X7", 30, true},    {A, u"X7", 50, false},   {A, u"x6", 31, false},
        {A, u"n5", 120, true},   {A, u"n5", 121, false},  {A, u"n6", 500, true},
        {A, u"B10", 500, true},  {B, u"S7", 3150, true},  {B, u"T7", 24, false},
        {B, u"T7", 3150, true},  {B, u"X7", 500, true},   {B, u"X7", 501, false},
        {B, u"b11", 501, false}, {B, u"k5", 501, false},  {B, u"k6", 3150, true},
        {B, u"U7", 3150, true},  {B, u"JS6", 3000, true},
    };
    for (const Case& c : cases) {
        FitDeviation d = Lookup(c.table, c.name, c.size);
        // Both limits being zero is enough to recognise an empty cell: a real class has a
        // tolerance above zero between its limits, so at least one of them differs from 0.
        EXPECT_EQ(d.upper != 0 || d.lower != 0, c.has) << Label(c.table, c.name, c.size);
    }
    // Unnamed slots and indexes outside the tables have none.
    const int outside[][4] = {{0, 1, 32, 0}, {0, 1, 33, 5},  {1, 0, 29, 0},  {1, 0, 40, 30},
                              {0, 0, 34, 0}, {0, 0, 15, 25}, {1, 0, 11, 41}, {0, 2, 0, 0},
                              {0, -1, 0, 0}, {1, 1, 41, 0},  {0, 0, -1, 0},  {0, 0, 15, -1}};
    // The four numbers are table, row, class and range. Each line puts at least one of them on an
    // unnamed slot or outside the table, on either side, and the lookup has to answer with zeros.
    for (const auto& o : outside) {
        FitDeviation d = FitDeviations(FitTable(o[0]), o[1], o[2], o[3]);
        EXPECT_EQ(d.upper, 0) << o[0] << " " << o[1] << " " << o[2] << " " << o[3];
        EXPECT_EQ(d.lower, 0) << o[0] << " " << o[1] << " " << o[2] << " " << o[3];
    }
}

// A size equal to a step goes to the range that ends there: 3 is in range 0 and 3.0001 in range 1.
// Only range 0 also includes its lower end, 0.
TEST(FitTables, SizeRangesIncludeBothEnds)
{
    // Comparisons with NaN are false, so a search that merely looks for the first step not below
    // the size could go wrong; -1 is required, as for negative sizes.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double size;
        int a, b; // expected range in table A and in table B
    };
    const Case cases[] = {
        {0, 0, 0},        {2.5, 0, 0},     {3, 0, 0},     {3.0001, 1, 1}, {18, 4, 4},
        {20, 5, 5},       {24, 5, 5},      {25, 6, 6},    {30, 6, 6},     {30.5, 7, 7},
        {500, 24, 24},    {500.5, -1, 25}, {600, -1, 26}, {630, -1, 26},  {3150, -1, 40},
        {3150.1, -1, -1}, {-0.5, -1, -1},  {nan, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindSizeRange(c.size, FitTable::A), c.a) << c.size;
        EXPECT_EQ(FindSizeRange(c.size, FitTable::B), c.b) << c.size;
    }
    // The lists hold one step more than there are ranges, which is why the loops run up to and
    // including the range count.
    const double* a = FitSizeSteps(FitTable::A);
    const double* b = FitSizeSteps(FitTable::B);
    for (int i = 0; i <= FIT_A_RANGES; ++i)
        EXPECT_EQ(a[i], kSteps[i]);
    for (int i = 0; i <= FIT_B_RANGES; ++i)
        EXPECT_EQ(b[i], kSteps[i]);
    // A -1 follows the last step and marks the end of the list for code that walks it without a
    // count.
    EXPECT_EQ(a[FIT_A_RANGES + 1], -1);
    EXPECT_EQ(b[FIT_B_RANGES + 1], -1);
}

// The named classes fill each row from slot 0 without gaps, and the empty names follow them.
TEST(FitTables, NameRowsEndInEmptySlots)
{
    struct Case {
        FitTable table;
        int row, named, slots;
    };
    const Case cases[] = {{FitTable::A, 0, 34, FIT_A_NAME_SLOTS},
                          {FitTable::A, 1, 32, FIT_A_NAME_SLOTS},
                          {FitTable::B, 0, 29, FIT_B_NAME_SLOTS},
                          {FitTable::B, 1, 41, FIT_B_NAME_SLOTS}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.named; ++i)
            EXPECT_FALSE(FitClassName(c.table, c.row, i).empty()) << c.row << " " << i;
        // Runs one index past the last slot on purpose: that index must give an empty name too.
        for (int i = c.named; i <= c.slots; ++i)
            EXPECT_TRUE(FitClassName(c.table, c.row, i).empty()) << c.row << " " << i;
    }
    // Fixed positions pin the order of the names. The same slot number selects the deviations, so
    // a name moved by one slot would be paired with the limits of its neighbour.
    EXPECT_EQ(FitClassName(FitTable::A, 0, 0), u"B10");
    EXPECT_EQ(FitClassName(FitTable::A, 0, 15), u"H7");
    EXPECT_EQ(FitClassName(FitTable::A, 0, 33), u"X7");
    EXPECT_EQ(FitClassName(FitTable::A, 1, 11), u"g6");
    EXPECT_EQ(FitClassName(FitTable::A, 1, 31), u"x6");
    EXPECT_EQ(FitClassName(FitTable::B, 0, 11), u"H7");
    EXPECT_EQ(FitClassName(FitTable::B, 0, 28), u"X7");
    EXPECT_EQ(FitClassName(FitTable::B, 1, 14), u"g6");
    EXPECT_EQ(FitClassName(FitTable::B, 1, 40), u"x6");
    EXPECT_TRUE(FitClassName(FitTable::A, 2, 0).empty());
    EXPECT_TRUE(FitClassName(FitTable::B, 0, -1).empty());
}

// The reverse lookup: from a range and two limits to a row and slot. The same fit must be found
// from 21 and from 0.021, and a near miss such as 21.5 must find nothing.
TEST(FitTables, FindFitByDeviationsInMicrometresAndMillimetres)
{
    struct Case {
        bool tableB;
        double size, upper, lower;
        bool found;
        int row;
        std::u16string_view name;
    };
    const Case cases[] = {
        {false, 25, 21, 0, true, FIT_ROW_HOLE, u"H7"},
        {false, 25, 0.021, 0, true, FIT_ROW_HOLE, u"H7"},
        {false, 25, 0, -13, true, FIT_ROW_SHAFT, u"h6"},
        {false, 25, 0, -0.013, true, FIT_ROW_SHAFT, u"h6"},
        {false, 20, 10.5, -10.5, true, FIT_ROW_HOLE, u"JS7"},
        {false, 50, -0.009, -0.025, true, FIT_ROW_SHAFT, u"g6"},
        {false, 25, 21.5, 0, false, 0, u""},
        {false, 25, 0.0215, 0, false, 0, u""},
        {false, 25, 0, 0, false, 0, u""}, // the empty cells never match
        {true, 600, 70, 0, true, FIT_ROW_HOLE, u"H7"},
        {true, 600, 0.07, 0, true, FIT_ROW_HOLE, u"H7"},
        {true, 600, 0.044, 0, true, FIT_ROW_SHAFT, u"k6"},
        {true, 600, 71, 0, false, 0, u""},
    };
    for (const Case& c : cases) {
        FitTable table = c.tableB ? FitTable::B : FitTable::A;
        int range = FindSizeRange(c.size, table);
        // -7 is neither a row nor a slot, so it shows below whether a failed search has written to
        // its output arguments.
        int row = -7, cls = -7;
        bool found = c.tableB ? FindFitByDeviationsB(row, cls, range, c.upper, c.lower)
                              : FindFitByDeviations(row, cls, range, c.upper, c.lower);
        ASSERT_EQ(found, c.found) << c.size << " " << c.upper << " " << c.lower;
        if (found) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(FitClassName(table, row, cls), c.name);
        } else {
            // On failure both outputs must keep what the caller had in them.
            EXPECT_EQ(row, -7);
            EXPECT_EQ(cls, -7);
        }
    }
    // Outside the table's ranges nothing is found.
    int row = 0, cls = 0;
    // The index just past the last range. 70 and 0 are the limits of H7 above 500 mm, so a search
    // that carried on into the next sizes would have something to find.
    EXPECT_FALSE(FindFitByDeviations(row, cls, FIT_A_RANGES, 70, 0));
    EXPECT_FALSE(FindFitByDeviations(row, cls, -1, 21, 0));
    // 210 and 0 are H7's limits in table B's last range, 2500-3150 mm band included, so a search
    // that clamped the index instead of refusing it would succeed.
    EXPECT_FALSE(FindFitByDeviationsB(row, cls, FIT_B_RANGES, 210, 0));
}

// Here the name is given and the limits must agree with it, both of them: g6 with the limits of h6
// fails, and so does H7 at 25 mm with 25, which is its upper limit over 30-50 mm.
TEST(FitTables, FindFitByNameChecksTheDeviations)
{
    struct Case {
        bool tableB;
        std::u16string_view name;
        double size, upper, lower;
        bool found;
    };
    // A name that isn't in the table fails even with limits that belong to another class, as Q7
    // with those of H7. Zeros don't match an empty cell, as X7 at 50 mm shows, and the empty name
    // doesn't match an unnamed slot.
    const Case cases[] = {
        {false, u"H7", 25, 21, 0, true},
        {false, u"H7", 25, 0.021, 0, true},
        {false, u"H7", 25, 25, 0, false},
        {false, u"h6", 25, 0, -13, true},
        {false, u"g6", 25, 0, -13, false},
        {false, u"JS7", 20, 0.0105, -0.0105, true},
        {false, u"X7", 50, 0, 0, false}, // no deviations there
        {false, u"X7", 30, -0.056, -0.077, true},
        {false, u"Q7", 25, 21, 0, false},
        {false, u"", 25, 0, 0, false},
        {true, u"H7", 600, 70, 0, true},
        {true, u"H7", 600, 0.07, 0, true}, // millimetres as in table A
        {true, u"H7", 600, 0.07, 0.001, false},
        {true, u"T7", 30, -0.033, -0.054, true},
        {true, u"T7", 30, -33, -54, true},
        {true, u"T7", 20, 0, 0, false},
    };
    for (const Case& c : cases) {
        FitTable table = c.tableB ? FitTable::B : FitTable::A;
        // The range comes from the table being searched, as the same size can lie outside one and
        // inside the other: 600 mm is range 26 in table B and -1 in table A.
        int range = FindSizeRange(c.size, table);
        bool found = c.tableB ? FindFitByNameB(c.name, range, c.upper, c.lower)
                              : FindFitByName(c.name, range, c.upper, c.lower);
        EXPECT_EQ(found, c.found) << Label(table, c.name, c.size) << " " << c.upper << " "
                                  << c.lower;
    }
}
