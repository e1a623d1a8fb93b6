// pdfinfo's report is lines of "Key: value". The ones read here:
//   Pages:           2
//   Page size:       595.276 x 841.89 pts (A4)     (without -f/-l: page 1)
//   Page    2 size:  612 x 792 pts (letter)         (with -f/-l)
//   Page    2 rot:   90
// Anything else (other keys, a missing or odd value) is passed over, so a
// report of another Poppler version gives what it can.
#include "app/programs/poppler.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/programs/program_files.h"
#include "platform/process.h"

namespace {

// Takes blanks and tabs off both ends, and carriage returns off the back, without copying: the
// result points into the caller's text and must not outlive it. A text of blanks alone gives an
// empty view.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Accepts a decimal integer that fills the whole trimmed text: " 2" gives 2, while "2 pts", "+2",
// an empty text or a number beyond int gives false. from_chars skips no blanks itself, hence the
// trim. `*value` can change even on false ("2 pts" leaves 2 there), so it counts on true alone.
bool readInt(std::string_view s, int* value)
{
    s = trim(s);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

// "595.276 x 841.89 pts (A4)"
bool readSize(std::string_view s, double* width, double* height)
{
    s = trim(s);
    const char* p = s.data();
    const char* end = p + s.size();
    auto r = std::from_chars(p, end, *width);
    if (r.ec != std::errc())
        return false;
    // r.ptr stands just behind the width, so for "595.276 x 841.89 pts (A4)" the rest is "x 841.89
    // pts (A4)" once trimmed.
    std::string_view rest = trim(std::string_view(r.ptr, size_t(end - r.ptr)));
    if (rest.empty() || rest.front() != 'x')
        return false;
    rest = trim(rest.substr(1));
    // Where the height ends is not checked, unlike in readInt, because the unit and the paper name
    // follow it.
    r = std::from_chars(rest.data(), rest.data() + rest.size(), *height);
    // from_chars also reads "inf" and "nan", which no page measures.
    return r.ec == std::errc() && std::isfinite(*width) && std::isfinite(*height) && *width > 0 &&
           *height > 0;
}

// A file that cannot be opened reads as an empty text; callers then see an empty report or no
// detail, not an error.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first line of a tool's error output, for our own message.
std::string firstLine(const std::filesystem::path& path)
{
    std::string text = fileText(path);
    const size_t end = text.find('\n');
    // Without a line break `end` is npos and substr takes the whole text. The trimmed view points
    // into a temporary string, so it has to be copied within this statement.
    return std::string(trim(text.substr(0, end)));
}

// %g drops trailing zeros and keeps six significant digits: 400.0 becomes "400" and 203.2 stays
// "203.2".
std::string formatDpi(double dpi)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", dpi);
    return text;
}

// Runs a tool; on failure `*error` says what went wrong.
bool runTool(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
             const std::filesystem::path& out, const std::filesystem::path& err, std::string* error)
{
    ProcessOptions options;
    options.timeout = timeout;
    const ProcessResult r = runProcess(argv, options, ProcessRedirects{out, err});
    if (r.exitedWith(0))
        return true;
    // The tool's own words are added when it ran to an exit; for another outcome, describe() alone
    // has to explain the failure.
    std::string detail = r.outcome == ProcessResult::Outcome::Exited ? firstLine(err) : "";
    *error = argv[0] + " " + describe(r) + (detail.empty() ? "" : ": " + detail);
    return false;
}

} // namespace

// Sizes and rotations are gathered in maps by page and joined after the loop, so their lines may
// come in either order, a repeated line replaces the earlier one, and info.sizes ascends by page.
// A rotation without a size is dropped. For example, "Page 2 size: 612 x 792 pts" and "Page 2 rot:
// 90" give page 2 as 792 x 612.
PdfInfo ParsePdfInfo(std::string_view report)
{
    PdfInfo info;
    std::map<int, PdfPageSize> sizes;
    std::map<int, int> rotations;
    while (!report.empty()) {
        const size_t eol = report.find('\n');
        std::string_view line = report.substr(0, eol);
        // A last line without a line break empties the report, which ends the loop; otherwise the
        // report moves past the break, so blank lines are consumed too.
        report = eol == std::string_view::npos ? std::string_view() : report.substr(eol + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, colon));
        const std::string_view value = line.substr(colon + 1);
        if (key == "Pages") {
            int n = 0;
            if (readInt(value, &n) && n >= 0)
                info.pages = n;
            continue;
        }
        if (!key.starts_with("Page "))
            continue;
        // "Page size", "Page rot" (page 1) or "Page <n> size", "Page <n> rot".
        std::string_view rest = trim(key.substr(5));
        // "Page size" leaves "size", which has no blank, so page 1 stands. "Page    2 size" leaves
        // "2 size", split at its blank into 2 and "size".
        int page = 1;
        const size_t blank = rest.find(' ');
        if (blank != std::string_view::npos) {
            if (!readInt(rest.substr(0, blank), &page) || page < 1)
                continue;
            rest = trim(rest.substr(blank + 1));
        }
        if (rest == "size") {
            PdfPageSize s;
            s.page = page;
            if (readSize(value, &s.width, &s.height))
                sizes[page] = s;
        } else if (rest == "rot") {
            int rotation = 0;
            if (readInt(value, &rotation))
                rotations[page] = rotation;
        }
    }
    for (auto& [page, size] : sizes) {
        const auto r = rotations.find(page);
        // A remainder in C++ takes the sign of the dividend, so 180 is added before the second
        // one: 270 and -90 both come to 90 and swap the sides, 180 comes to 0 and does not.
        if (r != rotations.end() && ((r->second % 180) + 180) % 180 == 90)
            std::swap(size.width, size.height);
        info.sizes.push_back(size);
    }
    return info;
}

