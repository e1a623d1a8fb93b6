// The file is held as a list of lines with their own line ends, so that an
// edit rewrites only the lines it concerns and every other byte of a UTF-16
// file comes back as it was.
#include "platform/profile.h"

#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// INI files are a few kilobytes; anything far larger is not one of ours and
// must not make us allocate without bound.
constexpr off_t kMaxFileBytes = 16 << 20;

struct Line {
    std::u16string text;
    std::u16string_view eol; // a literal: CR LF, LF, CR or none
};

enum class Load { Ok, Missing, Failed };

bool isBlank(char16_t c)
{
    // 0x1A is the old end-of-file mark, which some editors leave behind.
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x1A;
}

std::u16string_view trim(std::u16string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// What one line is, as views into its text.
struct Parsed {
    enum class Kind { Blank, Section, Key } kind = Kind::Blank;
    std::u16string_view name;
    std::optional<std::u16string_view> value;
};

Parsed parseLine(std::u16string_view s)
{
    Parsed p;
    s = trim(s);
    if (s.empty())
        return p;
    if (s.front() == u'[') {
        size_t close = s.rfind(u']');
        if (close != std::u16string_view::npos) {
            p.kind = Parsed::Kind::Section;
            p.name = trim(s.substr(1, close - 1));
            return p;
        }
    }
    p.kind = Parsed::Kind::Key;
    size_t eq = s.find(u'=');
    if (eq == std::u16string_view::npos) {
        p.name = s;
        return p;
    }
    p.name = trim(s.substr(0, eq));
    p.value = trim(s.substr(eq + 1));
    return p;
}

bool readWholeFile(const fs::path& path, std::string& bytes, Load& status,
                   struct stat* stamp = nullptr)
{
    // O_NONBLOCK keeps a FIFO in the path from stalling the open; only
    // regular files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        status = errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Failed;
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // A file that shrank meanwhile is taken as far as it went.
        bytes.resize(got);
    }
    ::close(fd);
    if (ok && stamp)
        *stamp = st; // taken before the read: a change during it shows next time
    status = ok ? Load::Ok : Load::Failed;
    return ok;
}

std::u16string decode(const std::string& bytes)
{
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xFE) {
        size_t units = (bytes.size() - 2) / 2; // an odd last byte is dropped
        text.resize(units);
        for (size_t i = 0; i < units; ++i)
            text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 + 2 * i]) |
                                            static_cast<uint8_t>(bytes[3 + 2 * i]) << 8);
        return text;
    }
    std::string_view in(bytes);
    if (in.starts_with("\xEF\xBB\xBF"))
        in.remove_prefix(3);
    if (utf8ToUtf16(in, text) || cp932ToUtf16(in, text))
        return text;
    (void)utf8ToUtf16(in, text, Unconvertible::Replace); // replaces what it cannot convert
    return text;
}

std::vector<Line> splitLines(std::u16string_view text)
{
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        std::u16string_view eol = c == u'\n' ? u"\n" : u"\r";
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            eol = u"\r\n";
        lines.push_back({std::u16string(text.substr(start, i - start)), eol});
        i += eol.size() - 1;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back({std::u16string(text.substr(start)), {}});
    return lines;
}

Load loadLines(const fs::path& path, std::vector<Line>& lines)
{
    lines.clear();
    if (path.empty())
        return Load::Failed;
    std::string bytes;
    Load status;
    if (!readWholeFile(path, bytes, status))
        return status;
    lines = splitLines(decode(bytes));
    return Load::Ok;
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int systemSync(int fd)
{
    return ::fsync(fd);
}

ProfileSyncFunction syncFunction = systemSync;

// The file a write replaces: through a symlink, the file it points to, so
// that the link stays. Empty when a link leads nowhere.
fs::path writeTarget(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_symlink(path, ec))
        return path;
    fs::path target = fs::canonical(path, ec);
    return ec ? fs::path() : target;
}

