#include "environment/recognizer_training.h"

#include "platform/ui.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TrainingFileTable& TrainingFiles()
{
    static TrainingFileTable table;
    return table;
}

namespace {

std::string utf8Name(const fs::path& path)
{
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
}

// Opens `path` with mode 1; the table learns of it only when it opened.
RecognizerAnswer openQuietly(RecognizerCommands& commands, TrainingFileTable& table,
                             const fs::path& path)
{
    int32_t fileId = 0;
    int32_t reason = 0;
    const RecognizerAnswer answer = commands.Open(1, utf8Name(path), fileId, reason);
    if (answer == RecognizerAnswer::Done && (reason & kTrainingFileRefused) != 0)
        return RecognizerAnswer::Failed;
    if (answer == RecognizerAnswer::Done)
        table.files.push_back({fileId, path, false});
    return answer;
}

enum class Moved { Yes, Taken, Failed };

// Moves `path` to `to` unless something is there already.
Moved renameWithoutReplacing(const fs::path& path, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Moved::Yes;
    if (errno == EEXIST)
        return Moved::Taken;
    if (errno != EINVAL && errno != ENOSYS)
        return Moved::Failed;
    // A file system without the flag: a second name, then the first one
    // goes; where there are no links either, a look just before.
    if (::link(path.c_str(), to.c_str()) == 0)
        return ::unlink(path.c_str()) == 0 ? Moved::Yes : Moved::Failed;
    if (errno == EEXIST)
        return Moved::Taken;
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error)))
        return Moved::Taken;
    fs::rename(path, to, error);
    return error ? Moved::Failed : Moved::Yes;
}

// Keeps a refused file aside under a name no earlier refused one has:
// "default.icr.refused", then ".refused.2", ".refused.3" …
bool keepAside(const fs::path& path, const fs::path& settingsFolder)
{
    const std::string first = kRefusedTrainingFileName;
    for (int n = 1; n <= kMaxRefusedTrainingFiles; ++n) {
        const fs::path to = settingsFolder / (n == 1 ? first : first + "." + std::to_string(n));
        switch (renameWithoutReplacing(path, to)) {
        case Moved::Yes: return true;
        case Moved::Failed: return false;
        case Moved::Taken: break;
        }
    }
    return false;
}

void tellRefused()
{
    (void)ui().messageBox(kCannotReadTrainingFile, u"", MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace

bool OpenTrainingFile(RecognizerCommands& commands, TrainingFileTable& table, const fs::path& path)
{
    const RecognizerAnswer answer = openQuietly(commands, table, path);
    if (answer == RecognizerAnswer::Failed)
        tellRefused();
    return answer == RecognizerAnswer::Done;
}

bool LoadRecognizerTrainingFile(RecognizerCommands& commands, TrainingFileTable& table,
                                const fs::path& settingsFolder, const fs::path& installFolder)
{
    const fs::path path = settingsFolder / kTrainingFileName;
    const fs::path source =
        installFolder.empty() ? fs::path(kTrainingFileName) : installFolder / kTrainingFileName;
    std::error_code error;
    if (!fs::exists(path, error))
        fs::copy_file(source, path, error); // a failure shows when the open fails
    const bool existed = fs::exists(path, error);
    const RecognizerAnswer answer = openQuietly(commands, table, path);
    if (answer != RecognizerAnswer::Failed)
        return answer == RecognizerAnswer::Done;
    tellRefused();
    // The user's file could not be read: it is kept aside, and the first
    // training file lets the user recognise and teach from there.
    if (!existed)
        return false;
    if (!keepAside(path, settingsFolder))
        return false;
    fs::copy_file(source, path, error);
    return !error && openQuietly(commands, table, path) == RecognizerAnswer::Done;
}

void StartRecognizerTraining(RecognizerCommands& commands, TrainingFileTable& table,
                             const fs::path& settingsFolder, const fs::path& installFolder)
{
    // A build without the engine has nothing to train; telling the user so
    // at every start would only be noise.
    if (commands.Init(kTrainingOrientations) == RecognizerAnswer::Unavailable)
        return;
    (void)LoadRecognizerTrainingFile(commands, table, settingsFolder, installFolder);
    for (TrainingFile& file : table.files) {
        (void)commands.Train(file.id, 1); // the recognizer always takes it
        file.on = true;
    }
    table.training = 1;
}

void TellUnsavedTrainingFiles(const std::vector<fs::path>& unsaved)
{
    if (unsaved.empty())
        return;
    std::u16string text = kCannotSaveTrainingFile;
    for (const fs::path& path : unsaved)
        text += u"\n" + path.u16string();
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Warning);
}

std::vector<fs::path> StopRecognizerTraining(RecognizerCommands& commands, TrainingFileTable& table)
{
    std::vector<fs::path> unsaved;
    for (TrainingFile& file : table.files) {
        if (commands.Save(file.id, utf8Name(file.path)) != RecognizerAnswer::Done)
            unsaved.push_back(file.path);
        (void)commands.Close(file.id); // an id the recognizer no longer holds is gone already
    }
    table = TrainingFileTable{};
    return unsaved;
}
