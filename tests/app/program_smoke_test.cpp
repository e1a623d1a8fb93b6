// The program binary itself, started as the README's run command starts it:
// it opens a scan and a drawing given on the command line and quits by the
// "--quit" switch. Its settings and work folders go to a home of the
// test's own.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "document/fs_doc.h"
#include "platform/process.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/scratch_folder.h"

// Runs the built program as a child process against a private home, so a test can judge it by exit
// code, error output and the folders it leaves. SetUp saves three environment variables and points
// them into the scratch folder; run() starts the child after that, and TearDown puts the variables
// back.
class ProgramSmoke : public DocObjectTest {
protected:
    void SetUp() override
    {
        DocObjectTest::SetUp();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, distinct from one set to an empty string, so
            // TearDown can unset it again.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        std::filesystem::create_directories(dir / "home");
        // The XDG runtime folder must be accessible to its owner only, hence mode 0700 below.
        std::filesystem::create_directories(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        DocObjectTest::TearDown();
    }
    ProcessResult run(std::vector<std::string> args)
    {
        args.insert(args.begin(), std::string(TM_PROGRAMS_DIR) + "/tessmarline");
        ProcessOptions options;
        options.timeout = std::chrono::seconds(120);
        ProcessRedirects streams;
        streams.standardError = dir / "stderr.txt";
        return runProcess(args, options, streams);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ProgramSmoke, OpensAScanAndADrawingAndQuits)
{
    // Height comes first: x reaches 79, which fits only the 96.
    BitModel scan(64, 96);
    for (uint32_t x = 10; x < 80; ++x)
        scan.at(x, 20) = 1;
    writeTiff(path("scan.tif"), scan, 200, 200);
    {
        // The inner scope destroys the document before the program opens its file.
        CFsDoc doc;
        build(doc, 96, 64);
        ASSERT_EQ(doc.WriteDocumentFile(path("drawing.rvk")), 1);
    }
    const ProcessResult opened = run({"--quit", path("scan.tif"), path("drawing.rvk")});
    EXPECT_TRUE(opened.exitedWith(0)) << describe(opened);
    // Standard error is searched too, so a reported open failure fails the test even when the exit
    // code is 0.
    EXPECT_EQ(fileBytes(dir / "stderr.txt").find("could not be opened"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "home" / ".config" / "Tessmarline"))
        << "the settings folder is made at start";
}
