// The work-state backup and its restore (see work_backup.h for the files).
//
// Saving, in order:
//   1. the Backup folder is made when missing; the index on the disk is
//      read, and the numbers of the drawings it lists are kept free;
//   2. each open drawing gets the lowest free number from a running count
//      (0, 1, … when there was no backup before) and is written as a
//      current-stamp document file through a temporary file and a rename;
//   3. the index goes to a temporary file beside Backup.dat and is renamed
//      onto it: from here on the new backup stands;
//   4. the drawings the old index listed are deleted, but only files named
//      Backup<N>.rvk in our own Backup folder: the index is data on the
//      disk and may list anything.
// Until step 3 the old index and every drawing it lists are untouched, so a
// writer killed on the way leaves the previous backup restorable; a kill
// in step 4 leaves only drawings nobody lists. A drawing that cannot be
// written (a full disk) ends the backup before step 3 when there is a
// previous one: an incomplete backup never replaces a whole one.
//
// Fields too long for the index: a title is cut to 255 units (a surrogate
// pair is not split) and keeps its terminator, since it only names the
// window. A document path or backup path longer than 259 units leaves its
// drawing out of the backup: a cut path would name another file, which the
// restore would then lock and a later Save would write to.
#include "document/work_backup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "document/doc_file.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/ui.h"

WorkBackupCheckpoint workBackupCheckpoint = nullptr;

namespace {

// The entry's fixed part: three strings and four ints.
constexpr size_t kEntryFixedBytes = 2 * (2 * kBackupPathUnits) + 2 * kBackupTitleUnits + 4 * 4;
// An index larger than this is not one of ours (255 windows at the most
// layers take well under 1 MiB).
constexpr uintmax_t kMaxIndexBytes = 64u << 20;

void checkpoint(const char* step)
{
    if (workBackupCheckpoint)
        workBackupCheckpoint(step);
}

void showError(const char16_t* text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error);
}

// Sets the backup-running flag for a scope.
class BackupRunning {
public:
    BackupRunning() { docApp().backupRunning = true; }
    ~BackupRunning() { docApp().backupRunning = false; }
    BackupRunning(const BackupRunning&) = delete;
    BackupRunning& operator=(const BackupRunning&) = delete;
};

// Paths are UTF-8 bytes on the disk and UTF-16 in the index; a path that
// is not valid UTF-8 has no UTF-16 form.
bool pathToUtf16(const std::filesystem::path& path, std::u16string& out)
{
    return utf8ToUtf16(path.native(), out);
}

bool utf16ToPath(const std::u16string& text, std::filesystem::path& out)
{
    std::string bytes;
    if (!utf16ToUtf8(text, bytes))
        return false;
    out = bytes;
    return true;
}

// The title before the modified mark.
std::u16string titleWithoutMark(const std::u16string& title)
{
    return title.substr(0, title.find(kModifiedMark));
}

// At most `units` units, a surrogate pair kept whole.
std::u16string cutTo(std::u16string text, size_t units)
{
    if (text.size() <= units)
        return text;
    text.resize(units);
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.pop_back();
    return text;
}

// Case is ignored for ASCII letters only; other scripts compare exactly.
bool equalIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// --- Little-endian fields --------------------------------------------------

