// The work-state backup: every open drawing, with the state its document
// file does not hold (title, path, current layer, layer visibility, the
// construction-lines flag, the modified value), saved into the Backup
// folder of the settings folder and restored later into new windows.
//
//   BackupIndex          the index file Backup.dat, in memory
//   SaveWorkBackup       the save command (CFscApp::OnSaveTmp calls it)
//   LoadWorkBackup       the restore command (CFscApp::OnLoadTmp)
//   IsBackupUnneeded     1 when no open drawing holds anything to back up
//                        (CFscApp::OnUpdateSaveTmp; also the auto-backup
//                        timer's test)
//   HasWorkBackup        the restore command's update rule
//                        (CFscApp::OnUpdateLoadTmp)
//
// Files, in the settings folder S: the drawings S/Backup/Backup<N>.rvk
// (current-stamp document files) and the index S/Backup.dat:
//
//   magic    18 bytes  "TM_BACKUP_FILE_V40", no terminator
//   count    i32       entries
//   entry    backup path 520 bytes, document path 520 bytes (UTF-16,
//            zero-terminated, at most 259 units), title 512 bytes (at most
//            255 units), current layer i32, layer count n i32, n visible
//            flags i32, construction lines shown i32, modified i32
//
// All little-endian, no padding; the bytes after a string's terminator are
// zero.
//
// Crash safety: a backup never overwrites or deletes what the index on the
// disk lists before the new index is in place. New drawings take numbers the
// old index does not use, each is written to a temporary file and renamed,
// the index likewise; only then are the old drawings deleted. A writer
// killed at any point leaves either the old backup or the new one whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr char kBackupMagic[] = "TM_BACKUP_FILE_V40"; // 18 bytes on disk
inline constexpr size_t kBackupMagicSize = 18;
inline constexpr size_t kBackupPathUnits = 260;  // 520 bytes with the terminator
inline constexpr size_t kBackupTitleUnits = 256; // 512 bytes with the terminator
inline constexpr int32_t kBackupMaxLayers = 255;

// Restore messages.
inline constexpr char16_t kBackupNotSaved[] = u"復帰できません\n未保存です";
inline constexpr char16_t kBackupFileMissing[] =
    u"復帰できません\nバックアップファイルが見つかりません";
inline constexpr char16_t kBackupCannotOpen[] = u"復帰できません\nバックアップファイルを開けません";

// Most windows one restore opens. Every restored drawing takes a window and
// its layer images; an index is data on the disk and may list thousands of
// drawings, which would hold the program for minutes and exhaust memory. A
// working session keeps far fewer open. The drawings past the limit stay in
// the backup, and the user is told how many did not come back; a second
// restore opens them, since the first ones then match open drawings.
inline constexpr size_t kBackupMaxRestored = 64;
// "一度に復帰できる図面は <most> 個までです\n残りの <left> 個は復帰していません".
std::u16string BackupTooManyMessage(size_t most, size_t left);

struct BackupEntry {
    std::u16string backupPath;   // at most 259 units
    std::u16string documentPath; // empty for a drawing never saved
    std::u16string title;        // without the modified mark; at most 255 units
    int32_t currentLayer = 0;
    std::vector<int32_t> visible; // one flag per layer, at most 255
    int32_t constructionShown = 1;
    int32_t modified = 0;

    void FreeArrays() { std::vector<int32_t>().swap(visible); }
};

struct BackupIndex {
    std::vector<BackupEntry> entries;

    // 1 when `path` holds a whole index: the magic, a count and entries
    // that fit in the file, layer counts of at most 255, every string
    // terminated within its field and current layers in 0 … 254. 0 (and
    // no entries) for anything else.
    [[nodiscard]] int Read(const std::filesystem::path& path);
    // The file's bytes, each string cut to its field with its terminator.
    [[nodiscard]] std::vector<uint8_t> Bytes() const;
    void FreeEntries() { entries.clear(); }
    void Clear() { std::vector<BackupEntry>().swap(entries); }
};

// S/Backup and S/Backup.dat.
std::filesystem::path BackupFolder(const std::filesystem::path& settingsFolder);
std::filesystem::path BackupIndexPath(const std::filesystem::path& settingsFolder);

// True when `listed` is S/Backup/Backup<N>.rvk exactly (N written without
// leading zeros, at most five digits); N goes to `number` when given. Only
// such files are ever deleted or reused.
bool IsOwnBackupFile(const std::filesystem::path& settingsFolder, const std::u16string& listed,
                     int32_t* number = nullptr);

// Saves every open drawing and the index. False when the folder, the index
// or, with a previous backup on the disk, any drawing could not be written:
// the previous backup then stands. A drawing or an index that could not be
// written is always said.
bool SaveWorkBackup(const std::filesystem::path& settingsFolder);
// Restores the drawings of the index that no open drawing matches, each
// into a new window, each drawing once and at most `most` of them (tests
// lower it); messages say why nothing came back, or how many did not.
void LoadWorkBackup(const std::filesystem::path& settingsFolder, size_t most = kBackupMaxRestored);
// 1 when no open drawing has an entity, a layer that is not blank or a
// guide record, else 0; the modified flag plays no part.
int IsBackupUnneeded();
// The index file exists.
bool HasWorkBackup(const std::filesystem::path& settingsFolder);

// For tests: called at the points where a backup may be killed, with the
// step's name ("drawing" after each drawing is in place, "index" with the
// new index written but not yet renamed, "committed" after the rename,
// before the old drawings are deleted). Null: nothing.
using WorkBackupCheckpoint = void (*)(const char* step);
extern WorkBackupCheckpoint workBackupCheckpoint;
