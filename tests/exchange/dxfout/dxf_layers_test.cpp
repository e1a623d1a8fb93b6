// Line types, layers and the layer assignment against hand-written tables:
// the line-type table pair by pair as the file holds it, the layer table of
// every split mode, the colour maps and the assignment of each entity kind,
// and hostile document layer names that must stay inside their values.
#include <gtest/gtest.h>

#include "dxf_driver_fixtures.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "tests/support/scratch_folder.h"

#include <cmath>
#include <cstring>

namespace {

// The line-type table as the file must hold it, from the output's table:
// name | description | length | dashes.
const char* const kLineTypes[] = {
    "BYBLOCK||0.0|",
    "BYLAYER||0.0|",
    "CONTINUOUS|Solid line|0.0|",
    "HIDDEN|Hidden __ __ __ __ __ __ __ __ __ __ __ __ __ _|9.525|6.35 -3.175",
    "DOT|Dot . . . . . . . . . . . . . . . . . . . . . .|6.35|0.0 -6.35",
    "DASHDOT|Dash dot __ . __ . __ . __ . __ . __ . __ . __|25.4|12.7 -6.35 0.0 -6.35",
    "DIVIDE|Divide ____ . . ____ . . ____ . . ____ . . ____|31.75|12.7 -6.35 0.0 -6.35 0.0 -6.35",
    "DASHED|Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _|19.05|12.7 -6.35",
    "CENTER|Center ____ _ ____ _ ____ _ ____ _ ____ _ ____|50.8|31.75 -6.35 6.35 -6.35",
    "PHANTOM|Phantom ______  __  __  ______  __  __  ______|63.5|31.75 -6.35 6.35 -6.35 6.35 "
    "-6.35",
    "BORDER|Border __ __ . __ __ . __ __ . __ __ . __ __ .|44.45|12.7 -6.35 12.7 -6.35 0.0 -6.35",
    "BORDER2|Border (.5x) __.__.__.__.__.__.__.__.__.__.__.|22.225|6.35 -3.175 6.35 -3.175 0.0 "
    "-3.175",
    "HIDDENX2|Hidden (2x) ____ ____ ____ ____ ____ ____ ____|19.05|12.7 -6.35",
    "DOTX2|Dot (2x) .  .  .  .  .  .  .  .  .  .  .  .  . |12.7|0.0 -12.7",
    "DASHDOTX2|Dash dot (2x) ____  .  ____  .  ____  .  ___|50.8|25.4 -12.7 0.0 -12.7",
    "DIVIDEX2|Divide (2x) ________  .  .  ________  .  .  _|63.5|25.4 -12.7 0.0 -12.7 0.0 -12.7",
    "DASHEDX2|Dashed (2x) ____  ____  ____  ____  ____  ___|38.1|25.4 -12.7",
    "CENTERX2|Center (2x) ________  __  ________  __  _____|101.6|63.5 -12.7 12.7 -12.7",
    "PHANTOMX2|Phantom (2x) ____________    ____    ____   _|127.0|63.5 -12.7 12.7 -12.7 12.7 "
    "-12.7",
};

// Returns the fields of text between the separators. std::getline yields no field after a trailing
// separator, so that one is added by hand: "BYBLOCK||0.0|" gives four fields, the second and
// fourth empty, and f[3] can be read for each row of kLineTypes. Empty text gives no fields.
std::vector<std::string> Split(const std::string& text, char by)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, by))
        out.push_back(field);
    if (!text.empty() && text.back() == by)
        out.push_back("");
    return out;
}

