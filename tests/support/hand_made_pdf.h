// PDF files written by hand, for what Qt's PDF writer never writes: pages
// with layers (optional-content groups) in the places a catalog may keep
// them.
#pragma once

#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace hand_made_pdf {

// A rectangle in inches from the page's top-left corner.
struct InchRect {
    double x0, y0, x1, y1;
};

// A PDF file of `objects`, numbered from 1, the first the catalog.
inline std::string pdfFile(const std::vector<std::string>& objects, const char* version)
{
    std::string pdf = std::string("%PDF-") + version + "\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A layer of a hand-made layered PDF: its name (UTF-8), whether the PDF
// shows it at first, and its black rectangles.
struct PdfGroup {
    std::string name;
    bool shown = true;
    std::vector<InchRect> black;
};

// How the layered PDF keeps its layer list and its first configuration:
// both inside the catalog, the list an object of its own, or the
// configuration an object of its own.
enum class GroupPlacement { InCatalog, OwnProperties, OwnConfiguration };

// A PDF string of a name: a literal for plain ASCII, else UTF-16BE in hex.
inline std::string pdfText(const std::string& utf8)
{
    const bool plain =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (plain) {
        std::string out = "(";
        for (char c : utf8) {
            if (c == '(' || c == ')' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + ")";
    }
    std::string out = "<FEFF";
    for (const QChar u : QString::fromStdString(utf8)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u.unicode()));
        out += hex;
    }
    return out + ">";
}

// A one-page PDF of `outside` (drawn outside every layer) and `groups`, each
// group's rectangles in its own marked content.
inline std::string layeredPdf(double widthInches, double heightInches,
                              const std::vector<InchRect>& outside,
                              const std::vector<PdfGroup>& groups,
                              GroupPlacement placement = GroupPlacement::InCatalog)
{
    const double height = heightInches * 72;
    auto rect = [&](const InchRect& r) {
        char text[128];
        std::snprintf(text, sizeof text, "%g %g %g %g re f\n", r.x0 * 72, height - r.y1 * 72,
                      (r.x1 - r.x0) * 72, (r.y1 - r.y0) * 72);
        return std::string(text);
    };
    std::string content = "0 0 0 rg\n";
    for (const InchRect& r : outside)
        content += rect(r);
    std::string properties, list, off, on;
    const int firstGroup = 5; // objects 1-4: catalog, pages, page, content
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::string ref = std::to_string(firstGroup + int(i)) + " 0 R";
        content += "/OC /g" + std::to_string(i) + " BDC\n";
        for (const InchRect& r : groups[i].black)
            content += rect(r);
        content += "EMC\n";
        properties += "/g" + std::to_string(i) + " " + ref + " ";
        list += ref + " ";
        (groups[i].shown ? on : off) += ref + " ";
    }
    char page[256];
    std::snprintf(page, sizeof page,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Contents 4 0 R "
                  "/Resources << /Properties << %s>> >> >>",
                  widthInches * 72, height, properties.c_str());
    std::vector<std::string> objects = {"", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                                        "<< /Length " + std::to_string(content.size()) +
                                            " >>\nstream\n" + content + "endstream"};
    for (const PdfGroup& g : groups)
        objects.push_back("<< /Type /OCG /Name " + pdfText(g.name) + " >>");
    const std::string configuration =
        "<< /Order [" + list + "] /ON [" + on + "] /OFF [" + off + "] >>";
    const std::string own = std::to_string(objects.size() + 1) + " 0 R";
    switch (placement) {
    case GroupPlacement::InCatalog:
        objects[0] = "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + list + "] /D " +
                     configuration + " >> >>";
        break;
    case GroupPlacement::OwnProperties:
        objects[0] = "<< /Type /Catalog /Pages 2 0 R /OCProperties " + own + " >>";
        objects.push_back("<< /OCGs [" + list + "] /D " + configuration + " >>");
        break;
    case GroupPlacement::OwnConfiguration:
        objects[0] = "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + list + "] /D " +
                     own + " >> >>";
        objects.push_back(configuration);
        break;
    }
    return pdfFile(objects, "1.5");
}

} // namespace hand_made_pdf
