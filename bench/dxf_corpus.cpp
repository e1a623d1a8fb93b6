// The DXF append over a corpus of DXF files written by other programs (by
// default the 1,335 files LibreCAD installs: its parts library, patterns
// and templates), beside ezdxf, an outside reader run once over the same
// files (dxf_corpus.py, by argument vector).
//
// For every file: read by the program's reader or refused with its reason;
// each entity kind the append converts counted as the program converts it
// and as ezdxf finds it in the model space; the converted drawing written
// by the program's DXF output and audited by ezdxf. Prints one line per
// file that differs or fails, then the totals.
//
//   bench_dxf_corpus [folder]
//
// A long run (a minute or two), not a CI test.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "entities/group/group.h"
#include "exchange/dxfin/dxf_reader.h"
#include "exchange/dxfin/dxf_reader_library.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "operations/dxfin/dxf_convert_pass.h"
#include "operations/dxfin/dxf_text_convert.h"
#include "operations/dxfin/op_in_dxf.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/text.h"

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

struct Result {
    fs::path file;
    std::string refused;                     // why our reader refused it
    std::map<std::string, int> ours, theirs; // converted kinds only
    std::string theirFailure;
    int auditErrors = -1;
    std::string auditFailure;
};

} // namespace

int main(int argc, char** argv)
{
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("/usr/share/librecad");
    const fs::path scratch = fs::temp_directory_path() / ("dxf_corpus." + std::to_string(getpid()));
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

    std::vector<Result> results;
    std::ofstream listing(scratch / "list.txt");
    for (size_t i = 0; i < files.size(); ++i) {
        Result r;
        r.file = files[i];
        listing << "in\t" << files[i].string() << "\n";
        if (!odReadDxfFileFast(files[i].u16string(), u"", u"", 0, 0, 1, 1, nullptr)) {
            r.refused = odReadDxfError();
            results.push_back(std::move(r));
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
        // The converted kinds as the reader lists them, and how many of
        // those the pass could not make an entity of.
        std::map<std::string, int> fileKinds;
        for (int32_t e = 0; e < source.EntityCount(); ++e)
            ++fileKinds[KindOf(toUtf8(source.EntityName(e)))];
        size_t ghostTotal = ghost.size();
        size_t listed = 0;
        for (const char* kind : kConverted)
            listed += size_t(fileKinds[kind]);
        for (const char* kind : kConverted)
            if (fileKinds[kind])
                r.ours[kind] = fileKinds[kind];
        if (ghostTotal != listed)
            r.ours["(not converted)"] = int(listed - ghostTotal);
        CKRsVtGrp root;
        for (auto& entity : ghost)
            (void)root.AppendEntity(std::move(entity), 0);
        const fs::path out = scratch / "out" / (std::to_string(i) + ".dxf");
        DxfExporter exporter;
        exporter.settings.CNVTYPE = 1;
        exporter.documentLayerCount = 255;
        exporter.outputFile = std::fopen(out.c_str(), "wt");
        DxfOutputPath = out.u16string();
        if (exporter.WriteDrawing({}, root, 1189, 841))
            listing << "out\t" << out.string() << "\n";
        else
            r.auditFailure = "the output wrote nothing";
        results.push_back(std::move(r));
    }
    listing.close();

    const fs::path report = scratch / "report.txt";
    const ProcessResult run = runProcess({"/usr/bin/python3", TM_DXF_CORPUS_SCRIPT,
                                          (scratch / "list.txt").string(), report.string()});
    if (!run.exitedWith(0)) {
        std::fprintf(stderr, "ezdxf did not run: %s\n", run.message.c_str());
        return 1;
    }
    std::map<std::string, Result*> byInput, byOutput;
    for (size_t i = 0; i < results.size(); ++i) {
        byInput[results[i].file.string()] = &results[i];
        byOutput[(scratch / "out" / (std::to_string(i) + ".dxf")).string()] = &results[i];
    }
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, '\t');)
            f.push_back(field);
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
                if (std::find(std::begin(kConverted), std::end(kConverted), kind) !=
                    std::end(kConverted))
                    r.theirs[kind] += std::stoi(kv.substr(eq + 1));
            }
        } else if (f[0] == "out" && byOutput.count(f[1])) {
            Result& r = *byOutput[f[1]];
            if (f[2] == "FAIL")
                r.auditFailure = f.size() > 3 ? f[3] : "?";
            else
                r.auditErrors = std::stoi(f[2]);
        }
    }

    int read = 0, refused = 0, sameCounts = 0, auditClean = 0;
    for (const Result& r : results) {
        const std::string name = fs::relative(r.file, folder).string();
        if (!r.refused.empty()) {
            ++refused;
            std::printf("REFUSED  %s: %s%s\n", name.c_str(), r.refused.c_str(),
                        r.theirFailure.empty() ? "" : " (ezdxf cannot read it either)");
            continue;
        }
        ++read;
        if (r.ours == r.theirs) {
            ++sameCounts;
        } else {
            std::string diff;
            std::map<std::string, int> all = r.ours;
            all.insert(r.theirs.begin(), r.theirs.end());
            for (const auto& [kind, unused] : all) {
                const int a = r.ours.count(kind) ? r.ours.at(kind) : 0;
                const int b = r.theirs.count(kind) ? r.theirs.at(kind) : 0;
                if (a != b)
                    diff += " " + kind + " " + std::to_string(a) + "/" + std::to_string(b);
            }
            std::printf("COUNTS   %s:%s (ours/ezdxf)%s\n", name.c_str(), diff.c_str(),
                        r.theirFailure.empty() ? "" : (" ezdxf: " + r.theirFailure).c_str());
        }
        if (r.auditErrors == 0)
            ++auditClean;
        else
            std::printf("AUDIT    %s: %s\n", name.c_str(),
                        r.auditFailure.empty() ? (std::to_string(r.auditErrors) + " errors").c_str()
                                               : r.auditFailure.c_str());
    }
    std::printf("\n%zu files: %d read, %d refused; %d with the converted kinds' counts equal to "
                "ezdxf's; %d written back audit-clean\n",
                results.size(), read, refused, sameCounts, auditClean);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
