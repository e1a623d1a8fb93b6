#include "environment/recognizer_training.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

#include "platform/ui.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// A recognizer that opens a training file when the named file exists, with
// ids from 7 on, and answers as scripted otherwise. It reads a file as the
// recognizer does: one that starts with "cut" or "foreign" is refused with
// the reason of a record cut short or of a wrong header; saving writes
// what it read and what it was taught since.
struct FakeRecognizer : RecognizerCommands {
    RecognizerAnswer initAnswer = RecognizerAnswer::Done;
    RecognizerAnswer openAnswer = RecognizerAnswer::Done;
    int32_t openReason = 0;
    RecognizerAnswer saveAnswer = RecognizerAnswer::Done;

    std::vector<int16_t> orientations;
    std::vector<std::pair<int32_t, std::string>> opens; // mode, name
    std::vector<std::pair<int32_t, int32_t>> trains;    // id, on
    std::vector<std::pair<int32_t, std::string>> saves; // id, name
    std::vector<int32_t> closes;
    std::map<int32_t, std::string> patterns; // by id, while open
    int32_t nextId = 7;

    RecognizerAnswer Init(std::span<const int16_t> degrees) override
    {
        orientations.assign(degrees.begin(), degrees.end());
        return initAnswer;
    }
    RecognizerAnswer Open(int32_t mode, const std::string& name, int32_t& fileId,
                          int32_t& reason) override
    {
        opens.emplace_back(mode, name);
        if (openAnswer != RecognizerAnswer::Done)
            return openAnswer;
        std::error_code error;
        const fs::path path(std::u8string(name.begin(), name.end()));
        if (!fs::is_regular_file(path, error))
            return RecognizerAnswer::Failed;
        const std::string bytes = fileBytes(path);
        reason = bytes.starts_with("cut") ? 0x20 : bytes.starts_with("foreign") ? 0x40 : openReason;
        if (reason & kTrainingFileRefused)
            return RecognizerAnswer::Done;
        fileId = nextId++;
        patterns[fileId] = bytes;
        return RecognizerAnswer::Done;
    }
    RecognizerAnswer Train(int32_t fileId, int32_t on) override
    {
        trains.emplace_back(fileId, on);
        return RecognizerAnswer::Done;
    }
    RecognizerAnswer Save(int32_t fileId, const std::string& name) override
    {
        saves.emplace_back(fileId, name);
        if (saveAnswer != RecognizerAnswer::Done)
            return saveAnswer;
        std::ofstream(fs::path(std::u8string(name.begin(), name.end())), std::ios::binary)
            << patterns.at(fileId);
        return RecognizerAnswer::Done;
    }
    RecognizerAnswer Close(int32_t fileId) override
    {
        closes.push_back(fileId);
        return patterns.erase(fileId) ? RecognizerAnswer::Done : RecognizerAnswer::Failed;
    }
};

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class RecognizerTraining : public ::testing::Test {
protected:
    void SetUp() override { headlessUi().reset(); }
    void TearDown() override { headlessUi().reset(); }

    fs::path settings() const { return dir_.path() / "設定"; }
    fs::path install() const { return dir_.path() / "program"; }

    ScratchFolder dir_;
    FakeRecognizer recognizer;
    TrainingFileTable table;
};

} // namespace

// Where "default.icr" comes from and what the table and the recognizer see.
TEST_F(RecognizerTraining, DefaultFileFromSettingsOrInstallFolder)
{
    struct Case {
        const char* name;
        const char* inSettings; // null: missing
        const char* inInstall;  // null: missing
        const char* expected;   // the settings folder's file afterwards; null: none
    };
    const Case cases[] = {
        {"copied when missing", nullptr, "install", "install"},
        {"the user's own kept", "mine", "install", "mine"},
        {"nowhere", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(settings());
        fs::remove_all(install());
        fs::create_directories(settings());
        fs::create_directories(install());
        if (c.inSettings)
            writeFile(settings() / "default.icr", c.inSettings);
        if (c.inInstall)
            writeFile(install() / "default.icr", c.inInstall);
        recognizer = FakeRecognizer{};
        table = TrainingFileTable{};
        headlessUi().reset();

        StartRecognizerTraining(recognizer, table, settings(), install());

        EXPECT_EQ(recognizer.orientations,
                  (std::vector<int16_t>{0, 45, 90, 135, 180, 225, 270, 315}));
        const fs::path expectedPath = settings() / "default.icr";
        const std::u8string utf8 = expectedPath.u8string();
        ASSERT_EQ(recognizer.opens.size(), 1u);
        EXPECT_EQ(recognizer.opens[0].first, 1);
        EXPECT_EQ(recognizer.opens[0].second, std::string(utf8.begin(), utf8.end()));
        EXPECT_EQ(table.training, 1);
        if (c.expected) {
            EXPECT_EQ(fileBytes(expectedPath), c.expected);
            ASSERT_EQ(table.files.size(), 1u);
            EXPECT_EQ(table.files[0].id, 7);
            EXPECT_EQ(table.files[0].path, expectedPath);
            EXPECT_TRUE(table.files[0].on);
            EXPECT_EQ(recognizer.trains, (std::vector<std::pair<int32_t, int32_t>>{{7, 1}}));
            EXPECT_TRUE(headlessUi().messages().empty());
        } else {
            EXPECT_FALSE(fs::exists(expectedPath));
            EXPECT_TRUE(table.files.empty());
            EXPECT_TRUE(recognizer.trains.empty());
            ASSERT_EQ(headlessUi().messages().size(), 1u);
            EXPECT_EQ(headlessUi().messages()[0].text, kCannotReadTrainingFile);
            EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Warning);
        }
    }
}