// The folder that holds a settings file, open for its lock and its sync.
//
// Writers lock the folder (flock, exclusive) from reading the file to the
// rename. The lock cannot sit on the file: the rename replaces its inode, so
// a writer waiting on the old one would go on to overwrite the new. A
// sidecar lock file would survive the rename too, but would be left beside
// every file the user exports settings to; the folder is there anyway, and
// its descriptor is the one that must be synced after the rename. Where the
// file system refuses flock on a folder (some network ones), writes go
// unlocked, as they always did there.
class Folder {
public:
    explicit Folder(const fs::path& file)
    {
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int fd() const { return fd_; }

    // False only when `wait` is false and another writer holds the lock.
    bool lock(bool wait)
    {
        if (fd_ < 0)
            return true;
        int r;
        do
            r = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
        while (r != 0 && errno == EINTR);
        return r == 0 || errno != EWOULDBLOCK;
    }

private:
    int fd_ = -1;
};

// Writes `bytes` to a new file beside `target` and renames it over the
// target, so readers see either the old or the new file, never a part; the
// caller holds `folder` locked.
bool replaceFile(const fs::path& target, const Folder& folder, const std::string& bytes)
{
    if (target.empty() || folder.fd() < 0)
        return false;
    struct stat old {};
    bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return false;

    // A hidden name beside the target: ".name.tmp<pid>-<serial>".
    const std::string stem = std::string(1, '.').append(target.filename().string()).append(".tmp") +
                             std::to_string(::getpid()) + "-";
    static unsigned serial = 0;
    int fd = -1;
    fs::path temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target.parent_path() / (stem + std::to_string(serial++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    if (ok && existed)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && syncFunction(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Until the folder is synced a crash may bring the old file back.
    return syncFunction(folder.fd()) == 0;
}

bool saveLines(const fs::path& target, const Folder& folder, const std::vector<Line>& lines)
{
    std::string bytes("\xFF\xFE", 2);
    auto put = [&bytes](std::u16string_view s) {
        for (char16_t c : s) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    };
    for (const Line& line : lines) {
        put(line.text);
        put(line.eol);
    }
    return replaceFile(target, folder, bytes);
}

enum class Change { Write, None, Refused };

void forgetParsedFiles();

// One read-modify-write of the file at `path` with its folder locked:
// `edit(lines, status)` changes the lines read and says what to do.
template <typename Edit>
bool rewrite(const fs::path& path, Edit edit)
{
    if (path.empty())
        return false;
    // Whatever the outcome, the next read looks at the disk.
    struct Forget {
        ~Forget() { forgetParsedFiles(); }
    } forget;
    const fs::path target = writeTarget(path);
    Folder folder(target.empty() ? path : target);
    folder.lock(true);
    std::vector<Line> lines;
    const Load status = loadLines(path, lines);
    switch (edit(lines, status)) {
    case Change::None: return true;
    case Change::Refused: return false;
    case Change::Write: break;
    }
    return saveLines(target, folder, lines);
}

// The writer's pid in a name of our temporary files for `prefix`
// (".name.tmp"): the prefix, the pid's digits, "-", the serial's digits.
std::optional<pid_t> temporaryOwner(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix))
        return std::nullopt;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    auto number = [](std::string_view digits) -> std::optional<uint64_t> {
        if (digits.empty() || digits.size() > 10)
            return std::nullopt;
        uint64_t v = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            v = v * 10 + static_cast<uint64_t>(c - '0');
        }
        return v;
    };
    const auto pid = number(name.substr(0, dash));
    const auto serial = number(name.substr(dash + 1));
    if (!pid || !serial || *pid == 0 || *pid > INT_MAX || *serial > UINT_MAX)
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// A write takes well under a second; a temporary file this old belongs to
// no write in progress, whatever process now has its pid.
constexpr time_t kStaleSeconds = 3600;

// Removes the temporary files of `path` that killed writers left. Only
// while no writer holds the folder; the next opening cleans otherwise.
void removeStaleTemporaries(const fs::path& path)
{
    if (path.empty())
        return;
    const fs::path target = writeTarget(path);
    if (target.empty())
        return;
    Folder folder(target);
    if (folder.fd() < 0 || !folder.lock(false))
        return;
    const int listFd = ::dup(folder.fd());
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    const std::string prefix = "." + target.filename().string() + ".tmp";
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(list)) {
        const auto owner = temporaryOwner(entry->d_name, prefix);
        if (!owner)
            continue;
        struct stat st {};
        if (::fstatat(folder.fd(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        const bool ownerGone = ::kill(*owner, 0) != 0 && errno == ESRCH;
        if (ownerGone || now - st.st_mtime > kStaleSeconds)
            ::unlinkat(folder.fd(), entry->d_name, 0);
    }
    ::closedir(list);
}

// Line range [begin, end) of the first section called `name`: begin is its
// header; end the next header or the end of the file.
struct SectionRange {
    size_t begin, end;
};

std::optional<SectionRange> findSection(const std::vector<Line>& lines, std::u16string_view name)
{
    name = trim(name);
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = parseLine(lines[i].text);
        if (p.kind != Parsed::Kind::Section || !sameName(p.name, name))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && parseLine(lines[end].text).kind != Parsed::Kind::Section)
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const std::vector<Line>& lines, SectionRange range,
                              std::u16string_view key)
{
    key = trim(key);
    for (size_t i = range.begin + 1; i < range.end; ++i) {
        Parsed p = parseLine(lines[i].text);
        if (p.kind == Parsed::Kind::Key && sameName(p.name, key))
            return i;
    }
    return std::nullopt;
}

bool isQuoted(std::u16string_view v)
{
    return v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
}

// The text to store for `value` so that reading gives it back: a value that
// reading would trim or unquote is put in double quotes, which the reader
// (and any other private-profile reader) removes again.
std::u16string storedForm(std::u16string_view value)
{
    if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()) || isQuoted(value)))
        return u"\"" + std::u16string(value) + u"\"";
    return std::u16string(value);
}