bool QueryPdf(const PopplerTools& tools, const std::filesystem::path& pdf, int first, int last,
              PdfInfo* info, std::string* error)
{
    // Removes the report and the error output on return, so both have to be read into memory
    // before this function ends.
    PrivateFolder scratch;
    if (!scratch.ok()) {
        *error = "cannot make a temporary folder";
        return false;
    }
    std::vector<std::string> argv = {tools.pdfinfo};
    if (first > 0) {
        argv.insert(argv.end(), {"-f", std::to_string(first), "-l", std::to_string(last)});
    }
    argv.push_back(pdf.string());
    const std::filesystem::path out = scratch.path() / "info.txt";
    if (!runTool(argv, tools.infoTimeout, out, scratch.path() / "info.err", error))
        return false;
    *info = ParsePdfInfo(fileText(out));
    // A report without a count counts as a failure, so true promises at least one page. `*info` is
    // already overwritten by then.
    if (info->pages <= 0) {
        *error = tools.pdfinfo + " reported no pages";
        return false;
    }
    return true;
}

// With -singlefile pdftoppm adds no page number to the prefix, which is why the picture can be
// looked for under the fixed name page.tif. A second call with the same folder replaces the first
// picture, so the caller has to be done with it by then.
bool RenderPdfPage(const PopplerTools& tools, const std::filesystem::path& pdf, int page,
                   double dpi, const std::filesystem::path& folder, std::filesystem::path* out,
                   std::string* error)
{
    const std::filesystem::path prefix = folder / "page";
    const std::string number = std::to_string(page);
    // The crop box, which is the page as shown and what pdfinfo measures;
    // pdftoppm renders the larger media box unless told.
    const std::vector<std::string> argv = {
        tools.pdftoppm, "-q",   "-mono", "-tiff", "-cropbox",    "-r",         formatDpi(dpi),
        "-f",           number, "-l",    number,  "-singlefile", pdf.string(), prefix.string()};
    std::error_code ec;
    std::filesystem::remove(folder / "page.tif", ec); // never read an earlier page's picture
    if (!runTool(argv, tools.renderTimeout, folder / "render.txt", folder / "render.err", error))
        return false;
    *out = folder / "page.tif";
    // An exit code of 0 is not taken as proof of a picture. `*out` is set before this test, so it
    // means something on true alone.
    if (!std::filesystem::is_regular_file(*out, ec)) {
        *error = tools.pdftoppm + " wrote no picture of page " + number;
        return false;
    }
    return true;
}

std::map<int, std::filesystem::path> RenderPdfThumbnails(const PopplerTools& tools,
                                                         const std::filesystem::path& pdf, int last,
                                                         int size,
                                                         const std::filesystem::path& folder)
{
    std::map<int, std::filesystem::path> pictures;
    const std::vector<std::string> argv = {tools.pdftoppm,
                                           "-q",
                                           "-png",
                                           "-scale-to",
                                           std::to_string(size),
                                           "-f",
                                           "1",
                                           "-l",
                                           std::to_string(last),
                                           pdf.string(),
                                           (folder / "thumb").string()};
    std::string error;
    // Pictures are a help to the choice, never needed: whatever the run
    // left is taken, page numbers in the names ("thumb-07.png").
    (void)runTool(argv, tools.infoTimeout, folder / "thumbs.txt", folder / "thumbs.err", &error);
    std::error_code ec;
    // Entries come in no particular order; the map sorts them by page. A folder that cannot be
    // listed sets `ec` and gives no entries, hence an empty map.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("thumb-") || !name.ends_with(".png"))
            continue;
        int page = 0;
        // The 10 is the length of "thumb-" (6) plus ".png" (4): "thumb-07.png" has 12 characters,
        // which leaves the two of "07", read as 7. The name tests above ensure at least 10
        // characters, so the subtraction cannot wrap.
        if (readInt(std::string_view(name).substr(6, name.size() - 10), &page) && page >= 1 &&
            page <= last)
            pictures[page] = entry.path();
    }
    return pictures;
}
