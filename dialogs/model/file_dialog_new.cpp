/*
 * Carries the open and save dialogs: filter extensions, typed names, user folders, file details
 * and previews. The Run functions fill a CKFileDialogNew, show it through the dialog host and take
 * its results only after OK. Typed names go from OnFileNameOK to checkName, which resolves them
 * against folder, completes the extension and asks before a save overwrites a file. filterIndex
 * counts from 1, so entry i of extensions belongs to filter i + 1. A file locked by another holder
 * is previewed from a temporary copy.
 */
#include "dialogs/model/file_dialog_new.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "dialogs/model/dialog_host.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/install_folder.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace {

char16_t lower(char16_t c)
{
    // Folds ASCII letters alone, so the result does not depend on the locale.
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool endsWithNoCase(std::u16string_view text, std::u16string_view tail)
{
    // The size test comes first, because text.end() minus a longer tail would point before the
    // text.
    return text.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()),
                      [](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

bool equalNoCase(std::u16string_view a, std::u16string_view b)
{
    // With equal sizes the tail is the whole text, so the suffix test becomes a full comparison.
    return a.size() == b.size() && endsWithNoCase(a, b);
}

void showStop(std::u16string_view text, std::u16string_view caption)
{
    (void)ui().messageBox(text, caption, MessageButtons::Ok, MessageIcon::Error);
}

std::u16string replaceFirst(std::u16string text, std::u16string_view mark, std::u16string_view with)
{
    const size_t at = text.find(mark);
    if (at != std::u16string::npos)
        text.replace(at, mark.size(), with);
    return text;
}

std::u16string ascii(const std::string& text)
{
    // Widens byte by byte, which suits ASCII but would garble UTF-8.
    return std::u16string(text.begin(), text.end());
}

std::u16string localTimeText(time_t t)
{
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char text[32];
    // A four-digit year gives 16 characters, well within the buffer. strftime returns 0 when the
    // text does not fit, and the result is then empty.
    const size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
    return std::u16string(text, text + n);
}

uint32_t le32(std::string_view b, size_t at)
{
    // The step through uint8_t keeps a signed char such as 0xFF from spreading its sign over the
    // higher bytes. The caller must have checked that at + 3 lies within the data.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(std::string_view b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

std::optional<std::string> readWhole(const fs::path& path, size_t limit)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Tested before reading, so an oversized file is refused without being loaded. An empty file
    // gives an empty string, not nullopt.
    if (ec || size > limit)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

std::vector<std::u16string> FilterExtensions(std::u16string_view filters)
{
    std::vector<std::u16string> out;
    size_t at = 0;
    // Gives the text up to the next bar; a last field without a closing bar is not returned.
    const auto next = [&]() -> std::optional<std::u16string_view> {
        const size_t bar = filters.find(u'|', at);
        if (bar == std::u16string_view::npos)
            return std::nullopt;
        const std::u16string_view field = filters.substr(at, bar - at);
        at = bar + 1;
        return field;
    };
    for (;;) {
        const auto title = next();
        // An empty title is the end mark, as left by the double bar that closes a list.
        if (!title || title->empty())
            break;
        const auto pattern = next();
        if (!pattern)
            break;
        // Only the first pattern of a filter counts: "TIFF|*.tif;*.tiff|All|*.*||" gives ".tif"
        // and an empty entry. The wildcard filter keeps its empty entry so that positions still
        // match filterIndex.
        const std::u16string_view first = pattern->substr(0, pattern->find(u';'));
        const size_t dot = first.rfind(u'.');
        std::u16string extension;
        if (dot != std::u16string_view::npos && first.find(u'*', dot) == std::u16string_view::npos)
            for (const char16_t c : first.substr(dot))
                extension += lower(c);
        out.push_back(extension);
    }
    return out;
}

bool IsExtensionRecognised(std::u16string_view name, const std::vector<std::u16string>& extensions)
{
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    // The length includes the dot, so ".html" with 5 is refused whatever the list holds. ".tiff"
    // may be longer, but still has to be in the list.
    if (!endsWithNoCase(name, u".tiff") && name.size() - dot > 4)
        return false;
    const std::u16string_view extension = name.substr(dot);
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::u16string& e) {
        return !e.empty() && equalNoCase(extension, e);
    });
}

UserFolderPreset LoadUserFolderPreset(const fs::path& optionIni, int32_t n)
{
    UserFolderPreset preset;
    const CkProfileTmOption profile(optionIni);
    (void)profile.ReadUserFolder(n, preset.folder, preset.name, preset.picture);
    // Each missing value is filled on its own, so a preset with just a folder still gets a name.
    // The picture may stay empty, which ReloadUserFolders takes as none.
    if (preset.folder.empty())
        preset.folder = (InstallFolder().parent_path() / "Sample").u16string();
    if (preset.name.empty())
        preset.name = u"フォルダ" + ascii(std::to_string(n));
    return preset;
}

std::optional<DialogPicture> ReadBmpPicture(std::string_view b)
{
    constexpr size_t kFileHeader = 14;
    constexpr int64_t kMaxSide = 16384;
    // le32 and le16 check nothing themselves. The highest header field read below starts at 46 and
    // ends at byte 50, within the 54 required here.
    if (b.size() < kFileHeader + 40 || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    const uint64_t pixelOffset = le32(b, 10);
    const uint64_t infoSize = le32(b, 14);
    if (infoSize < 40 || infoSize > b.size() - kFileHeader)
        return std::nullopt;
    // Read as signed and widened to 64 bits, so that even the lowest 32-bit height can be negated
    // without overflow.
    const int64_t width = int32_t(le32(b, 18));
    const int64_t rawHeight = int32_t(le32(b, 22));
    const uint32_t bits = le16(b, 28);
    const uint32_t compression = le32(b, 30);
    const uint64_t used = le32(b, 46);
    const int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || compression != 0)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return std::nullopt;
    // The colour table lies between the headers and the pixels.
    uint64_t colours = 0;
    // A count of 0 or one too large means the full table: at 8 bits, 0 gives 256 colours and 16
    // gives 16.
    if (bits <= 8)
        colours = used != 0 && used < (1u << bits) ? used : (1u << bits);
    const uint64_t tableAt = kFileHeader + infoSize;
    // The table must end inside the file and before the pixels, which keeps the colour lookups
    // below within b.
    if (tableAt + colours * 4 > b.size() || pixelOffset < tableAt + colours * 4)
        return std::nullopt;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes, not 15.
    const uint64_t rowBytes = (uint64_t(bits) * uint64_t(width) + 31) / 32 * 4;
    // pixelOffset is compared first so that the unsigned subtraction cannot wrap. Past this test
    // each row read lies within the file.
    if (pixelOffset > b.size() || rowBytes * uint64_t(height) > b.size() - pixelOffset)
        return std::nullopt;

    DialogPicture picture(int32_t(width), int32_t(height), 0);
    for (int64_t y = 0; y < height; ++y) {
        const int64_t fileRow = rawHeight < 0 ? y : height - 1 - y; // bottom-up unless negative
        const std::string_view row = b.substr(size_t(pixelOffset + uint64_t(fileRow) * rowBytes));
        for (int64_t x = 0; x < width; ++x) {
            uint32_t colour = 0;
            if (bits <= 8) {
                const uint64_t bit = uint64_t(x) * bits;
                const uint32_t byte = uint8_t(row[size_t(bit / 8)]);
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 2 starts at bit 8
                // and is shifted by 4, x = 3 starts at bit 12 and is shifted by 0.
                const uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond a shortened table stays black, as the bytes there are not
                // colours.
                if (index < colours)
                    colour = le32(b, size_t(tableAt + index * 4)) & 0xFFFFFF;
            } else {
                const size_t at = size_t(x) * (bits / 8);
                // The bytes lie as blue, green, red and give 0xRRGGBB. The fourth byte of a 32-bit
                // pixel is ignored, as it is in the table entries.
                colour = uint32_t(uint8_t(row[at])) | uint32_t(uint8_t(row[at + 1])) << 8 |
                         uint32_t(uint8_t(row[at + 2])) << 16;
            }
            picture.At(int32_t(x), int32_t(y)) = colour;
        }
    }
    return picture;
}

std::optional<DialogPicture> LoadBmpThumbnail(const fs::path& path)
{
    const auto bytes = readWhole(path, size_t(64) << 20);
    if (!bytes)
        return std::nullopt;
    const auto full = ReadBmpPicture(*bytes);
    if (!full)
        return std::nullopt;
    // Both sides divided by the larger ratio; each pixel the mean of the
    // source pixels it covers (halftone stretching).
    const double ratio = std::max(full->width / double(kFolderPictureSize),
                                  full->height / double(kFolderPictureSize));
    // The short side of a very long picture can round to 0; the clamp keeps one pixel. A picture
    // smaller than the target has a ratio below 1 and is enlarged.
    const int32_t w = std::clamp(int32_t(full->width / ratio + 0.5), 1, kFolderPictureSize);
    const int32_t h = std::clamp(int32_t(full->height / ratio + 0.5), 1, kFolderPictureSize);
    DialogPicture out(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // With 3 source columns and w = 2, column 0 covers 0 up to 1 and column 1 covers 1 up
            // to 3, ends excluded. When enlarging, both ends can coincide; the max then keeps one
            // source pixel, so n is never 0.
            const int32_t x0 = x * full->width / w,
                          x1 = std::max(x0 + 1, (x + 1) * full->width / w);
            const int32_t y0 = y * full->height / h,
                          y1 = std::max(y0 + 1, (y + 1) * full->height / h);
            uint64_t sum[3] = {0, 0, 0};
            for (int32_t sy = y0; sy < y1; ++sy)
                for (int32_t sx = x0; sx < x1; ++sx) {
                    const uint32_t c = full->At(sx, sy);
                    sum[0] += c >> 16 & 0xFF;
                    sum[1] += c >> 8 & 0xFF;
                    sum[2] += c & 0xFF;
                }
            const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4 = 3
            // instead of 2.
            out.At(x, y) = uint32_t((sum[0] + n / 2) / n) << 16 |
                           uint32_t((sum[1] + n / 2) / n) << 8 | uint32_t((sum[2] + n / 2) / n);
        }
    return out;
}

FileInfoTexts ReadFileInfoTexts(const fs::path& path)
{
    FileInfoTexts info;
    struct statx st {};
    // Anything but a regular file leaves the texts empty, and UpdatePreview takes an empty size as
    // nothing to preview.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0 ||
        !S_ISREG(st.stx_mode))
        return info;
    info.size = ascii(std::to_string(st.stx_size)) + u" bytes";
    // A file system without birth times gives the last change instead.
    const auto& born = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
    info.created = localTimeText(time_t(born.tv_sec));
    info.modified = localTimeText(time_t(st.stx_mtime.tv_sec));
    info.accessed = localTimeText(time_t(st.stx_atime.tv_sec));
    return info;
}

