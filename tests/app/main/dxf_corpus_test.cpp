// The DXF append over a corpus of DXF files written by other programs,
// beside ezdxf (dxf_corpus.py, an outside reader run once over the same
// files). A long run, skipped unless TM_DXF_CORPUS names the folder:
//
//   TM_DXF_CORPUS=/usr/share/librecad build/test/tests/app/main/test_app_main_dxf_corpus
//
// (LibreCAD installs 1,335 DXF files there: its parts library, patterns
// and templates.) Every file is read, or refused with its reason; each
// entity kind the append converts is counted as the reader lists it and
// as ezdxf finds it in the model space, and every listed entity of those
// kinds must come through the conversion; the converted drawing is
// written by the DXF output and must pass ezdxf's audit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entities/group/group.h"
#include "exchange/dxfin/dxf_reader_library.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "operations/dxfin/dxf_convert_pass.h"
#include "operations/dxfin/dxf_text_convert.h"
#include "operations/dxfin/op_in_dxf.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// The kinds the append converts, by the names both sides count; the two
// polyline forms are one kind.
const char* const kConverted[] = {"LINE",  "POLYLINE", "ARC",     "CIRCLE", "TEXT",
                                  "MTEXT", "SOLID",    "ELLIPSE", "SPLINE"};

std::string KindOf(const std::string& type)
{
    return type == "LWPOLYLINE" ? "POLYLINE" : type;
}

bool Converted(const std::string& kind)
{
    return std::find(std::begin(kConverted), std::end(kConverted), kind) != std::end(kConverted);
}

struct Result {
    fs::path file;
    std::string refused;                     // why our reader refused it
    std::map<std::string, int> ours, theirs; // converted kinds only
    int notConverted = 0;                    // listed, but no entity came of it
    std::string theirFailure;
    int auditErrors = -1;
    std::string outputFailure;
};

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string field; std::getline(s, field, '\t');)
        f.push_back(field);
    return f;
}

TEST(DxfCorpus, ReadConvertedAndWrittenBackAsEzdxfReadsThem)
{
    const char* corpus = std::getenv("TM_DXF_CORPUS");
    if (!corpus || !*corpus)
        GTEST_SKIP() << "a long run: set TM_DXF_CORPUS to a folder of DXF files "
                        "(/usr/share/librecad holds LibreCAD's)";
    const fs::path folder = corpus;
    ScratchFolder scratch;
    fs::create_directories(scratch / "settings");
    fs::create_directories(scratch / "out");
    setSettingsFolder(scratch / "settings");

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](char c) { return char(std::tolower(c)); });
        if (entry.is_regular_file() && ext == ".dxf")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << folder;

    std::vector<Result> results;
    results.reserve(files.size()); // the maps below point into it
    std::ofstream listing(scratch / "list.txt");
    std::map<std::string, Result*> byOutput;
    for (size_t i = 0; i < files.size(); ++i) {
        Result& r = results.emplace_back();
        r.file = files[i];
        listing << "in\t" << files[i].string() << "\n";
        if (!odReadDxfFileFast(files[i].u16string(), u"", u"", 0, 0, 1, 1, nullptr)) {
            r.refused = odReadDxfError();
            continue;
        }
        DxfConversion conversion;
        conversion.target.layerAssignment = 1;
        conversion.target.skipHidden = 0;
        conversion.target.layerPens.assign(255, 7);
        DxfTextMeasure measure(nullptr);
        const DxfReaderSource source;
        std::vector<std::unique_ptr<CKRsVt>> ghost;
        (void)ConvertDxfEntities(source, conversion, measure, ghost);
        int listed = 0;
        for (int32_t e = 0; e < source.EntityCount(); ++e) {
            const std::string kind = KindOf(toUtf8(source.EntityName(e)));
            if (Converted(kind)) {
                ++r.ours[kind];
                ++listed;
            }
        }
        // Polygon and polyface meshes are POLYLINEs the pass leaves out on
        // purpose, and counts.
        int meshes = 0;
        for (const auto& [name, count] : conversion.leftOut)
            if (name == DxfMeshName(16) || name == DxfMeshName(64))
                meshes += count;
        r.notConverted = listed - meshes - int(ghost.size());
        CKRsVtGrp root;
        for (auto& entity : ghost)
            (void)root.AppendEntity(std::move(entity), 0);
        const fs::path out = scratch / "out" / (std::to_string(i) + ".dxf");
        DxfExporter exporter;
        exporter.settings.CNVTYPE = 1;
        exporter.documentLayerCount = 255;
        exporter.outputFile = std::fopen(out.c_str(), "wt");
        DxfOutputPath = out.u16string();
        if (exporter.WriteDrawing({}, root, 1189, 841)) {
            listing << "out\t" << out.string() << "\n";
            byOutput[out.string()] = &r;
        } else {
            r.outputFailure = "the output wrote nothing";
        }
    }
    listing.close();
    setSettingsFolder({});

    const fs::path report = scratch / "report.txt";
    const ProcessResult run = runProcess({"/usr/bin/python3", TM_DXF_CORPUS_SCRIPT,
                                          (scratch / "list.txt").string(), report.string()});
    ASSERT_TRUE(run.exitedWith(0)) << describe(run);
    std::map<std::string, Result*> byInput;
    for (Result& r : results)
        byInput[r.file.string()] = &r;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 3)
            continue;
        if (f[0] == "in" && byInput.count(f[1])) {
            Result& r = *byInput[f[1]];
            if (f[2] != "OK") {
                r.theirFailure = f.size() > 3 ? f[3] : "?";
                continue;
            }
            std::stringstream counts(f.size() > 3 ? f[3] : "");
            for (std::string kv; counts >> kv;) {
                const size_t eq = kv.find('=');
                const std::string kind = KindOf(kv.substr(0, eq));
                if (Converted(kind))
                    r.theirs[kind] += std::stoi(kv.substr(eq + 1));
            }
        } else if (f[0] == "out" && byOutput.count(f[1])) {
            Result& r = *byOutput[f[1]];
            if (f[2] == "FAIL")
                r.outputFailure = f.size() > 3 ? f[3] : "?";
            else
                r.auditErrors = std::stoi(f[2]);
        }
    }

    int read = 0, refused = 0, sameCounts = 0, auditClean = 0;
    for (const Result& r : results) {
        const std::string name = fs::relative(r.file, folder).string();
        if (!r.refused.empty()) {
            ++refused;
            // A refusal says why; a file ezdxf reads is not refused.
            EXPECT_TRUE(!r.theirFailure.empty()) << name << ": refused, " << r.refused;
            continue;
        }
        ++read;
        EXPECT_EQ(r.notConverted, 0) << name;
        if (r.theirFailure.empty()) {
            EXPECT_EQ(r.ours, r.theirs) << name << " (ours, then ezdxf's)";
            sameCounts += r.ours == r.theirs ? 1 : 0;
        }
        EXPECT_EQ(r.auditErrors, 0) << name << " written back " << r.outputFailure;
        auditClean += r.auditErrors == 0 ? 1 : 0;
    }
    std::printf("%zu files: %d read, %d refused; %d with the converted kinds' counts equal to "
                "ezdxf's; %d written back audit-clean\n",
                results.size(), read, refused, sameCounts, auditClean);
}

} // namespace
