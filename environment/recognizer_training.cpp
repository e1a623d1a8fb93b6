#include "environment/recognizer_training.h"

#include "platform/ui.h"

namespace fs = std::filesystem;

TrainingFileTable& TrainingFiles()
{
    static TrainingFileTable table;
    return table;
}

bool OpenTrainingFile(RecognizerCommands& commands, TrainingFileTable& table, const fs::path& path)
{
    const std::u8string utf8 = path.u8string();
    const std::string name(utf8.begin(), utf8.end());
    int32_t fileId = 0;
    int32_t reason = 0;
    const RecognizerAnswer answer = commands.Open(1, name, fileId, reason);
    if (answer == RecognizerAnswer::Done && (reason & kTrainingFileRefused) == 0) {
        table.files.push_back({fileId, path, false});
        return true;
    }
    if (answer != RecognizerAnswer::Unavailable)
        (void)ui().messageBox(kCannotReadTrainingFile, u"", MessageButtons::Ok,
                              MessageIcon::Warning);
    return false;
}

bool LoadRecognizerTrainingFile(RecognizerCommands& commands, TrainingFileTable& table,
                                const fs::path& settingsFolder, const fs::path& installFolder)
{
    const fs::path path = settingsFolder / kTrainingFileName;
    std::error_code error;
    if (!fs::exists(path, error)) {
        const fs::path source =
            installFolder.empty() ? fs::path(kTrainingFileName) : installFolder / kTrainingFileName;
        fs::copy_file(source, path, error); // a failure shows when the open fails
    }
    return OpenTrainingFile(commands, table, path);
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