void putI32(std::vector<uint8_t>& out, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// `units` UTF-16 units: the text, a terminator, zeros.
void putString(std::vector<uint8_t>& out, const std::u16string& text, size_t units)
{
    const std::u16string cut = cutTo(text, units - 1);
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = i < cut.size() ? cut[i] : u'\0';
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
}

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    size_t Left() const { return bytes_.size() - at_; }
    bool I32(int32_t& value)
    {
        if (Left() < 4)
            return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t{bytes_[at_ + static_cast<size_t>(i)]} << (8 * i);
        at_ += 4;
        value = static_cast<int32_t>(v);
        return true;
    }
    // A field of `units` units; false without a terminator in it.
    bool String(std::u16string& text, size_t units)
    {
        if (Left() < 2 * units)
            return false;
        text.clear();
        bool ended = false;
        for (size_t i = 0; i < units && !ended; ++i) {
            const auto c =
                static_cast<char16_t>(bytes_[at_ + 2 * i] | bytes_[at_ + 2 * i + 1] << 8);
            if (c == u'\0')
                ended = true;
            else
                text.push_back(c);
        }
        at_ += 2 * units;
        return ended;
    }
    bool Bytes(void* out, size_t n)
    {
        if (Left() < n)
            return false;
        std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f)
        return false;
    const std::optional<uint64_t> size = regularFileSize(f.get());
    if (!size || *size > kMaxIndexBytes)
        return false;
    bytes.resize(static_cast<size_t>(*size));
    return std::fread(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() &&
           std::fgetc(f.get()) == EOF;
}

// Writes `bytes` to a temporary file beside `target` and renames it onto
// the target (the file it leads to, when it is a link), which keeps its
// permissions; the temporary file goes on failure.
bool writeReplacing(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path target = saveTarget(path);
    if (target.empty())
        return false;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    (void)removeStaleTemporaries(folder); // what killed backups left here
    std::filesystem::path name;
    const int fd = createSaveTemporary(folder, &name);
    if (fd < 0)
        return false;
    bool ok = takeModeOf(fd, target);
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && syncFile(fd);
    if (ok)
        checkpoint("index");
    ok = ok && std::rename(name.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(name.c_str());
    // Closed only now: until the rename its lock keeps cleaners off it. The
    // data is synced, so closing cannot lose any.
    ::close(fd);
    if (!ok)
        return false;
    syncFolder(folder); // the rename is done; an unsynced folder still holds it
    return true;
}

// Deletes `listed` when it is one of our own drawings and a plain file (a
// link of that name is left alone).
void deleteOwnBackupFile(const std::filesystem::path& settingsFolder, const std::u16string& listed)
{
    std::filesystem::path path;
    if (!IsOwnBackupFile(settingsFolder, listed) || !utf16ToPath(listed, path))
        return;
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::regular)
        return;
    (void)std::filesystem::remove(path, ec); // one that cannot go is only left over
}

// The entry for `doc`, or false when a path does not fit its field.
bool makeEntry(CFsDoc& doc, const std::filesystem::path& backupPath, BackupEntry& entry)
{
    if (!pathToUtf16(backupPath, entry.backupPath) || entry.backupPath.size() >= kBackupPathUnits)
        return false;
    if (!pathToUtf16(doc.PathName(), entry.documentPath) ||
        entry.documentPath.size() >= kBackupPathUnits)
        return false;
    entry.title = cutTo(titleWithoutMark(doc.Title()), kBackupTitleUnits - 1);
    entry.currentLayer = doc.activeLayer;
    const int32_t layers =
        doc.HasLayerTable() ? std::clamp(doc.layerCount, 0, kBackupMaxLayers) : 0;
    entry.visible.resize(static_cast<size_t>(layers));
    for (int32_t i = 0; i < layers; ++i)
        entry.visible[static_cast<size_t>(i)] = doc.Layer(i).visible;
    entry.constructionShown = doc.RootGroup()->constructionShown;
    entry.modified = doc.IsModified();
    return true;
}

// Writes `doc` as a current-stamp document file, the document's own locks
// and stamp put back whatever the outcome.
bool writeDrawing(CFsDoc& doc, const std::filesystem::path& path)
{
    doc.UnlockFiles();
    CKTmHead& header = doc.RootGroup()->header;
    const uint32_t own = header.version;
    header.version = stamp::kCurrent;
    const bool ok = doc.WriteDocumentFile(path) != 0;
    header.version = own;
    doc.LockFiles();
    if (doc.HasLayerTable())
        doc.MakeEngineLayerCurrent(doc.activeLayer);
    return ok;
}

// Notes, like MessageWatch, whether a message was shown, and shows only
// the first error: on a full disk every drawing after the first fails the
// same way, and the user is told once.
class SaysOnce : public MessageWatch {
public:
    MessageAnswer messageBox(std::u16string_view text, std::u16string_view caption,
                             MessageButtons buttons, MessageIcon icon) override
    {
        if (shown() && buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        return MessageWatch::messageBox(text, caption, buttons, icon);
    }
};

// An open document the entry stands for: by path when it has one, else by
// title.
bool isOpen(const BackupEntry& entry)
{
    for (CFsDoc* doc : documentFrame().OpenDocuments()) {
        if (!entry.documentPath.empty()) {
            std::u16string path;
            if (pathToUtf16(doc->PathName(), path) && equalIgnoringCase(path, entry.documentPath))
                return true;
        } else if (equalIgnoringCase(titleWithoutMark(doc->Title()), entry.title)) {
            return true;
        }
    }
    return false;
}

// What an entry is matched by, as isOpen matches it: its document path,
// else its title; ASCII letters folded.
std::u16string matchKey(const BackupEntry& entry)
{
    std::u16string key =
        entry.documentPath.empty() ? u"title:" + entry.title : u"path:" + entry.documentPath;
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return key;
}

std::u16string decimal(size_t value)
{
    return toUtf16(std::to_string(value));
}

} // namespace

std::u16string BackupTooManyMessage(size_t most, size_t left)
{
    return u"一度に復帰できる図面は " + decimal(most) + u" 個までです\n残りの " + decimal(left) +
           u" 個は復帰していません";
}

// --- Index -----------------------------------------------------------------

int BackupIndex::Read(const std::filesystem::path& path)
{
    entries.clear();
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return 0;
    Reader r(bytes);
    char magic[kBackupMagicSize];
    int32_t count = 0;
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kBackupMagic, sizeof magic) != 0 ||
        !r.I32(count) || count < 0 || static_cast<size_t>(count) > r.Left() / (kEntryFixedBytes))
        return 0;
    std::vector<BackupEntry> read(static_cast<size_t>(count));
    for (BackupEntry& e : read) {
        int32_t layers = 0;
        if (!r.String(e.backupPath, kBackupPathUnits) ||
            !r.String(e.documentPath, kBackupPathUnits) || !r.String(e.title, kBackupTitleUnits) ||
            !r.I32(e.currentLayer) || e.currentLayer < 0 || e.currentLayer >= kBackupMaxLayers ||
            !r.I32(layers) || layers < 0 || layers > kBackupMaxLayers ||
            static_cast<size_t>(layers) * 4 + 8 > r.Left())
            return 0;
        e.visible.resize(static_cast<size_t>(layers));
        for (int32_t& v : e.visible)
            (void)r.I32(v); // the room was checked above
        (void)r.I32(e.constructionShown);
        (void)r.I32(e.modified);
    }
    entries = std::move(read);
    return 1;
}