// The recognizer's answers to the open: which count as opened, which are
// told to the user.
TEST_F(RecognizerTraining, OpenAnswers)
{
    struct Case {
        RecognizerAnswer answer;
        int32_t reason;
        bool opened;
        size_t messages;
    };
    const Case cases[] = {
        {RecognizerAnswer::Done, 0, true, 0},
        {RecognizerAnswer::Done, 0x08, true, 0}, // not a refusal bit
        {RecognizerAnswer::Done, 0x10, false, 1},
        {RecognizerAnswer::Done, 0x20, false, 1},
        {RecognizerAnswer::Done, 0x40, false, 1},
        {RecognizerAnswer::Failed, 0, false, 1},
        {RecognizerAnswer::Unavailable, 0, false, 0},
    };
    const fs::path path = settings() / "学習.icr";
    writeFile(path, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.answer) << " reason " << c.reason);
        recognizer = FakeRecognizer{};
        recognizer.openAnswer = c.answer;
        recognizer.openReason = c.reason;
        table = TrainingFileTable{};
        headlessUi().reset();

        EXPECT_EQ(OpenTrainingFile(recognizer, table, path), c.opened);
        EXPECT_EQ(table.files.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_FALSE(table.files[0].on); // switched on by the set-up only
        }
        EXPECT_EQ(headlessUi().messages().size(), c.messages);
    }
}

// Without the engine nothing is copied, opened or shown, and training stays
// off.
TEST_F(RecognizerTraining, WithoutTheEngineNothingHappens)
{
    writeFile(install() / "default.icr", "install");
    fs::create_directories(settings());
    recognizer.initAnswer = RecognizerAnswer::Unavailable;

    StartRecognizerTraining(recognizer, table, settings(), install());

    EXPECT_TRUE(recognizer.opens.empty());
    EXPECT_TRUE(recognizer.trains.empty());
    EXPECT_TRUE(table.files.empty());
    EXPECT_EQ(table.training, 0);
    EXPECT_FALSE(fs::exists(settings() / "default.icr"));
    EXPECT_TRUE(headlessUi().messages().empty());
}

// What the user taught in one run is saved over the file it came from at
// shut-down, every file is closed, and the next start reads it.
TEST_F(RecognizerTraining, SavedAtShutDownAndReadAtTheNextStart)
{
    writeFile(install() / "default.icr", "install");
    writeFile(settings() / "default.icr", "mine");
    StartRecognizerTraining(recognizer, table, settings(), install());
    ASSERT_EQ(table.files.size(), 1u);
    recognizer.patterns.at(table.files[0].id) += "+taught";

    EXPECT_TRUE(StopRecognizerTraining(recognizer, table).empty());

    const fs::path path = settings() / "default.icr";
    const std::u8string utf8 = path.u8string();
    EXPECT_EQ(recognizer.saves,
              (std::vector<std::pair<int32_t, std::string>>{{7, {utf8.begin(), utf8.end()}}}));
    EXPECT_EQ(recognizer.closes, std::vector<int32_t>{7});
    EXPECT_TRUE(recognizer.patterns.empty());
    EXPECT_TRUE(table.files.empty());
    EXPECT_EQ(table.training, 0);
    EXPECT_EQ(fileBytes(path), "mine+taught");

    StartRecognizerTraining(recognizer, table, settings(), install());
    ASSERT_EQ(table.files.size(), 1u);
    EXPECT_EQ(recognizer.patterns.at(table.files[0].id), "mine+taught");
    EXPECT_TRUE(headlessUi().messages().empty());
}

