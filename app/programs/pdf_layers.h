// The layers of a PDF (its optional-content groups), which Poppler's tools
// do not report: qpdf, started by argument vector like them, describes the
// PDF's objects as JSON and writes copies with other groups shown.
//
//   PdfLayer            a group's name and whether the PDF shows it at first
//   PdfLayers           the groups in the order of the PDF's group list,
//                       with the object that holds which of them are shown
//   ParsePdfLayers      reads qpdf's JSON description (version 2)
//   QueryPdfLayers      runs qpdf --json on a PDF
//   WritePdfLayerAlone  a copy of the PDF that shows one group and hides the
//                       others, or hides all of them (what is left is the
//                       drawing outside every group)
//
// A PDF without groups, or one qpdf cannot describe, has no layers; that
// is never an error, the PDF is then converted as it is shown.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/programs/poppler.h"

struct PdfLayer {
    std::string name; // UTF-8
    bool visible = true;
};

struct PdfLayers {
    std::vector<PdfLayer> layers;
    // The groups' objects ("12 0 R"), the object ("obj:3 0 R") whose value
    // holds the default configuration, that value as JSON, and the keys
    // leading from it to the configuration (none when it is the holder).
    std::vector<std::string> references;
    std::string holder;
    std::string holderValue;
    std::vector<std::string> configurationKeys;
};

PdfLayers ParsePdfLayers(std::string_view json);

// False with `*error` set when qpdf cannot be run or cannot read the PDF.
[[nodiscard]] bool QueryPdfLayers(const PopplerTools& tools, const std::filesystem::path& pdf,
                                  PdfLayers* layers, std::string* error);

// `layer` indexes `layers.layers`; -1 hides every group.
[[nodiscard]] bool WritePdfLayerAlone(const PopplerTools& tools, const std::filesystem::path& pdf,
                                      const PdfLayers& layers, int layer,
                                      const std::filesystem::path& out, std::string* error);
