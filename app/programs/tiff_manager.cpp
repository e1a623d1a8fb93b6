/*
 * Rewrites a TIFF, takes one page out of it or puts one page into it. Each job counts the pages,
 * decodes them one by one into a PageBitmap and hands them to a TiffPagesWriter, whose Commit
 * comes last, so that an early return leaves the target as it was. The result is the exit code; on
 * a Cancel it is 0 with `*error` left empty, so nothing harmless may write there beforehand.
 */
#include "app/programs/tiff_manager.h"

#include <algorithm>

#include "app/programs/page_bitmap.h"

namespace {

constexpr int kMaxExitCode = 255;

// Returns 0, the exit code of a failure, so that callers can set the message and leave in one
// statement.
int fail(std::string* error, std::string text)
{
    *error = std::move(text);
    return 0;
}

int32_t pagesOf(const std::filesystem::path& tiff, std::string* error)
{
    if (!IsTiffFile(tiff)) {
        *error = tiff.string() + " is not a TIFF file";
        return 0;
    }
    const int32_t pages = CountTiffPages(tiff);
    if (pages < 1)
        *error = tiff.string() + " holds no readable page";
    return pages;
}

// Read errors go to a string of their own: in `*error` they would turn a later Cancel into a
// reported failure. Such a page keeps an empty picture, as do those after kMaxThumbnailPages.
std::vector<PageChoice> pageChoices(const std::filesystem::path& tiff, int32_t pages)
{
    std::vector<PageChoice> choices;
    for (int32_t p = 1; p <= pages; ++p) {
        PageChoice c{p, PageLabel(p), {}};
        PageBitmap page;
        std::string unused; // a page without a picture is still offered
        if (p <= kMaxThumbnailPages && ReadTiffPage(tiff, p, &page, &unused))
            c.picture = PageImage(page).scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation);
        choices.push_back(std::move(c));
    }
    return choices;
}

} // namespace

int FinishRasterFile(const std::filesystem::path& tiff, std::string* error)
{
    const int32_t pages = pagesOf(tiff, error);
    if (pages < 1)
        return 0;
    TiffPagesWriter writer(tiff);
    if (!writer.ok())
        return fail(error, "cannot write beside " + tiff.string());
    for (int32_t p = 1; p <= pages; ++p) {
        PageBitmap page;
        if (!ReadTiffPage(tiff, p, &page, error))
            return 0;
        if (!writer.Add(page))
            return fail(error, "cannot write page " + std::to_string(p) + " of " + tiff.string());
    }
    if (!writer.Commit())
        return fail(error, "cannot write " + tiff.string());
    return 1;
}

int ExtractChosenPage(const std::filesystem::path& tiff, const std::filesystem::path& out,
                      const PageChooser& choose, std::string* error)
{
    const int32_t pages = pagesOf(tiff, error);
    if (pages < 1)
        return 0;
    const int page = choose(pageChoices(tiff, pages));
    if (page < 1 || page > pages)
        return 0; // Cancel
    PageBitmap bitmap;
    if (!ReadTiffPage(tiff, page, &bitmap, error))
        return 0;
    TiffPagesWriter writer(out);
    if (!writer.ok() || !writer.Add(bitmap) || !writer.Commit())
        return fail(error, "cannot write " + out.string());
    // Capped because an exit status keeps 8 bits: page 256 would arrive as 0 and look like a
    // Cancel.
    return std::min(page, kMaxExitCode);
}

int MergePage(const std::filesystem::path& existing, const std::filesystem::path& added,
              const PageChooser& choose, std::string* error)
{
    const int32_t pages = pagesOf(existing, error);
    if (pages < 1 || pagesOf(added, error) < 1)
        return 0;
    // Read before the user is asked, so that an unusable new page fails without a dialog.
    PageBitmap fresh;
    if (!ReadTiffPage(added, 1, &fresh, error))
        return 0;
    std::vector<PageChoice> choices = pageChoices(existing, pages);
    choices.push_back({pages + 1, QStringLiteral("末尾に追加"), {}});
    const int place = choose(choices);
    if (place < 1 || place > pages + 1)
        return 0; // Cancel
    TiffPagesWriter writer(existing);
    if (!writer.ok())
        return fail(error, "cannot write beside " + existing.string());
    // Runs one past the last page to reach the place for appending. With 3 pages, place 2 writes
    // 1, new, 3 and stops at 4; place 4 writes 1, 2, 3, new.
    for (int32_t p = 1; p <= pages + 1; ++p) {
        if (p == place) {
            if (!writer.Add(fresh))
                return fail(error, "cannot write " + existing.string());
            continue;
        }
        if (p > pages)
            break;
        PageBitmap page;
        if (!ReadTiffPage(existing, p, &page, error))
            return 0;
        if (!writer.Add(page))
            return fail(error, "cannot write " + existing.string());
    }
    if (!writer.Commit())
        return fail(error, "cannot write " + existing.string());
    return 1;
}

bool TiffManagerModeAsksUser(const std::vector<std::string>& args)
{
    return !args.empty() && (args[0] == "1" || args[0] == "2");
}

int RunTiffManager(const std::vector<std::string>& args, const PageChooser& choose,
                   std::string* error)
{
    // Cleared first, since the caller prints whatever text is left here.
    error->clear();
    if (args.size() == 2 && args[0] == "0")
        return FinishRasterFile(args[1], error);
    if (args.size() == 3 && args[0] == "1")
        return ExtractChosenPage(args[1], args[2], choose, error);
    if (args.size() == 3 && args[0] == "2")
        return MergePage(args[1], args[2], choose, error);
    return fail(error, "usage: TmTIFFMGR 0 TIFF | 1 TIFF OUT | 2 EXISTING NEW");
}
