// The character recognizer's training files as the program sets them up
// when its main window is created: the search orientations, the default
// training file of the settings folder and training switched on for every
// file that opened.
//
//   RecognizerCommands          the recognizer's training commands (the
//                               raster command interface in the program,
//                               a fake in tests)
//   TrainingFileTable           the open training files and the training
//                               flag; TrainingFiles() is the program's one
//   StartRecognizerTraining     orientations, "default.icr", training on
//   LoadRecognizerTrainingFile  "default.icr" of the settings folder,
//                               copied from the install folder when missing
//   OpenTrainingFile            opens one file and enters it in the table
//   StopRecognizerTraining      saves and closes every file at shut-down
//   TellUnsavedTrainingFiles    the message naming the files not saved
//
// A file the recognizer refuses is reported with message 50014 and left
// out; start-up goes on without it. A refused "default.icr" (damaged, or
// not a training file at all, or no regular file) is moved aside as
// "default.icr.refused", or ".refused.2", ".refused.3" … when that name is
// taken, so that nothing the user may still want is overwritten, and the
// program's first training file takes its place. A recognizer that answers every
// command "unavailable" (a build without the engine) opens nothing and
// shows nothing, since the user could do nothing about it.
//
// What the user teaches lives in memory until the shut-down saves it; the
// recognizer writes a new file beside the old one and renames it over, so
// a save that fails leaves the file of the last start as it was.
//
// File names reach the recognizer in UTF-8, as every file name of the
// raster command interface does: that is the form the file system opens.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

inline constexpr char16_t kCannotReadTrainingFile[] = u"ICRファイルを読み込むことができません";
inline constexpr const char* kTrainingFileName = "default.icr";
inline constexpr const char* kRefusedTrainingFileName = "default.icr.refused";
// Refused files kept aside at most; beyond, a refused file stays where it is.
inline constexpr int kMaxRefusedTrainingFiles = 1000;
inline constexpr char16_t kCannotSaveTrainingFile[] = u"ICRファイルを保存することができません";

// The orientations, in degrees, the recognizer searches from the start:
// every eighth of a turn once (360 would search 0 twice and 315 never).
inline constexpr int16_t kTrainingOrientations[] = {0, 45, 90, 135, 180, 225, 270, 315};

enum class RecognizerAnswer {
    Done,
    Failed,
    Unavailable, // the build has no recognition engine
};

class RecognizerCommands {
public:
    virtual ~RecognizerCommands() = default;
    virtual RecognizerAnswer Init(std::span<const int16_t> orientations) = 0;
    // `mode` 1 reads any file; `fileId` is the recognizer's id of the opened
    // file and `reason` its refusal bits (0x10, 0x20, 0x40), both out.
    virtual RecognizerAnswer Open(int32_t mode, const std::string& name, int32_t& fileId,
                                  int32_t& reason) = 0;
    virtual RecognizerAnswer Train(int32_t fileId, int32_t on) = 0;
    // Writes the patterns of `fileId` over `name` (an existing file).
    virtual RecognizerAnswer Save(int32_t fileId, const std::string& name) = 0;
    virtual RecognizerAnswer Close(int32_t fileId) = 0;
};

struct TrainingFile {
    int32_t id = 0;
    std::filesystem::path path;
    bool on = false; // training switched on for it
};

struct TrainingFileTable {
    std::vector<TrainingFile> files; // in the order they were opened
    int32_t training = 0;            // 1 once training is switched on
};

TrainingFileTable& TrainingFiles();

// Refusal bits of an open that answered Done.
inline constexpr int32_t kTrainingFileRefused = 0x10 | 0x20 | 0x40;

// Opens `path` with mode 1 and appends it, switched off, to `table`. False
// when it did not open: message 50014 unless the engine is unavailable.
bool OpenTrainingFile(RecognizerCommands& commands, TrainingFileTable& table,
                      const std::filesystem::path& path);

// "default.icr" of `settingsFolder`; when missing, first copied from
// `installFolder` (from the current folder when that is empty). The copy
// is best effort: a file still missing fails the open. A file there that
// the recognizer refuses is reported, moved aside and replaced by the
// install folder's.
bool LoadRecognizerTrainingFile(RecognizerCommands& commands, TrainingFileTable& table,
                                const std::filesystem::path& settingsFolder,
                                const std::filesystem::path& installFolder);

// The whole set-up: the orientations, the default training file, then
// training on for every open file and the training flag 1. Without the
// engine it stops after the orientations and leaves `table` as it was.
void StartRecognizerTraining(RecognizerCommands& commands, TrainingFileTable& table,
                             const std::filesystem::path& settingsFolder,
                             const std::filesystem::path& installFolder);

// The shut-down: every open file saved over the file it was opened from,
// then closed; `table` is left empty with training off. The files that
// could not be saved, for the caller to report.
std::vector<std::filesystem::path> StopRecognizerTraining(RecognizerCommands& commands,
                                                          TrainingFileTable& table);
// Message kCannotSaveTrainingFile with a line per file (none shown for an
// empty list): what was taught since the start is lost for them.
void TellUnsavedTrainingFiles(const std::vector<std::filesystem::path>& unsaved);