bool holdsLineBreakOrNul(std::u16string_view s)
{
    return s.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos;
}

bool writable(std::u16string_view section, std::u16string_view key)
{
    key = trim(key);
    return !holdsLineBreakOrNul(section) && !key.empty() && !holdsLineBreakOrNul(key) &&
           key.find(u'=') == std::u16string_view::npos && key.front() != u'[';
}

// Appends a line; a last line without an end gets CR LF first.
void insertLine(std::vector<Line>& lines, size_t at, std::u16string text)
{
    if (at > 0 && lines[at - 1].eol.empty())
        lines[at - 1].eol = u"\r\n";
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), Line{std::move(text), u"\r\n"});
}

// --- Parsed files kept for reading ---------------------------------------------
//
// Start-up reads hundreds of keys, and a history section may hold a
// thousand; parsing the file for each of them made a large file take
// seconds per group. A parsed file is kept with the stamp of the file it
// came from and serves while the file on the disk has that stamp.
//
// A stamp vouches for the bytes only once the clock has moved past the
// file's times: a rewrite in place within one clock tick (or the 2 s of a
// FAT volume) keeps them, size too when the text is as long. Such a recent
// file keeps its bytes, and each read compares them with the disk.

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0, changed = 0; // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

int64_t nanoseconds(const timespec& t)
{
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

FileStamp stampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

// Longer than any clock tick or file-system time resolution we meet.
constexpr int64_t kRecentNanoseconds = 2'000'000'000;

int64_t systemClock()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

ProfileClockFunction clockFunction = systemClock;

// A change within the window (or a time ahead of the clock) could come
// again without changing the stamp; `clock` was read before the file.
bool recent(const FileStamp& stamp, int64_t clock)
{
    return std::max(stamp.modified, stamp.changed) > clock - kRecentNanoseconds;
}

// ASCII case folded, as names compare.
std::u16string folded(std::u16string_view name)
{
    std::u16string out(name);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

// What a read can find in a file: the first section of each name and in it
// the first line of each key, with its value (none for a line without
// "="); names folded.
using KeyValues = std::unordered_map<std::u16string, std::optional<std::u16string>>;

struct ParsedFile {
    std::string path;
    FileStamp stamp;
    std::string bytes; // only while the stamp is recent
    std::unordered_map<std::u16string, KeyValues> sections;
};

void parse(ParsedFile& file, const std::string& bytes)
{
    KeyValues* current = nullptr; // lines before the first section, or a repeated one
    for (const Line& line : splitLines(decode(bytes))) {
        const Parsed p = parseLine(line.text);
        if (p.kind == Parsed::Kind::Section) {
            auto [at, added] = file.sections.try_emplace(folded(p.name));
            current = added ? &at->second : nullptr;
        } else if (p.kind == Parsed::Kind::Key && current) {
            current->try_emplace(folded(p.name),
                                 p.value ? std::optional<std::u16string>(*p.value) : std::nullopt);
        }
    }
}

class ParsedFiles {
public:
    // The value of `key` in `section`, as the file on the disk has it now.
    std::optional<std::u16string> value(const fs::path& path, std::u16string_view section,
                                        std::u16string_view key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const ParsedFile* file = current(path);
        if (!file)
            return std::nullopt;
        auto s = file->sections.find(folded(trim(section)));
        if (s == file->sections.end())
            return std::nullopt;
        auto k = s->second.find(folded(trim(key)));
        return k == s->second.end() ? std::nullopt : k->second;
    }

    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.clear();
    }

    ProfileFileCounts counts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_;
    }

private:
    static constexpr size_t kKept = 8;

    // The kept file for `path`, brought up to date and to the front; null
    // when the file does not read.
    const ParsedFile* current(const fs::path& path)
    {
        auto kept = std::find_if(files_.begin(), files_.end(),
                                 [&](const ParsedFile& f) { return f.path == path.native(); });
        struct stat st {};
        if (kept != files_.end() && ::stat(path.c_str(), &st) == 0 && stampOf(st) == kept->stamp &&
            kept->bytes.empty()) {
            files_.splice(files_.begin(), files_, kept);
            return &files_.front();
        }

        const int64_t clock = clockFunction();
        std::string bytes;
        Load status;
        if (path.empty() || !readWholeFile(path, bytes, status, &st)) {
            if (kept != files_.end())
                files_.erase(kept);
            return nullptr;
        }
        ++counts_.reads;
        const FileStamp stamp = stampOf(st);
        if (kept != files_.end() && kept->stamp == stamp && kept->bytes == bytes) {
            if (!recent(stamp, clock))
                std::string().swap(kept->bytes);
            files_.splice(files_.begin(), files_, kept);
            return &files_.front();
        }
        if (kept != files_.end())
            files_.erase(kept);

        ParsedFile file;
        file.path = path.native();
        file.stamp = stamp;
        parse(file, bytes);
        if (recent(stamp, clock))
            file.bytes = std::move(bytes);
        ++counts_.parses;
        files_.push_front(std::move(file));
        if (files_.size() > kKept)
            files_.pop_back();
        return &files_.front();
    }

    mutable std::mutex mutex_;
    std::list<ParsedFile> files_; // the most recently read first
    ProfileFileCounts counts_;
};