// A save that fails is handed back for the caller to report; the file is
// closed all the same.
TEST_F(RecognizerTraining, FailedSaveIsReported)
{
    writeFile(settings() / "default.icr", "mine");
    StartRecognizerTraining(recognizer, table, settings(), install());
    recognizer.saveAnswer = RecognizerAnswer::Failed;

    EXPECT_EQ(StopRecognizerTraining(recognizer, table),
              std::vector<fs::path>{settings() / "default.icr"});
    EXPECT_EQ(recognizer.closes, std::vector<int32_t>{7});
    EXPECT_TRUE(table.files.empty());
    EXPECT_EQ(fileBytes(settings() / "default.icr"), "mine");
}

// A damaged or foreign "default.icr" is told once and kept aside; the
// program's first training file is copied in and trains in its place.
TEST_F(RecognizerTraining, RefusedFileGivesWayToTheFirstTraining)
{
    for (const char* refused : {"cut short", "foreign header"}) {
        SCOPED_TRACE(refused);
        fs::remove_all(settings());
        writeFile(install() / "default.icr", "install");
        writeFile(settings() / "default.icr", refused);
        recognizer = FakeRecognizer{};
        table = TrainingFileTable{};
        headlessUi().reset();

        StartRecognizerTraining(recognizer, table, settings(), install());

        ASSERT_EQ(headlessUi().messages().size(), 1u);
        EXPECT_EQ(headlessUi().messages()[0].text, kCannotReadTrainingFile);
        EXPECT_EQ(fileBytes(settings() / "default.icr.refused"), refused);
        EXPECT_EQ(fileBytes(settings() / "default.icr"), "install");
        ASSERT_EQ(table.files.size(), 1u);
        EXPECT_EQ(table.files[0].path, settings() / "default.icr");
        EXPECT_TRUE(table.files[0].on);
        EXPECT_EQ(recognizer.patterns.at(table.files[0].id), "install");
    }
    // When the first training file is refused too, nothing trains and the
    // user hears of it once.
    writeFile(install() / "default.icr", "foreign too");
    writeFile(settings() / "default.icr", "cut");
    recognizer = FakeRecognizer{};
    table = TrainingFileTable{};
    headlessUi().reset();
    StartRecognizerTraining(recognizer, table, settings(), install());
    EXPECT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_TRUE(table.files.empty());
}

// Each refused "default.icr" keeps a name of its own beside those refused
// before, a FIFO in its place too; none is ever renamed over another.
TEST_F(RecognizerTraining, EveryRefusedFileIsKeptUnderItsOwnName)
{
    writeFile(install() / "default.icr", "install");
    for (const char* bytes : {"cut one", "foreign two", "", "cut four"}) {
        SCOPED_TRACE(bytes);
        fs::remove(settings() / "default.icr");
        if (*bytes)
            writeFile(settings() / "default.icr", bytes);
        else
            ASSERT_EQ(::mkfifo((settings() / "default.icr").c_str(), 0600), 0);
        recognizer = FakeRecognizer{};
        table = TrainingFileTable{};
        headlessUi().reset();
        StartRecognizerTraining(recognizer, table, settings(), install());
        EXPECT_EQ(headlessUi().messages().size(), 1u);
        ASSERT_EQ(table.files.size(), 1u);
        EXPECT_EQ(fileBytes(settings() / "default.icr"), "install");
    }
    EXPECT_EQ(fileBytes(settings() / "default.icr.refused"), "cut one");
    EXPECT_EQ(fileBytes(settings() / "default.icr.refused.2"), "foreign two");
    EXPECT_TRUE(fs::is_fifo(settings() / "default.icr.refused.3"));
    EXPECT_EQ(fileBytes(settings() / "default.icr.refused.4"), "cut four");
}

// The files the shut-down could not save are named in one warning.
TEST_F(RecognizerTraining, UnsavedFilesAreToldInOneMessage)
{
    TellUnsavedTrainingFiles({});
    EXPECT_TRUE(headlessUi().messages().empty());
    TellUnsavedTrainingFiles({settings() / "default.icr", settings() / "extra.icr"});
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, std::u16string(kCannotSaveTrainingFile) + u"\n" +
                                                   (settings() / "default.icr").u16string() +
                                                   u"\n" + (settings() / "extra.icr").u16string());
    EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Warning);
}
