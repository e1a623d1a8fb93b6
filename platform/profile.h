// Profile store: settings kept as INI text with the private-profile rules the
// settings code relies on.
//
//   ProfileStore::createFile     creates a missing file holding only FF FE
//   ProfileStore::getString      value of a key, or the default
//   ProfileStore::getInt         integer value of a key, or the default
//   ProfileStore::writeString    sets a key, creating the section and file
//   ProfileStore::writeInt       "%d" form of writeString
//   ProfileStore::deleteKey      removes a key
//   ProfileStore::deleteSection  removes a section with all its lines
//   ProfileStore::write          a group of changes written as one
//   ProfileChanges               such a group, gathered before the write
//   setProfileSyncFunction       replaces fsync for the writes (tests)
//   profileFileCounts            files read and parsed so far (tests)
//   setProfileClockFunction      replaces the clock for reading (tests)
//   settingsFolder               the per-user settings folder
//   setSettingsFolder            overrides it (tests; an empty path restores it)
//   applicationProfile           the store that stands in for the registry
//
// Reading. Lines end at CR LF, LF or CR. A line whose first non-blank
// character is "[" and which holds a "]" starts a section named by the text
// between the "[" and the last "]"; any other non-blank line is a key, the
// text before its first "=" (a line without "=" is a key with no value,
// which reads as the default). Section names, keys and values are trimmed of
// blanks; names compare without regard to ASCII case. Only the first section
// of a name is searched and in it only the first line of a key, so the first
// match wins. A value enclosed in a pair of equal quotes loses them. A value
// is cut at 4095 characters (the platform's 4096-character buffer with its
// terminator). Trailing blanks of a default are dropped. Lines before the
// first section belong to no section. A file starting with FF FE is
// UTF-16LE; any other is UTF-8 (an EF BB BF mark is skipped), or code page
// 932 when it is not valid UTF-8. A missing, unreadable or malformed file
// reads as defaults; files over 16 MiB are refused.
//
// Writing. Every change reads the file, edits its lines and writes the whole
// file again as UTF-16LE with the mark FF FE; untouched lines (comments,
// blank lines, other sections) keep their text and line ends. A new key
// goes after the last non-blank line of its section, a new section at the
// end of the file, each ended by CR LF. The file is written to a temporary
// file ".name.tmp<pid>-<serial>" in the same folder, synced, renamed over
// the old one, and the folder synced: a failed write leaves the old file
// whole, and a write reported done survives a crash. Writers in any process
// take turns from reading the file to the rename (a lock on the folder), so
// concurrent writes of different keys all arrive. A value that reading
// would change (blanks at either end, or a pair of enclosing quotes) is
// stored inside double quotes, so every value up to 4095 characters reads
// back as written. A section, key or value holding CR, LF or NUL, and a key
// holding "=" or starting with "[", could not be read back as written: such
// writes are refused and change nothing.
//
// Several changes that belong together (a section rewritten with its count)
// go as one ProfileChanges: one read, one rewrite, one rename. A writer
// killed at any point leaves the file with all of them or with none, and
// no reader sees a part.
//
// Parsed once. A read parses the file and keeps what it looked up for the
// process, shared by every store of that path (stores are cheap to build
// and drop); later reads look up the kept file while it is the one on the
// disk: same identity, size and change times. A write through a store
// drops what is kept, so the next read sees it; so does another writer's
// rename over the file or a change of its size or times. A file changed
// within the last seconds is read and compared byte for byte at each read,
// since a rewrite in place in the same clock tick keeps its times. A few
// files are kept, the least recently read going first.
//
// Opening a store (a path given to the constructor or setPath) removes the
// temporary files of its file that killed writers left behind: those whose
// process is gone or that are hours old; never while a writer holds the
// folder. A store is not thread-safe; what is kept is shared under a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Longest value a read returns, in UTF-16 units.
inline constexpr size_t kProfileValueMax = 4095;

// Changes to one file, applied in their order by ProfileStore::write.
class ProfileChanges {
public:
    void writeString(std::u16string_view section, std::u16string_view key,
                     std::u16string_view value);
    void writeInt(std::u16string_view section, std::u16string_view key, int value);
    void deleteKey(std::u16string_view section, std::u16string_view key);
    void deleteSection(std::u16string_view section);

    bool empty() const { return changes_.empty(); }

private:
    friend class ProfileStore;
    enum class Kind : uint8_t { Write, DeleteKey, DeleteSection };
    struct Change {
        Kind kind;
        std::u16string section, key, value;
    };
    std::vector<Change> changes_;
};

class ProfileStore {
public:
    ProfileStore() = default;
    explicit ProfileStore(std::filesystem::path iniPath);

    const std::filesystem::path& path() const { return path_; }
    void setPath(std::filesystem::path iniPath);

    // Creates the file holding only the UTF-16LE mark FF FE when none exists
    // (an existing file is never touched). True when a file exists afterwards.
    [[nodiscard]] bool createFile() const;

    std::u16string getString(std::u16string_view section, std::u16string_view key,
                             std::u16string_view defaultValue = u"") const;
    // An optional sign and the decimal digits after it; text after them is
    // ignored, a value without digits gives 0, a missing key or an empty
    // value gives the default; values beyond the int range are clamped.
    int getInt(std::u16string_view section, std::u16string_view key, int defaultValue) const;

    // Each returns true when the file holds the change afterwards and it is
    // on disk (deleting what does not exist succeeds without writing).
    [[nodiscard]] bool writeString(std::u16string_view section, std::u16string_view key,
                                   std::u16string_view value) const;
    [[nodiscard]] bool writeInt(std::u16string_view section, std::u16string_view key,
                                int value) const;
    [[nodiscard]] bool deleteKey(std::u16string_view section, std::u16string_view key) const;
    [[nodiscard]] bool deleteSection(std::u16string_view section) const;
    // Every change in one rewrite of the file; refused whole (nothing
    // written) when any one of them would be refused alone. Deletions
    // alone of what is not there write nothing.
    [[nodiscard]] bool write(const ProfileChanges& changes) const;

private:
    std::filesystem::path path_;
};

// Reading's work in this process so far (tests count it): files whose
// bytes were read, and files parsed.
struct ProfileFileCounts {
    size_t reads = 0;
    size_t parses = 0;
};
ProfileFileCounts profileFileCounts();

// The clock that tells whether a file changed within the last seconds, in
// nanoseconds since 1970 (null restores the system's real-time clock).
using ProfileClockFunction = int64_t (*)();
void setProfileClockFunction(ProfileClockFunction clock);

// Writes sync the temporary file before the rename and the folder after it
// through `sync` (null restores fsync); it returns 0 on success, as fsync.
using ProfileSyncFunction = int (*)(int fd);
void setProfileSyncFunction(ProfileSyncFunction sync);

// $HOME/.config/Tessmarline unless set by setSettingsFolder.
std::filesystem::path settingsFolder();
void setSettingsFolder(std::filesystem::path folder);

// Name of the application profile's file in the settings folder.
inline constexpr const char* kApplicationProfileName = "Tessmarline.ini";

// The store in place of the registry profile: kApplicationProfileName in the
// settings folder, which is created when missing.
ProfileStore applicationProfile();
