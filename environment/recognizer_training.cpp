#include "environment/recognizer_training.h"

#include "platform/ui.h"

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
    fs::rename(path, settingsFolder / kRefusedTrainingFileName, error);
    if (!error)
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