std::vector<uint8_t> BackupIndex::Bytes() const
{
    std::vector<uint8_t> out(kBackupMagic, kBackupMagic + kBackupMagicSize);
    putI32(out, static_cast<int32_t>(entries.size()));
    for (const BackupEntry& e : entries) {
        putString(out, e.backupPath, kBackupPathUnits);
        putString(out, e.documentPath, kBackupPathUnits);
        putString(out, e.title, kBackupTitleUnits);
        putI32(out, e.currentLayer);
        const size_t layers = std::min(e.visible.size(), size_t{kBackupMaxLayers});
        putI32(out, static_cast<int32_t>(layers));
        for (size_t i = 0; i < layers; ++i)
            putI32(out, e.visible[i]);
        putI32(out, e.constructionShown);
        putI32(out, e.modified);
    }
    return out;
}

std::filesystem::path BackupFolder(const std::filesystem::path& settingsFolder)
{
    return settingsFolder / "Backup";
}

std::filesystem::path BackupIndexPath(const std::filesystem::path& settingsFolder)
{
    return settingsFolder / "Backup.dat";
}

bool IsOwnBackupFile(const std::filesystem::path& settingsFolder, const std::u16string& listed,
                     int32_t* number)
{
    std::filesystem::path path;
    if (!utf16ToPath(listed, path))
        return false;
    const std::string name = path.filename().native();
    constexpr std::string_view prefix = "Backup", suffix = ".rvk";
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Exactly the path the backup itself would write: no "..", no other
    // folder, no other spelling.
    if (path.native() != (BackupFolder(settingsFolder) / name).native())
        return false;
    if (number)
        *number = std::stoi(digits);
    return true;
}

// --- Commands ----------------------------------------------------------------

bool SaveWorkBackup(const std::filesystem::path& settingsFolder)
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_SAVE_TMP);
    WaitCursor wait;

    const std::filesystem::path folder = BackupFolder(settingsFolder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return false;

    BackupIndex old;
    std::set<int32_t> taken; // the numbers the index on the disk lists
    const bool hadBackup = old.Read(BackupIndexPath(settingsFolder)) && !old.entries.empty();
    if (hadBackup)
        for (const BackupEntry& e : old.entries) {
            int32_t n = 0;
            if (IsOwnBackupFile(settingsFolder, e.backupPath, &n))
                taken.insert(n);
        }

    BackupIndex index;
    bool complete = true;
    SaysOnce told;
    {
        BackupRunning running;
        int32_t next = 0;
        for (CFsDoc* doc : frame.OpenDocuments()) {
            while (taken.count(next) != 0)
                ++next;
            const std::filesystem::path path = folder / ("Backup" + std::to_string(next) + ".rvk");
            BackupEntry entry;
            if (!makeEntry(*doc, path, entry))
                continue;
            // A drawing that could not be written is left out of the index
            // (the writer has said why) and its number goes to the next: an
            // entry kept for it would make the restore open whatever file
            // of that name the next drawing or an older backup left there.
            if (!writeDrawing(*doc, path)) {
                complete = false;
                if (hadBackup)
                    break; // the previous backup stands; the rest would go unused
                continue;
            }
            index.entries.push_back(std::move(entry));
            ++next;
            checkpoint("drawing");
        }
    }
    if (!complete && !told.shown())
        showError(kCannotSave);
    // An incomplete backup (a disk running full) never replaces a whole
    // one: the drawings just written go and the previous backup stands.
    // Without one it is kept, since it loses nothing.
    if (!complete && hadBackup) {
        for (const BackupEntry& e : index.entries)
            deleteOwnBackupFile(settingsFolder, e.backupPath);
        return false;
    }

    if (!writeReplacing(BackupIndexPath(settingsFolder), index.Bytes())) {
        // The old backup stands; the drawings just written are nobody's.
        for (const BackupEntry& e : index.entries)
            deleteOwnBackupFile(settingsFolder, e.backupPath);
        if (!told.shown())
            showError(kCannotSave);
        return false;
    }
    checkpoint("committed");
    for (const BackupEntry& e : old.entries)
        deleteOwnBackupFile(settingsFolder, e.backupPath);
    return true;
}