ParsedFiles& parsedFiles()
{
    static ParsedFiles files;
    return files;
}

void forgetParsedFiles()
{
    parsedFiles().forget();
}

} // namespace

ProfileFileCounts profileFileCounts()
{
    return parsedFiles().counts();
}

void setProfileClockFunction(ProfileClockFunction clock)
{
    clockFunction = clock ? clock : systemClock;
}

ProfileStore::ProfileStore(fs::path iniPath) : path_(std::move(iniPath))
{
    removeStaleTemporaries(path_);
}

void ProfileStore::setPath(fs::path iniPath)
{
    path_ = std::move(iniPath);
    removeStaleTemporaries(path_);
}

bool ProfileStore::createFile() const
{
    if (path_.empty())
        return false;
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::error_code ec;
        return errno == EEXIST && fs::is_regular_file(path_, ec);
    }
    bool ok = writeAll(fd, std::string("\xFF\xFE", 2));
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path_.c_str());
    forgetParsedFiles();
    return ok;
}

std::u16string ProfileStore::getString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue) const
{
    std::u16string value;
    const std::optional<std::u16string> found = parsedFiles().value(path_, section, key);
    if (found) {
        std::u16string_view v = *found;
        if (isQuoted(v))
            v = v.substr(1, v.size() - 2);
        value = v;
    } else {
        std::u16string_view d = defaultValue;
        while (!d.empty() && isBlank(d.back()))
            d.remove_suffix(1);
        value = d;
    }
    // The platform hands values back through a terminated buffer.
    size_t nul = value.find(u'\0');
    value.resize(std::min({value.size(), nul, kProfileValueMax}));
    return value;
}

int ProfileStore::getInt(std::u16string_view section, std::u16string_view key,
                         int defaultValue) const
{
    std::u16string text = getString(section, key);
    if (text.empty())
        return defaultValue;
    size_t i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        i = 1;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i] - u'0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1; // saturate, keep scanning digits
    }
    if (negative)
        v = -v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

