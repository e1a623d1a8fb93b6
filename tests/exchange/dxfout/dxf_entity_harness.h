// What the entity, hatch and image output tests share: an exporter set up
// the way the output's driver leaves it for each entity, a file written
// through the writer library, and ezdxf's detailed reading of it
// (read_dxf_entities.py) besides dxflib's.
//
//   EntityOutput       exporter, output file and scratch folder of a test
//   ReadEntityDetails  ezdxf's audit and entity lines
//   ExpectSameFields   field by field, numbers within a relative 1e-9
#pragma once

#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "entities/rsvt.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "exchange/dxfout/dxf_writer.h"
#include "platform/process.h"
#include "tests/support/scratch_folder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

using Fields = std::vector<std::string>;

inline std::string N(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

inline void ExpectSameFields(const Fields& expected, const Fields& actual, const std::string& what,
                             double tolerance = 1e-9)
{
    bool same = expected.size() == actual.size();
    for (size_t i = 0; same && i < expected.size(); ++i) {
        double a, b;
        if (NumberField(expected[i], a) && NumberField(actual[i], b))
            same = std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(a));
        else
            same = expected[i] == actual[i];
    }
    if (!same) {
        std::string e, a;
        for (const auto& f : expected)
            e += f + " | ";
        for (const auto& f : actual)
            a += f + " | ";
        ADD_FAILURE() << what << "\n expected: " << e << "\n   actual: " << a;
    }
}

inline void ExpectSameLines(const std::vector<Fields>& expected, const std::vector<Fields>& actual,
                            const std::string& what, double tolerance = 1e-9)
{
    EXPECT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ExpectSameFields(expected[i], actual[i], what + " #" + std::to_string(i), tolerance);
}

inline OracleReport ReadEntityDetails(const std::filesystem::path& dxf)
{
    OracleReport report;
    const std::filesystem::path out = dxf.string() + ".entities.txt";
    // Debian's interpreter: the one on PATH may be another without ezdxf.
    ProcessResult run =
        runProcess({"/usr/bin/python3", TM_DXF_ENTITY_SCRIPT, dxf.string(), out.string()});
    std::ifstream in(out);
    if (!run.exitedWith(0)) {
        report.detail = describe(run) + " " + std::string(std::istreambuf_iterator<char>(in), {});
        return report;
    }
    std::string line;
    while (std::getline(in, line)) {
        Fields fields;
        std::string field;
        std::istringstream split(line);
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        if (fields.size() >= 3 && fields[0] == "AUDIT") {
            report.auditErrors = std::atoi(fields[1].c_str());
            report.auditFixes = std::atoi(fields[2].c_str());
        } else if (!fields.empty() && fields[0] == "PROBLEM") {
            report.problems.push_back(line);
        }
        report.lines.push_back(std::move(fields));
    }
    report.ran = report.auditErrors >= 0;
    return report;
}

// The entity lines of one space without the space and, when asked, without
// layer and colour.
inline std::vector<Fields> SpaceOf(const OracleReport& report, const std::string& space,
                                   bool keepHeader = false)
{
    std::vector<Fields> out;
    for (const Fields& f : report.Of("ENTITY"))
        if (f.size() >= 4 && f[0] == space) {
            Fields rest = {f[1]};
            rest.insert(rest.end(), f.begin() + (keepHeader ? 2 : 4), f.end());
            out.push_back(std::move(rest));
        }
    return out;
}

// An exporter with an open output file on an A4 sheet in millimetres and
// a fresh writer database.
struct EntityOutput {
    ScratchFolder folder;
    DxfExporter exporter;
    std::filesystem::path dxf = folder / "out.dxf";

    EntityOutput()
    {
        exporter.sheetWidth = 210;
        exporter.sheetHeight = 297;
        exporter.outputFile = std::fopen((folder / "caller.dxf").c_str(), "wt");
        EXPECT_NE(exporter.outputFile, nullptr);
        EXPECT_EQ(odWriteDxfInit(), 1);
    }

    // The state the driver sets before it hands an entity to the writers.
    void Current(const CKRsVt& e)
    {
        exporter.currentEntity = &e;
        exporter.currentDimension = e.IsDimension() ? &e : nullptr;
        exporter.colourNumber = e.pen / 2;
        exporter.layerIndex = e.layer;
        exporter.typeCode = e.GetType();
        exporter.lineTypeIndex = 0;
        exporter.widthClass = 0;
        if (exporter.typeCode >= 1 && exporter.typeCode <= 14)
            (void)e.GetLineAttr(exporter.lineTypeIndex,
                                exporter.widthClass); // kinds without keep 0
    }

    int Write(const CKRsVt& e, const std::u16string& block = u"")
    {
        Current(e);
        return exporter.WriteEntity(block);
    }

    // Writes the database to the file and reads it back.
    OracleReport Read()
    {
        EXPECT_EQ(odWriteDxfFile(dxf.u16string(), u"", u"", 0, 3), 1);
        return ReadEntityDetails(dxf);
    }
};

inline void ExpectCleanAudit(const OracleReport& report)
{
    ASSERT_TRUE(report.ran) << report.detail;
    EXPECT_EQ(report.auditErrors, 0);
    EXPECT_EQ(report.auditFixes, 0);
    for (const std::string& p : report.problems)
        ADD_FAILURE() << p;
}