// Spells the table as lines of "code value", with "*" in place of the handles under codes 5 and
// 330. The HIDDEN row, for instance, ends in 73 = 2, 40 = 9.525, then 49 = 6.35 and 49 = -3.175,
// each followed by 74 = 0.
std::string ExpectedLineTypeTable()
{
    // The 19 after code 70 is the number of rows in kLineTypes, written as a literal; a row added
    // there needs this number changed too.
    std::string text = "0 TABLE\n2 LTYPE\n5 *\n330 0\n100 AcDbSymbolTable\n70 19\n";
    for (const char* row : kLineTypes) {
        const auto f = Split(row, '|');
        const auto dashes = f[3].empty() ? std::vector<std::string>{} : Split(f[3], ' ');
        text += "0 LTYPE\n5 *\n330 *\n100 AcDbSymbolTableRecord\n100 AcDbLinetypeTableRecord\n";
        text += "2 " + f[0] + "\n70 0\n3 " + f[1] + "\n72 65\n73 " + std::to_string(dashes.size()) +
                "\n40 " + f[2] + "\n";
        // A row without dashes adds nothing here, which agrees with the 0 it wrote under code 73.
        for (const auto& d : dashes)
            text += "49 " + d + "\n74 0\n";
    }
    return text + "0 ENDTAB\n";
}

TEST(DxfLineTypes, TheNineteenRecordsAsTheFileHoldsThem)
{
    ScratchFolder folder;
    DxfExporter out;
    // Opens the output before the first Write call, as in each test here that writes tables.
    ASSERT_EQ(odWriteDxfInit(), 1);
    ASSERT_EQ(out.WriteLineTypes(), 1);
    const auto pairs = WrittenPairs(folder / "ltype.dxf");
    ExpectSamePairs(Pairs(ExpectedLineTypeTable()), Span(pairs, "TABLE", "LTYPE", "ENDTAB"),
                    "LTYPE table");

    // Each written length is the sum of its dashes' magnitudes.
    for (const char* row : kLineTypes) {
        const auto f = Split(row, '|');
        // This holds the hand-written rows against themselves, not against the output. Gaps are
        // negative and dots zero, hence the magnitudes: BORDER is 12.7 + 6.35 + 12.7 + 6.35 + 0 +
        // 6.35 = 44.45.
        double sum = 0;
        for (const auto& d : f[3].empty() ? std::vector<std::string>{} : Split(f[3], ' '))
            sum += std::fabs(std::stod(d));
        EXPECT_NEAR(sum, std::stod(f[2]), 1e-12) << f[0];
    }
    // The exporter's own list, in the order that lineTypeIndex selects from: 8 is BORDER2 and 15
    // is PHANTOMX2. BYBLOCK, BYLAYER and BORDER are in the file's table but have no index here, so
    // a position in kLineTypes is not a line-type index.
    const char* const names[16] = {"CONTINUOUS", "HIDDEN",   "DOT",      "DASHDOT",
                                   "DIVIDE",     "DASHED",   "CENTER",   "PHANTOM",
                                   "BORDER2",    "HIDDENX2", "DOTX2",    "DASHDOTX2",
                                   "DIVIDEX2",   "DASHEDX2", "CENTERX2", "PHANTOMX2"};
    // The names are plain ASCII, so widening them char by char gives the right UTF-16 text.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out.lineTypeNames[i], std::u16string(names[i], names[i] + strlen(names[i]))) << i;
}