bool FileHeldByAnother(const fs::path& path)
{
    // Not waited on: a FIFO under the name would hold a plain open until a
    // writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Start and length stay 0, which covers the whole file. The lock belongs to this descriptor,
    // so one that this program holds through another descriptor is reported too. A failed query
    // counts as held, whereas a file that cannot be opened counts as not held.
    struct flock probe {};
    probe.l_type = F_WRLCK; // conflicts with any lock of another holder
    probe.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

PreviewSource::PreviewSource(const fs::path& path)
{
    // A file that is not held is used in place; path_ stays empty when it cannot be opened.
    if (!FileHeldByAnother(path)) {
        if (std::ifstream(path, std::ios::binary))
            path_ = path;
        return;
    }
    // mkdtemp writes the folder's real name over the six X, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "TMPXXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    // Stored before copying, so the destructor removes the folder even when the copy fails.
    folder_ = pattern;
    std::error_code ec;
    // The copy keeps the file name and with it the extension.
    const fs::path copy = folder_ / path.filename();
    if (fs::copy_file(path, copy, fs::copy_options::none, ec))
        path_ = copy;
}

PreviewSource::~PreviewSource()
{
    // Empty when the file was used in place; there is nothing to remove then.
    if (folder_.empty())
        return;
    std::error_code ec;
    fs::remove_all(folder_, ec); // our own folder: nothing else is in it
}

CKFileDialogNew::CKFileDialogNew(bool isOpen, std::u16string_view filterList, fs::path startName,
                                 int32_t filter, fs::path ini)
    : CKFileDialogNew(DialogKind::FileDialogNew, isOpen, filterList, std::move(startName), filter,
                      std::move(ini))
{}

CKFileDialogNew::CKFileDialogNew(DialogKind kind, bool isOpen, std::u16string_view filterList,
                                 fs::path startName, int32_t filter, fs::path ini)
    : CjxDialog(kind), open(isOpen), filters(filterList), extensions(FilterExtensions(filterList)),
      filterIndex(filter), optionIni(std::move(ini))
{
    // For a path that ends in a separator, as RunCadFileDialog passes, this is the whole folder
    // and not its parent.
    folder = startName.parent_path();
    // The field gets the path as given; checkName takes an absolute one as it stands, whatever
    // folder is by then.
    name = startName.u16string();
    caption = open ? u"ファイルを開く" : kSaveAsCaption;
    ReloadUserFolders();
}

void CKFileDialogNew::ReloadUserFolders()
{
    for (int32_t n = 1; n <= kUserFolderCount; ++n) {
        // Presets are numbered from 1 in the settings and field names, the arrays from 0.
        userFolders[n - 1] = LoadUserFolderPreset(optionIni, n);
        folderPictures[n - 1] = userFolders[n - 1].picture.empty()
                                    ? std::nullopt
                                    : LoadBmpThumbnail(userFolders[n - 1].picture);
    }
}

void CKFileDialogNew::DoDataExchange(DataExchange& dx)
{
    dx.Text("name", name);
    dx.Choice("filter", filterIndex);
    dx.Check("preview", previewOn);
    for (int32_t n = 1; n <= kUserFolderCount; ++n) {
        const std::string field = "folderName" + std::to_string(n);
        // The field works on a copy, so text coming back on saving cannot rename the preset.
        std::u16string label = userFolders[n - 1].name;
        dx.Text(field, label); // shown only
    }
    if (!cadMode)
        return;
    // Text that does not parse takes a value outside the range, so the
    // range check reports it.
    dx.RangeDouble("rotation", rotation, -360, 360);
    dx.RangeDouble("scale", scale, 1e-6, 10000);
    dx.Check("textWidth", textWidth);
    dx.Check("group", group);
    dx.Check("layerAssign", layerAssign);
    dx.RangeInt("layer", layer, 1, 255);
    dx.Check("skipHidden", skipHidden);
}

bool CKFileDialogNew::FieldEnabled(std::string_view field) const
{
    if (field == "layer")
        return layerAssign;
    return true;
}

void CKFileDialogNew::OnEditClicked(std::string_view field)
{
    // previewOn must already hold the box's new state. Ticking the box draws nothing here; the
    // picture comes with the next UpdatePreview.
    if (field == "preview" && !previewOn)
        preview = {};
}

int CKFileDialogNew::OnButton(std::string_view button)
{
    if (button == "folderSettings") {
        // Presets and pictures are read again only when the callback answers true; without a
        // callback the button does nothing.
        if (editFolderPresets && editFolderPresets(folder))
            ReloadUserFolders();
        return kKeepOpen;
    }
    // Matches "folder" plus one character, such as "folder3". A number outside the presets is
    // ignored, which also keeps the index in GoToUserFolder valid.
    if (button.size() == 7 && button.substr(0, 6) == "folder") {
        const int32_t n = button[6] - '0';
        if (n >= 1 && n <= kUserFolderCount)
            (void)GoToUserFolder(n);
    }
    return kKeepOpen;
}

bool CKFileDialogNew::GoToUserFolder(int32_t n)
{
    // n must lie in 1 to kUserFolderCount; it is not checked here.
    const fs::path target = userFolders[n - 1].folder;
    std::error_code ec;
    // With an error code the test answers false instead of throwing, so a folder that cannot be
    // examined is reported like a missing one, and the current folder stays.
    if (!fs::is_directory(target, ec)) {
        std::u16string text =
            replaceFirst(std::u16string(kMissingFolder), u"%s", target.u16string());
        text = replaceFirst(text, u"%d", ascii(std::to_string(n)));
        (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    folder = target; // the name typed stays
    return true;
}

std::vector<std::u16string> SplitFileNames(std::u16string_view text)
{
    std::vector<std::u16string> names;
    // Without a quote the whole text is one name, spaces included.
    if (text.find(u'"') == std::u16string_view::npos) {
        if (!text.empty())
            names.emplace_back(text);
        return names;
    }
    // The text "a.tif" "b""c.tif" gives a.tif and b"c.tif; whatever stands between the quoted
    // names is skipped.
    for (size_t at = text.find(u'"'); at != std::u16string_view::npos;) {
        std::u16string name;
        size_t end = at + 1;
        for (; end < text.size(); ++end) {
            if (text[end] != u'"') {
                name += text[end];
            } else if (end + 1 < text.size() && text[end + 1] == u'"') {
                name += u'"'; // a quote of the name itself, doubled
                ++end;
            } else {
                break;
            }
        }
        // Names completed before it are still returned.
        if (end >= text.size())
            break; // an unclosed quote names nothing
        if (!name.empty())
            names.push_back(std::move(name));
        at = text.find(u'"', end + 1);
    }
    return names;
}

// The counterpart of SplitFileNames: a single name is quoted too, and quotes inside are doubled,
// so names with spaces or quotes come back whole. An empty name becomes a bare pair of quotes,
// which SplitFileNames drops.
std::u16string QuoteFileNames(const std::vector<std::u16string>& names)
{
    std::u16string text;
    for (const std::u16string& name : names) {
        if (!text.empty())
            text += u' ';
        text += u'"';
        for (const char16_t c : name) {
            if (c == u'"')
                text += u'"';
            text += c;
        }
        text += u'"';
    }
    return text;
}

int CKFileDialogNew::OnFileNameOK()
{
    // Cleared first, so a refusal does not leave the files of an earlier try behind.
    chosen.clear();
    chosenFiles.clear();
    if (!multiSelect) {
        const int refused = checkName(name, chosen);
        if (refused == 0)
            chosenFiles.push_back(chosen);
        return refused;
    }
    const std::vector<std::u16string> names = SplitFileNames(name);
    if (names.empty()) {
        showStop(kBadFileName, u"");
        return 1;
    }
    // One refused name keeps the dialog open with nothing taken.
    std::vector<fs::path> taken;
    for (const std::u16string& one : names) {
        fs::path path;
        if (checkName(one, path) != 0)
            return 1;
        taken.push_back(std::move(path));
    }
    chosenFiles = std::move(taken);
    // names was not empty and each name gave one path, so there is a first one.
    chosen = chosenFiles.front();
    return 0;
}

// Returns 0 with out set when the name is accepted, and 1 when it is refused or the user declines
// to overwrite. out is untouched on 1, so OnFileNameOK can pass its result member directly.
int CKFileDialogNew::checkName(std::u16string_view typed, fs::path& out)
{
    const fs::path given(typed);
    fs::path path = given.is_absolute() ? given : folder / given;
    const std::u16string file = path.filename().u16string();
    // An index outside the list is treated like a filter without an extension.
    const bool hasFilter = filterIndex >= 1 && size_t(filterIndex) <= extensions.size();
    const std::u16string_view own = hasFilter
                                        ? std::u16string_view(extensions[size_t(filterIndex - 1)])
                                        : std::u16string_view();
    // Judged on the name as typed, before an extension is added, because the messages below
    // concern what the user wrote.
    const bool recognised = IsExtensionRecognised(file, extensions);
    if (file.empty()) {
        showStop(kBadFileName, u"");
        return 1;
    }
    // A name whose short extension is none of the list's: the extension,
    // not the name, is what is wrong.
    const size_t dot = file.rfind(u'.');
    // If the list has neither type, "plan.dxf" has 4 characters from the dot and its extension is
    // blamed, while "plan.jpeg" has 5 and gets the message about the name, as does "plan".
    const std::u16string_view badNameOrExtension =
        recognised || dot == std::u16string::npos || file.size() - dot > 4 ? kBadFileName
                                                                           : kBadExtension;
    // Under a filter without an extension (all files) an open takes only
    // names of the list's types.
    if (open && own.empty() && !recognised) {
        showStop(badNameOrExtension, u"");
        return 1;
    }
    // Under a ".tif" filter "plan" becomes "plan.tif" and an unlisted "plan.xyz" becomes
    // "plan.xyz.tif". A listed extension stays, even when it belongs to another filter.
    if (!recognised && !own.empty())
        path += std::u16string(own);

    // Compared after the extension is added, so typing "plan" also finds the caller's plan.tif.
    const bool ownDocument =
        !callerPath.empty() && equalNoCase(path.u16string(), callerPath.u16string());
    if (!open && ownDocument && callerReadOnly) {
        showStop(path.u16string() + u" " + std::u16string(kWriteProtected), kSaveAsCaption);
        return 1;
    }
    std::error_code ec;
    if (fs::exists(path, ec)) {
        if (!open) {
            // The caller's own document is exempt, since a lock this program holds on it would
            // also count as held and block saving over it.
            if (!ownDocument && FileHeldByAnother(path)) {
                showStop(path.u16string() + u" " + std::u16string(kAlreadyOpen), kSaveAsCaption);
                return 1;
            }
            // Every file written over is asked about, a TIFF too: a save
            // changes what the user has.
            if (ui().messageBox(path.u16string() + u" " + std::u16string(kOverwriteQuestion),
                                caption, MessageButtons::YesNo,
                                MessageIcon::Warning) != MessageAnswer::Yes)
                return 1;
        }
    } else if (open) {
        // "plan.dxf" under the TIFF filter looked for plan.dxf.tif: what is
        // wrong is the extension the list does not know.
        showStop(badNameOrExtension, u"");
        return 1;
    }
    out = path;
    return 0;
}

std::u16string CKFileDialogNew::OnTypeChange(std::u16string_view typed) const
{
    // With ".tif" in the list, an empty field under a ".bmp" filter thus becomes "*.bmp".
    std::u16string result = typed.empty() ? std::u16string(u"*.tif") : std::u16string(typed);
    const size_t slash = result.find_last_of(u'/');
    // Only the part after the last slash is tested, so a dot in a folder name is not taken for an
    // extension.
    const std::u16string_view file =
        std::u16string_view(result).substr(slash == std::u16string::npos ? 0 : slash + 1);
    // "plan.tif" under a ".dxf" filter becomes "plan.dxf", while an unlisted "plan.xyz" becomes
    // "plan.xyz.dxf". file points into result and must not be used once result changes.
    if (IsExtensionRecognised(file, extensions))
        result.resize(result.rfind(u'.'));
    if (filterIndex >= 1 && size_t(filterIndex) <= extensions.size())
        result += extensions[size_t(filterIndex - 1)];
    // A filter without an extension leaves only the star of "*.tif", which names nothing.
    if (result == u"*")
        result.clear();
    return result;
}

void CKFileDialogNew::UpdatePreview(const fs::path& path)
{
    // The dates first: reading the file for its preview sets its access time.
    info = ReadFileInfoTexts(path);
    // With the preview off, the file details are still brought up to date.
    if (!previewOn)
        return;
    // Emptied before the checks below, so an early return does not leave the previous file's
    // picture beside the new details.
    preview = {};
    if (info.size.empty() || !renderPreview)
        return;
    // In CAD mode only the reader's thumbnail of a DXF file shows: DWG and
    // the sibling program's files have no reader on this platform, and the
    // append never opens them as documents.
    if (cadMode && !IsExtensionRecognised(path.filename().u16string(), {u".dxf"}))
        return;
    // Must live until renderPreview returns, because its destructor deletes the temporary copy.
    const PreviewSource source(path);
    if (!source.Path().empty())
        preview = renderPreview(source.Path(), kPreviewWidth, kPreviewHeight);
}

std::vector<fs::path> RunOpenFilesDialog(const fs::path& startName, std::u16string_view filters,
                                         const fs::path& optionIni)
{
    CKFileDialogNew dialog(true, filters, startName, 1, optionIni);
    dialog.multiSelect = true;
    if (dialogHost().Show(dialog) != kIdOk)
        return {};
    return dialog.chosenFiles;
}

std::optional<fs::path> RunCadFileDialog(const fs::path& startFolder, int32_t& filterIndex,
                                         CadAppendOptions& options, const fs::path& optionIni)
{
    // Joining an empty name adds a trailing separator, so the constructor takes startFolder itself
    // as the folder.
    CKFileDialogNew dialog(true, kCadAppendFilters, startFolder / "", filterIndex, optionIni);
    dialog.cadMode = true;
    dialog.previewOn = false;
    dialog.rotation = options.rotation;
    dialog.scale = options.scale;
    dialog.textWidth = options.textWidth;
    dialog.group = options.group;
    dialog.layerAssign = options.layerAssign;
    dialog.layer = options.layer;
    dialog.skipHidden = options.skipHidden;
    if (dialogHost().Show(dialog) != kIdOk || dialog.chosen.empty())
        return std::nullopt;
    // Written back only after OK, so cancelling leaves the caller's filter and options as they
    // were.
    filterIndex = dialog.filterIndex;
    // The values are matched by position, so their order must follow the fields of
    // CadAppendOptions.
    options = {dialog.rotation,    dialog.scale, dialog.textWidth, dialog.group,
               dialog.layerAssign, dialog.layer, dialog.skipHidden};
    return dialog.chosen;
}
