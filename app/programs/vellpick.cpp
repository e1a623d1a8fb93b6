/*
 * Reads the page count, renders thumbnails into a scratch folder, lets the caller's chooser pick,
 * and turns anything but an offered page into 0.
 */
#include "app/programs/vellpick.h"

#include <algorithm>

#include "app/programs/program_files.h"

int RunVellpick(const std::vector<std::string>& args, const PopplerTools& tools,
                const PageChooser& choose, std::string* error)
{
    // Cleared first, so a 0 with no text means the chooser was cancelled.
    error->clear();
    if (args.size() != 1) {
        *error = "usage: Vellpick PDF";
        return 0;
    }
    PdfInfo info;
    if (!QueryPdf(tools, args[0], 0, 0, &info, error)) {
        *error = args[0] + " is not a readable PDF: " + *error;
        return 0;
    }
    const int offered = std::min(info.pages, kMaxOfferedPdfPage);
    std::vector<PageChoice> choices;
    {
        // QImage loads each file here, inside the block, while the scratch folder still exists; a
        // page without a picture keeps a null image.
        PrivateFolder scratch;
        std::map<int, std::filesystem::path> pictures;
        if (scratch.ok())
            pictures = RenderPdfThumbnails(tools, args[0], offered, kThumbnailSize, scratch.path());
        for (int p = 1; p <= offered; ++p) {
            PageChoice c{p, PageLabel(p), {}};
            if (auto it = pictures.find(p); it != pictures.end())
                c.picture = QImage(QString::fromStdString(it->second.string()));
            choices.push_back(std::move(c));
        }
    }
    const int answer = choose(choices);
    return answer >= 1 && answer <= offered ? answer : 0;
}