namespace {

// The edits of one change on the lines read; each says whether it changed
// anything.

bool setKey(std::vector<Line>& lines, std::u16string_view section, std::u16string_view key,
            std::u16string_view value)
{
    std::u16string_view name = trim(key);
    auto range = findSection(lines, section);
    if (!range) {
        insertLine(lines, lines.size(), u"[" + std::u16string(trim(section)) + u"]");
        range = SectionRange{lines.size() - 1, lines.size()};
    }
    if (auto at = findKey(lines, *range, name)) {
        // Keep the key as the file spells it.
        std::u16string spelled(parseLine(lines[*at].text).name);
        lines[*at].text = spelled + u"=" + storedForm(value);
    } else {
        size_t after = range->begin;
        for (size_t i = range->begin + 1; i < range->end; ++i)
            if (!trim(lines[i].text).empty())
                after = i;
        insertLine(lines, after + 1, std::u16string(name) + u"=" + storedForm(value));
    }
    return true;
}

bool eraseKey(std::vector<Line>& lines, std::u16string_view section, std::u16string_view key)
{
    auto range = findSection(lines, section);
    std::optional<size_t> at = range ? findKey(lines, *range, key) : std::nullopt;
    if (!at)
        return false;
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(*at));
    return true;
}

bool eraseSection(std::vector<Line>& lines, std::u16string_view section)
{
    auto range = findSection(lines, section);
    if (!range)
        return false;
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(range->begin),
                lines.begin() + static_cast<ptrdiff_t>(range->end));
    return true;
}

} // namespace

void ProfileChanges::writeString(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view value)
{
    changes_.push_back(
        {Kind::Write, std::u16string(section), std::u16string(key), std::u16string(value)});
}

void ProfileChanges::writeInt(std::u16string_view section, std::u16string_view key, int value)
{
    writeString(section, key, toUtf16(std::to_string(value)));
}

void ProfileChanges::deleteKey(std::u16string_view section, std::u16string_view key)
{
    changes_.push_back({Kind::DeleteKey, std::u16string(section), std::u16string(key), {}});
}

void ProfileChanges::deleteSection(std::u16string_view section)
{
    changes_.push_back({Kind::DeleteSection, std::u16string(section), {}, {}});
}

bool ProfileStore::write(const ProfileChanges& changes) const
{
    using Kind = ProfileChanges::Kind;
    bool writes = false;
    for (const ProfileChanges::Change& c : changes.changes_) {
        if (c.kind != Kind::Write)
            continue;
        if (!writable(c.section, c.key) || holdsLineBreakOrNul(c.value))
            return false;
        writes = true;
    }
    if (changes.empty())
        return true;
    return rewrite(path_, [&](std::vector<Line>& lines, Load status) {
        // A file that does not read is never written over; a missing one
        // is made only for what a change puts in.
        if (status == Load::Failed)
            return Change::Refused;
        if (status == Load::Missing && !writes)
            return Change::None;
        bool changed = false;
        for (const ProfileChanges::Change& c : changes.changes_) {
            switch (c.kind) {
            case Kind::Write: changed = setKey(lines, c.section, c.key, c.value) || changed; break;
            case Kind::DeleteKey: changed = eraseKey(lines, c.section, c.key) || changed; break;
            case Kind::DeleteSection: changed = eraseSection(lines, c.section) || changed; break;
            }
        }
        return changed ? Change::Write : Change::None;
    });
}

bool ProfileStore::writeString(std::u16string_view section, std::u16string_view key,
                               std::u16string_view value) const
{
    ProfileChanges one;
    one.writeString(section, key, value);
    return write(one);
}

bool ProfileStore::writeInt(std::u16string_view section, std::u16string_view key, int value) const
{
    return writeString(section, key, toUtf16(std::to_string(value)));
}

bool ProfileStore::deleteKey(std::u16string_view section, std::u16string_view key) const
{
    ProfileChanges one;
    one.deleteKey(section, key);
    return write(one);
}

bool ProfileStore::deleteSection(std::u16string_view section) const
{
    ProfileChanges one;
    one.deleteSection(section);
    return write(one);
}

void setProfileSyncFunction(ProfileSyncFunction sync)
{
    syncFunction = sync ? sync : systemSync;
}

namespace {

fs::path& settingsFolderOverride()
{
    static fs::path folder;
    return folder;
}

} // namespace

fs::path settingsFolder()
{
    if (!settingsFolderOverride().empty())
        return settingsFolderOverride();
    const char* home = std::getenv("HOME");
    std::string base = home ? home : "";
    if (base.empty()) {
        // No HOME (a service or a stripped environment): the account's home.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            base = pw->pw_dir;
    }
    return fs::path(base) / ".config" / "Tessmarline";
}

void setSettingsFolder(fs::path folder)
{
    settingsFolderOverride() = std::move(folder);
}

ProfileStore applicationProfile()
{
    fs::path folder = settingsFolder();
    std::error_code ec;
    fs::create_directories(folder, ec); // a failure shows as failed writes
    return ProfileStore(folder / kApplicationProfileName);
}