// Inch output: every length of the table, the pattern lengths and each
// dash, is the millimetre value over 25.4, or dashed lines would show solid.
TEST(DxfLineTypes, InchOutputTakesTheTableOver25Point4)
{
    ScratchFolder folder;
    DxfExporter out;
    out.settings.CNVUNIT = 1;
    ASSERT_EQ(odWriteDxfInit(), 1);
    ASSERT_EQ(out.WriteLineTypes(), 1);
    // Filled in file order, each row's pattern length and then its dashes, because the comparison
    // below goes by position. HIDDEN gives 9.525 / 25.4 = 0.375, then 0.25 and -0.125.
    std::vector<double> want;
    for (const char* row : kLineTypes) {
        const auto f = Split(row, '|');
        want.push_back(std::stod(f[2]) / 25.4);
        for (const auto& d : f[3].empty() ? std::vector<std::string>{} : Split(f[3], ' '))
            want.push_back(std::stod(d) / 25.4);
    }
    std::vector<double> got;
    // Code 40 carries a record's pattern length and 49 one dash; the other codes of the table hold
    // no lengths.
    for (const DxfPair& p : Span(WrittenPairs(folder / "ltype.dxf"), "TABLE", "LTYPE", "ENDTAB"))
        if (p.code == 40 || p.code == 49)
            got.push_back(std::stod(p.value));
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

// One run of WriteLayers: mode goes to CNVTYPE, enable to ENABLELAYER, and currentLayer is an
// index into documentLayers.
struct LayerCase {
    int mode;
    int enable;
    std::vector<std::u16string> documentLayers;
    int currentLayer;
    std::vector<std::string> expected; // names as the file holds them (code page 932)
};

// Writes each case with its own exporter and compares the whole LAYER table, so the order of the
// records and their count are checked along with the names.
TEST(DxfLayers, TableOfEachSplitMode)
{
    // Every element layer, the dimensions' own included: an entity never
    // names a layer the table leaves out.
    const std::vector<std::string> elements = {"LINE",     "ARC",     "CIRCLE", "TEXT",   "ARROW",
                                               "POLYLINE", "ELLIPSE", "HATCH",  "SPLINE", "DIML",
                                               "DIMD",     "DIMR",    "DIMA"};
    std::vector<std::string> widths;
    for (const char* w : {"W01", "W02", "W03", "W04", "W05", "W06", "W07", "W08", "W09", "W10",
                          "W11", "W12", "W13", "W14", "W15", "W16"})
        widths.push_back(w);
    // Puts "0" and "1" before the given names, as those two records open the table in every mode.
    auto with = [](std::vector<std::string> tail) {
        tail.insert(tail.begin(), {"0", "1"});
        return tail;
    };
    // Modes 2 and 3 give the same fixed names with ENABLELAYER on or off. With it on, mode 0 adds
    // the current layer's name and mode 1 the name of each document layer. Trailing blanks are
    // dropped, and a name that is empty or only blanks, the ideographic space U+3000 included,
    // appears as "2" in these cases.
    const LayerCase cases[] = {
        {0, 0, {u"A", u"B"}, 1, {"0", "1"}},
        {1, 0, {u"A", u"B", u"C"}, 0, {"0", "1", "2"}},
        {2, 0, {u"A"}, 0, with(elements)},
        {3, 0, {u"A"}, 0, with(widths)},
        {0, 1, {u"A", u"Walls  "}, 1, {"0", "1", "Walls"}},
        {0, 1, {u"A", u" \u3000"}, 1, {"0", "1", "2"}},
        {1, 1, {u"", u"Walls ", u"図面"}, 0, {"0", "1", "2", "Walls", "\x90\x7d\x96\xca"}},
        {2, 1, {u"A"}, 0, with(elements)},
        {3, 1, {u"A"}, 0, with(widths)},
    };
    for (const LayerCase& c : cases) {
        // Folder and exporter are made anew for each case, so no layer of one case can reach the
        // table of the next.
        ScratchFolder folder;
        DxfExporter out;
        out.settings.CNVTYPE = c.mode;
        out.settings.ENABLELAYER = c.enable;
        // The exporter holds the count apart from layerTable, so the two are set from the same
        // list to agree.
        out.documentLayerCount = static_cast<int32_t>(c.documentLayers.size());
        out.documentCurrentLayer = c.currentLayer;
        for (const auto& name : c.documentLayers)
            out.layerTable.push_back({0, 0, name});
        ASSERT_EQ(odWriteDxfInit(), 1);
        // The layer records name CONTINUOUS as their line type, so the table that defines it is
        // written first.
        ASSERT_EQ(out.WriteLineTypes(), 1);
        ASSERT_EQ(out.WriteLayers(), 1);
        // Code 70 holds the number of records, "0" and "1" included: 2 for the first case, 2 + 13
        // = 15 for mode 2 and 2 + 16 = 18 for mode 3.
        std::string text = "0 TABLE\n2 LAYER\n5 *\n330 0\n100 AcDbSymbolTable\n70 " +
                           std::to_string(c.expected.size()) + "\n";
        for (const auto& name : c.expected)
            text += "0 LAYER\n5 *\n330 *\n100 AcDbSymbolTableRecord\n100 AcDbLayerTableRecord\n"
                    "2 " +
                    name + "\n70 64\n62 7\n6 CONTINUOUS\n370 -3\n";
        text += "0 ENDTAB\n";
        const auto pairs = WrittenPairs(folder / "layers.dxf");
        ExpectSamePairs(Pairs(text), Span(pairs, "TABLE", "LAYER", "ENDTAB"),
                        "mode " + std::to_string(c.mode) + " enable " + std::to_string(c.enable));
    }
}

// The colour maps, typed from the output's table: c = -1 … 15.
TEST(DxfLayerAssignment, ColourMaps)
{
    // Entry c + 1 belongs to colour number c, so the first entry is for -1. The maps agree up to c
    // = 7 and differ from 8 to 14: c = 11 is 152 in the full map and 7 in the short one.
    const int full[] = {0, 7, 1, 3, 5, 2, 6, 4, 8, 9, 12, 72, 152, 52, 212, 132, 7};
    const int brief[] = {0, 7, 1, 3, 5, 2, 6, 4, 8, 7, 7, 7, 7, 7, 7, 7, 7};
    for (int c = -1; c <= 15; ++c) {
        DxfExporter out;
        out.colourNumber = c;
        out.typeCode = 1;
        tagDXFLINE record;
        // Mode 1 takes the full map and mode 0 the short one. Both calls use the same record,
        // which works because AssignLayer overwrites the colour.
        out.settings.CNVTYPE = 1;
        EXPECT_EQ(out.AssignLayer(record), 1);
        EXPECT_EQ(record.colour, full[c + 1]) << "full, c " << c;
        out.settings.CNVTYPE = 0;
        EXPECT_EQ(out.AssignLayer(record), 1);
        EXPECT_EQ(record.colour, brief[c + 1]) << "short, c " << c;
    }
}

// The inputs of one AssignLayer call, from mode to layer, followed by what the record and the
// exporter must hold afterwards.
struct AssignCase {
    const char* what;
    int mode;
    int enable;
    int type;
    // Halved before it becomes the colour number: pen 23 gives 11, which is 152 in mode 1 and 7 in
    // mode 0.
    int pen;
    int lineType;
    int widthClass;
    int layer;
    std::u16string layerName;
    int colour;
    std::u16string lineTypeName;
    // Mode 2 replaces the exporter's layerIndex by the element's place in the list of element
    // layers, LINE being 0 and DIMA 12, while the other modes leave it alone. A caller that goes
    // by document layer therefore has to set it again before each entity.
    int layerIndexAfter;
};

TEST(DxfLayerAssignment, EveryModeAndKind)
{
    // Mode 0 names the document's current layer whatever the entity's own, and mode 3 names width
    // class n as W(n + 1), so 2 is W03. Text in mode 2 stays CONTINUOUS although line type 5 is
    // set, where a line gets DASHED. Text in mode 3 and anything in the unknown mode 7 get an
    // empty layer name and colour 7.
    const AssignCase cases[] = {
        {"mode 1 by number", 1, 0, 1, 23, 1, 0, 2, u"2", 152, u"HIDDEN", 2},
        {"mode 1 named", 1, 1, 2, 4, 8, 0, 1, u"Walls", 3, u"BORDER2", 1},
        {"mode 1 unnamed", 1, 1, 3, 4, 0, 0, 0, u"", 3, u"CONTINUOUS", 0},
        {"mode 0", 0, 0, 1, 23, 15, 0, 2, u"Current", 7, u"PHANTOMX2", 2},
        {"mode 0 pen 6", 0, 0, 1, 6, 0, 0, 2, u"Current", 5, u"CONTINUOUS", 2},
        {"mode 2 line", 2, 0, 1, 23, 5, 0, 2, u"LINE", 7, u"DASHED", 0},
        {"mode 2 arrow", 2, 0, 4, 23, 0, 0, 2, u"ARROW", 7, u"CONTINUOUS", 4},
        {"mode 2 text", 2, 0, 5, 23, 5, 0, 2, u"TEXT", 7, u"CONTINUOUS", 3},
        {"mode 2 elliptic arc", 2, 0, 8, 2, 0, 0, 2, u"ELLIPSE", 7, u"CONTINUOUS", 6},
        {"mode 2 hatch", 2, 0, 9, 2, 0, 0, 2, u"HATCH", 8, u"CONTINUOUS", 7},
        {"mode 2 spline", 2, 0, 10, 2, 0, 0, 2, u"SPLINE", 7, u"CONTINUOUS", 8},
        {"mode 2 length dimension", 2, 0, 11, 2, 0, 0, 2, u"DIML", 7, u"CONTINUOUS", 9},
        {"mode 2 angle dimension", 2, 0, 14, 2, 0, 0, 2, u"DIMA", 7, u"CONTINUOUS", 12},
        {"mode 3 width 2", 3, 0, 1, 23, 0, 2, 2, u"W03", 2, u"CONTINUOUS", 2},
        {"mode 3 width 15", 3, 0, 2, 23, 0, 15, 2, u"W16", 7, u"CONTINUOUS", 2},
        {"mode 3 text", 3, 0, 5, 23, 0, 2, 2, u"", 7, u"CONTINUOUS", 2},
        {"mode 7", 7, 0, 1, 23, 1, 2, 2, u"", 7, u"HIDDEN", 2},
    };
    for (const AssignCase& c : cases) {
        DxfExporter out;
        ASSERT_EQ(odWriteDxfInit(), 1);
        ASSERT_EQ(out.WriteLineTypes(), 1); // fills the names
        out.settings.CNVTYPE = c.mode;
        out.settings.ENABLELAYER = c.enable;
        out.settings.LAYERCOL[2] = 4; // full map: 2
        out.layerTable = {{0, 0, u""}, {0, 0, u"Walls "}, {0, 0, u"Current\t"}};
        out.documentCurrentLayer = 2;
        out.typeCode = c.type;
        out.colourNumber = c.pen / 2;
        out.lineTypeIndex = c.lineType;
        out.widthClass = c.widthClass;
        out.layerIndex = c.layer;
        tagDXFLINE record;
        // Start values other than 0, so that the checks for 0 below prove that AssignLayer resets
        // both members.
        record.reserved = 5;
        record.reserved2 = 6;
        EXPECT_EQ(out.AssignLayer(record), 1) << c.what;
        // Names are compared as hex code units, which makes stray blanks and tabs visible in a
        // failure message.
        EXPECT_EQ(Hex16(record.layer), Hex16(c.layerName)) << c.what;
        EXPECT_EQ(record.colour, c.colour) << c.what;
        EXPECT_EQ(Hex16(record.lineType), Hex16(c.lineTypeName)) << c.what;
        EXPECT_EQ(record.styleCode, -1) << c.what;
        EXPECT_EQ(record.reserved, 0) << c.what;
        EXPECT_EQ(record.reserved2, 0) << c.what;
        EXPECT_EQ(out.layerIndex, c.layerIndexAfter) << c.what;
    }
}

// Document layer names holding what could break a DXF file or a reader's
// table: each reaches the file inside its own value, as a valid table name
// that the entities on it name alike.
TEST(DxfLayers, HostileNamesStayInsideTheirValues)
{
    const std::u16string names[] = {
        u"line\nbreak", u"cr\rname",  u"caret^name",  u"back\\slash", u"caf\u00E9",
        u"less<more>",  u"tab\tname", u"colon:semi;", u"full\u3000 ",
    };
    // As the file holds them: forbidden characters become "_", a caret
    // goes out as the caret pair "^ ", what code page 932 lacks as "\U+".
    const std::string written[] = {
        "line_break", "cr_name",  "caret^ name", "back_slash", "caf\\U+00E9",
        "less_more_", "tab_name", "colon_semi_", "full",
    };
    ScratchFolder folder;
    DxfExporter out;
    out.settings.CNVTYPE = 1;
    out.settings.ENABLELAYER = 1;
    // The position in names becomes the document layer's index, which the loop over the entities
    // uses again.
    for (const auto& n : names)
        out.layerTable.push_back({0, 0, n});
    out.documentLayerCount = static_cast<int32_t>(std::size(names));
    ASSERT_EQ(odWriteDxfInit(), 1);
    ASSERT_EQ(out.WriteLineTypes(), 1);
    ASSERT_EQ(out.WriteLayers(), 1);
    // One line on each document layer, set apart by x = i, so the entities come out in the order
    // of names and can be compared with written by position.
    for (int i = 0; i < int(std::size(names)); ++i) {
        out.layerIndex = i;
        out.typeCode = 1;
        out.colourNumber = 1;
        tagDXFLINE line;
        (void)out.AssignLayer(line); // always 1
        line.start = {double(i), 0, 0};
        line.end = {double(i), 10, 0};
        ASSERT_EQ(odWriteDxfLineData(line), 1);
    }
    const auto file = folder / "hostile.dxf";
    const auto pairs = WrittenPairs(file);
    ASSERT_FALSE(pairs.empty()) << "a name broke the code/value lines";

    std::vector<std::string> tableNames, entityLayers;
    const auto table = Span(pairs, "TABLE", "LAYER", "ENDTAB");
    // Takes code 2 only inside a LAYER record, up to the next code 0. The table's head also has a
    // code 2 pair, its own name "LAYER", which would otherwise count as a layer.
    for (size_t i = 0; i + 1 < table.size(); ++i)
        if (table[i].code == 0 && table[i].value == "LAYER")
            for (size_t j = i + 1; j < table.size() && table[j].code != 0; ++j)
                if (table[j].code == 2)
                    tableNames.push_back(table[j].value);
    const auto entities = Span(pairs, "SECTION", "ENTITIES", "ENDSEC");
    // Code 8 is the layer an entity lies on; its spelling has to match the table's record exactly.
    for (const DxfPair& p : entities)
        if (p.code == 8)
            entityLayers.push_back(p.value);
    std::vector<std::string> expectedTable = {"0", "1"};
    expectedTable.insert(expectedTable.end(), std::begin(written), std::end(written));
    EXPECT_EQ(tableNames, expectedTable);
    EXPECT_EQ(entityLayers, std::vector<std::string>(std::begin(written), std::end(written)));

    // Both readers take the file; ezdxf finds nothing wrong but the one
    // name whose character has no form in code page 932 and so travels as
    // "\U+00E9" — a backslash that ezdxf, not decoding it, calls invalid.
    OracleReport ez = ReadWithEzdxf(file);
    ASSERT_TRUE(ez.ran) << ez.detail;
    // ExpectCleanAudit would fail on the one name that is expected to be reported, so each problem
    // is checked for that name instead.
    for (const std::string& problem : ez.problems)
        EXPECT_NE(problem.find("caf\\U+00E9"), std::string::npos) << problem;
    std::vector<std::string> ezLayers;
    for (const auto& l : ez.Of("LAYER"))
        if (l[0] != "Defpoints") // ezdxf adds it on reading
            ezLayers.push_back(l[0]);
    EXPECT_EQ(ezLayers, expectedTable);
    OracleReport dl = ReadWithDxflib(file);
    ASSERT_TRUE(dl.ran);
    // dxflib is held to the counts alone: 2 + 9 layers and one entity for each name.
    EXPECT_EQ(dl.Of("LAYER").size(), expectedTable.size());
    EXPECT_EQ(dl.Of("ENTITY").size(), std::size(names));
}

} // namespace
