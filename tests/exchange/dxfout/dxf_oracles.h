// The outside readers the DXF writer's tests compare with, and a plain
// reading of the file's group-code pairs.
//
//   ReadWithEzdxf    ezdxf's audit and what it found (read_dxf.py)
//   ReadWithDxflib   what dxflib's reader reports, in the same line form
//   ReadPairs        the file as (group code, value) pairs
//   Hex16            a text as read_dxf.py prints texts
//   N                a number as the readers' lines print it
//   ExpectCleanAudit  ezdxf read the file and its audit found nothing
//   ExpectSameFields, ExpectSameLines  field by field, numbers within a
//                    relative tolerance
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct OracleReport {
    bool ran = false;   // the reader started and finished
    std::string detail; // why not, for the failure message
    int auditErrors = -1;
    int auditFixes = -1;
    std::vector<std::string> problems;
    // The report's lines, split at tabs.
    std::vector<std::vector<std::string>> lines;

    // The lines that begin with `kind`, without it.
    std::vector<std::vector<std::string>> Of(const std::string& kind) const;
    // The entity lines of one space, without "ENTITY" and the space.
    std::vector<std::vector<std::string>> Space(const std::string& space) const;
};

using Fields = std::vector<std::string>;

std::string N(double v);
void ExpectCleanAudit(const OracleReport& report);
void ExpectSameFields(const Fields& expected, const Fields& actual, const std::string& what,
                      double tolerance = 1e-9);
void ExpectSameLines(const std::vector<Fields>& expected, const std::vector<Fields>& actual,
                     const std::string& what, double tolerance = 1e-9);

OracleReport ReadWithEzdxf(const std::filesystem::path& dxf);

// ENTITY <space> <type> <layer> <colour> <linetype> <fields...> lines for
// the entities dxflib reports (texts decoded from code page 932 and given
// as Hex16), and LAYER <name> <colour> <linetype> lines.
OracleReport ReadWithDxflib(const std::filesystem::path& dxf);

struct DxfPair {
    int code;
    std::string value;
};
// False when a code line is not an integer or a value line is missing.
bool ReadPairs(const std::filesystem::path& dxf, std::vector<DxfPair>& pairs);

std::string Hex16(const std::u16string& text);
// "1.5" -> true and 1.5; false for a field that is no number.
bool NumberField(const std::string& field, double& value);