void LoadWorkBackup(const std::filesystem::path& settingsFolder, size_t most)
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_LOAD_TMP);
    WaitCursor wait;

    BackupIndex index;
    if (!index.Read(BackupIndexPath(settingsFolder)) || index.entries.empty()) {
        showError(kBackupNotSaved);
        return;
    }
    std::vector<std::filesystem::path> files(index.entries.size());
    std::map<std::pair<dev_t, ino_t>, size_t> lastNaming; // backup file: last entry naming it
    std::vector<std::pair<dev_t, ino_t>> fileIds(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        if (!utf16ToPath(index.entries[i].backupPath, files[i]) ||
            ::stat(files[i].c_str(), &st) != 0) {
            showError(kBackupFileMissing);
            return;
        }
        fileIds[i] = {st.st_dev, st.st_ino};
        lastNaming[fileIds[i]] = i;
    }

    // Each drawing once, whatever the index repeats. A backup file holds the
    // drawing of the last entry naming it: a writer that keeps the entry of
    // a drawing it could not write and gives its number to the next lists
    // both. Of the entries standing for one drawing the first counts, as an
    // open drawing would match them all.
    std::vector<size_t> wanted;
    std::set<std::u16string> drawings;
    for (size_t i = 0; i < files.size(); ++i)
        if (lastNaming[fileIds[i]] == i && drawings.insert(matchKey(index.entries[i])).second)
            wanted.push_back(i);

    size_t restored = 0, left = 0;
    {
        BackupRunning running;
        for (const size_t i : wanted) {
            const BackupEntry& e = index.entries[i];
            if (isOpen(e))
                continue;
            if (restored == most) {
                ++left;
                continue;
            }
            ++restored;
            CFsDoc* doc = frame.CreateDocumentWindow();
            if (!doc) {
                showError(kBackupCannotOpen);
                break;
            }
            // A drawing that does not read stops the restore rather than
            // give the drawing's title to the new drawing the open leaves
            // in its place (that one has no path).
            if (!doc->OnOpenDocument(files[i]) || !doc->HasLayerTable() ||
                doc->PathName() != files[i]) {
                showError(kBackupCannotOpen);
                break;
            }
            doc->UnlockFiles(); // the backup file is not the drawing's own

            // The title first without a path, so that it is taken as given;
            // a drawing never saved then carries its title as its path name.
            std::filesystem::path own;
            if (!e.documentPath.empty() && utf16ToPath(e.documentPath, own)) {
                doc->SetPathName(own);
                doc->SetTitle(e.title);
                doc->LockFiles();
            } else {
                doc->SetPathName({});
                doc->SetTitle(e.title);
                std::filesystem::path titled;
                if (utf16ToPath(e.title, titled))
                    doc->SetPathName(titled);
            }

            if (e.currentLayer < doc->layerCount)
                doc->activeLayer = e.currentLayer;
            const size_t layers = std::min(e.visible.size(), static_cast<size_t>(doc->layerCount));
            for (size_t k = 0; k < layers; ++k)
                doc->Layer(static_cast<int32_t>(k)).visible = e.visible[k] & 1;
            doc->RootGroup()->constructionShown = e.constructionShown;
            doc->MakeEngineLayerCurrent(doc->activeLayer);
            doc->SetModifiedFlag(e.modified);
        }
    }
    frame.RefreshLayerCombo();
    if (left > 0)
        (void)ui().messageBox(BackupTooManyMessage(most, left), u"", MessageButtons::Ok,
                              MessageIcon::Warning);
}

int IsBackupUnneeded()
{
    for (CFsDoc* doc : documentFrame().OpenDocuments()) {
        if (doc->RootGroup()->Count() > 0 || doc->guideCount > 0)
            return 0;
        if (!doc->HasLayerTable())
            continue;
        for (int32_t i = 0; i < std::min(doc->layerCount, IMG_LAYER_COUNT); ++i)
            if (doc->Layer(i).blank == 0)
                return 0;
    }
    return 1;
}

bool HasWorkBackup(const std::filesystem::path& settingsFolder)
{
    std::error_code ec;
    return std::filesystem::exists(BackupIndexPath(settingsFolder), ec);
}
