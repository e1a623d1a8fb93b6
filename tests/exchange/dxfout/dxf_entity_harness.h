// What the entity, hatch and image output tests share: an exporter set up
// the way the output's driver leaves it for each entity, a file written
// through the writer library, and ezdxf's detailed reading of it
// (read_dxf_entities.py) besides dxflib's.
//
//   EntityOutput       exporter, output file and scratch folder of a test
//   ReadEntityDetails  ezdxf's audit and entity lines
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
