#include "platform/file.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

TEST(File, OpensWritesAndCloses)
{
    ScratchFolder dir;
    FileHandle f = openFile(dir / "a.bin", "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite("abc", 1, 3, f.get()), 3u);
    EXPECT_TRUE(closeFile(std::move(f)));
    EXPECT_EQ(fileBytes(dir / "a.bin"), "abc");

    EXPECT_FALSE(openFile(dir / "missing.bin", "rb"));
    EXPECT_FALSE(openFile(dir / "no-folder" / "a.bin", "wb"));
    EXPECT_FALSE(closeFile(FileHandle()));
}

TEST(File, CloseReportsDataThatCouldNotBeWritten)
{
    // Writes to /dev/full are buffered and accepted; the flush fails.
    FileHandle f = openFile("/dev/full", "wb");
    if (!f)
        GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(std::fwrite("abcdefgh", 1, 8, f.get()), 8u);
    EXPECT_FALSE(closeFile(std::move(f)));
}

TEST(File, HandleClosesItsFile)
{
    ScratchFolder dir;
    putFileBytes(dir / "a.bin", "x");
    int fd = -1;
    {
        FileHandle f = openFile(dir / "a.bin", "rb");
        ASSERT_TRUE(f);
        fd = ::fileno(f.get());
        ASSERT_NE(::fcntl(fd, F_GETFD), -1);
    }
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(File, TemporaryFileKeepsDataAndHasNoName)
{
    FileHandle f = openTemporaryFile();
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite("spool", 1, 5, f.get()), 5u);
    std::rewind(f.get());
    char back[8] = {};
    ASSERT_EQ(std::fread(back, 1, sizeof back, f.get()), 5u);
    EXPECT_EQ(std::string(back, 5), "spool");
    // Already unlinked: nothing is left behind whatever happens to the program.
    std::error_code ec;
    auto target =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(::fileno(f.get())), ec);
    if (!ec) {
        EXPECT_NE(target.string().find("(deleted)"), std::string::npos) << target;
    }
}

TEST(File, UniqueFilesAreNewAndDistinct)
{
    ScratchFolder dir;
    std::filesystem::path first, second;
    FileHandle a = createUniqueFile(dir.path(), "part.", &first);
    FileHandle b = createUniqueFile(dir.path(), "part.", &second);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(first, second);
    for (const auto& p : {first, second}) {
        EXPECT_EQ(p.parent_path(), dir.path());
        const std::string name = p.filename().string();
        EXPECT_EQ(name.size(), 5u + 6u) << name;
        EXPECT_EQ(name.rfind("part.", 0), 0u) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(p));
    }
    // Open for reading and writing.
    ASSERT_EQ(std::fwrite("xy", 1, 2, a.get()), 2u);
    std::rewind(a.get());
    char back[2] = {};
    ASSERT_EQ(std::fread(back, 1, 2, a.get()), 2u);
    EXPECT_EQ(std::string(back, 2), "xy");
    EXPECT_TRUE(closeFile(std::move(a)));
    EXPECT_EQ(fileBytes(first), "xy");

    std::filesystem::path untouched = "kept";
    EXPECT_FALSE(createUniqueFile(dir / "no-folder", "t.", &untouched));
    EXPECT_EQ(untouched, "kept");
}

TEST(File, UniqueEmptyFilesEndAsAsked)
{
    ScratchFolder dir;
    const std::filesystem::path a = createUniqueEmptyFile(dir.path(), "MLT", ".tif");
    const std::filesystem::path b = createUniqueEmptyFile(dir.path(), "MLT", ".tif");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const auto& p : {a, b}) {
        const std::string name = p.filename().string();
        EXPECT_EQ(p.parent_path(), dir.path());
        EXPECT_EQ(name.size(), 3u + 6u + 4u) << name;
        EXPECT_EQ(name.rfind("MLT", 0), 0u) << name;
        EXPECT_EQ(p.extension(), ".tif");
        EXPECT_TRUE(std::filesystem::is_regular_file(p));
        EXPECT_EQ(std::filesystem::file_size(p), 0u);
    }
    EXPECT_TRUE(createUniqueEmptyFile(dir / "no-folder", "MLT", ".tif").empty());
}

// A replacement renamed onto its target leaves the target with the mode
// stat gives a file written in place: an existing file's own whatever the
// umask, a new one 0666 less the umask (mkstemp alone makes 0600).
TEST(File, ReplacementsTakeTheTargetsModeOrTheUmasks)
{
    ScratchFolder dir;
    struct Case {
        const char* name;
        std::optional<mode_t> existing;
        mode_t umask;
        mode_t expected;
    } const cases[] = {
        {"new022.dxf", std::nullopt, 022, 0644}, {"new077.dxf", std::nullopt, 077, 0600},
        {"new002.tif", std::nullopt, 002, 0664}, {"old0640.dxf", 0640, 022, 0640},
        {"old0604.tif", 0604, 077, 0604},        {"old0444.pdf", 0444, 022, 0444},
    };
    const mode_t before = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path target = dir / c.name;
        if (c.existing) {
            putFileBytes(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
        }
        ::umask(c.umask);
        std::filesystem::path made;
        FileHandle f = createReplacementFile(target, &made);
        ::umask(022);
        ASSERT_TRUE(f);
        EXPECT_EQ(made.parent_path(), dir.path());
        EXPECT_EQ(made.filename().string().rfind("." + std::string(c.name) + ".", 0), 0u);
        ASSERT_EQ(std::fwrite("new", 1, 3, f.get()), 3u);
        ASSERT_TRUE(closeFile(std::move(f)));
        std::filesystem::rename(made, target);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(fileBytes(target), "new");
    }
    ::umask(before);

    std::filesystem::path untouched = "kept";
    EXPECT_FALSE(createReplacementFile(dir / "no-folder" / "a.dxf", &untouched));
    EXPECT_EQ(untouched, "kept");
}

TEST(File, RegularFileSizesAreTold)
{
    ScratchFolder dir;
    putFileBytes(dir / "five", "12345");
    FileHandle f = openFile(dir / "five", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(regularFileSize(f.get()), std::optional<uint64_t>(5));
    EXPECT_TRUE(syncFile(f.get()));
    EXPECT_TRUE(syncFile(::fileno(f.get())));
    FileHandle folder = openFile(dir.path(), "r");
    ASSERT_TRUE(folder);
    EXPECT_EQ(regularFileSize(folder.get()), std::nullopt);
    FileHandle device = openFile("/dev/null", "rb");
    if (device) {
        EXPECT_EQ(regularFileSize(device.get()), std::nullopt);
    }
}

TEST(File, TerminalsAreTold)
{
    ScratchFolder dir;
    FileHandle plain = openFile(dir / "a.bin", "wb");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(isTerminal(plain.get()));
    EXPECT_FALSE(isTerminal(nullptr));

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0)
            ::close(master);
        GTEST_SKIP() << "no pseudo-terminals";
    }
    FileHandle terminal = openFile(::ptsname(master), "r+b");
    const bool opened = terminal != nullptr;
    const bool told = opened && isTerminal(terminal.get());
    terminal.reset();
    ::close(master);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(told);
}

// The file a save replaces, hand-worked for each kind of path.
TEST(File, SaveTargetFollowsLinksToTheirEnd)
{
    ScratchFolder dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "real");
    putFileBytes(dir / "real/a.rvk", "x");
    fs::create_symlink(dir / "real/a.rvk", dir / "absolute");
    fs::create_symlink("real/a.rvk", dir / "relative");
    fs::create_symlink("relative", dir / "chain");
    fs::create_symlink("real/new.rvk", dir / "dangling");
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    const struct {
        fs::path given, expected;
    } cases[] = {
        {dir / "real/a.rvk", dir / "real/a.rvk"},
        {dir / "missing.rvk", dir / "missing.rvk"},
        {dir / "absolute", dir / "real/a.rvk"},
        {dir / "relative", dir / "real/a.rvk"},
        {dir / "chain", dir / "real/a.rvk"},
        {dir / "dangling", dir / "real/new.rvk"}, // the file the link names is made
        {dir / "loop1", fs::path()},
        {"plain.rvk", "plain.rvk"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveTarget(c.given), c.expected) << c.given;
}

namespace {

// The name of the file `make` leaves in a child that is killed while it
// still holds it ("" when none was made).
std::string leftByKilledChild(const std::function<std::string()>& make)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string name = make();
        (void)!::write(ready[1], name.data(), name.size());
        ::close(ready[1]);
        std::raise(SIGKILL);
    }
    ::close(ready[1]);
    std::string name;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(ready[0], buffer, sizeof buffer)) > 0)
        name.append(buffer, static_cast<size_t>(n));
    ::close(ready[0]);
    ::waitpid(child, nullptr, 0);
    return name;
}

// A temporary that a killed writer left.
std::string killedWritersTemporary(const std::filesystem::path& folder)
{
    return leftByKilledChild([&] {
        std::filesystem::path made;
        return createSaveTemporary(folder, &made) >= 0 ? made.filename().string() : std::string();
    });
}

// The replacements of `targets` that one killed process left, each
// written in part, their names in the targets' order.
std::vector<std::string> killedReplacements(const std::vector<std::filesystem::path>& targets)
{
    const std::string names = leftByKilledChild([&] {
        std::string made;
        for (const std::filesystem::path& target : targets) {
            std::filesystem::path one;
            FileHandle f = createReplacementFile(target, &one);
            if (!f)
                return std::string();
            (void)!std::fwrite("half a drawing", 1, 14, f.get());
            (void)!std::fflush(f.get());
            made += one.filename().string() + "/";
            (void)f.release(); // held until the kill, as a writer would hold it
        }
        return made;
    });
    std::vector<std::string> list;
    for (size_t at = 0, end; (end = names.find('/', at)) != std::string::npos; at = end + 1)
        list.push_back(names.substr(at, end - at));
    return list;
}

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace

// Save temporaries: created anew with mode 0600 and held; a cleaner removes
// those of killed writers and nothing else: not one a live writer holds
// (here, in this process, as another process's would be), nor a file named
// otherwise, a folder or a link.
TEST(File, OnlyTemporariesNobodyHoldsAreRemoved)
{
    ScratchFolder dir;
    std::filesystem::path held;
    const int fd = createSaveTemporary(dir.path(), &held);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(held.parent_path(), dir.path());
    const std::string heldName = held.filename().string();
    EXPECT_EQ(heldName.size(), 9u);
    EXPECT_EQ(heldName.rfind("TSQ", 0), 0u);

    const std::string killed1 = killedWritersTemporary(dir.path());
    const std::string killed2 = killedWritersTemporary(dir.path());
    ASSERT_FALSE(killed1.empty());
    ASSERT_FALSE(killed2.empty());
    for (const char* other :
         {"TSQabc12", "TSQabc1234", "TSQab-123", "xTSQabc123", "TSQabc123.tif", "a.rvd.TSQ"})
        putFileBytes(dir / other, "user's");
    std::filesystem::create_directory(dir / "TSQfolder");
    std::filesystem::create_symlink(dir / "TSQabc12", dir / "TSQlink12");

    const std::set<std::string> before = namesIn(dir.path());
    ASSERT_TRUE(before.count(killed1) && before.count(killed2) && before.count(heldName));
    EXPECT_EQ(removeStaleTemporaries(dir.path()), 2);
    std::set<std::string> expected = before;
    expected.erase(killed1);
    expected.erase(killed2);
    EXPECT_EQ(namesIn(dir.path()), expected);

    // One file by its name: the held one stays, a user's plain file goes.
    EXPECT_FALSE(removeUnheldFile(held));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_FALSE(removeUnheldFile(dir / "TSQlink12")); // a link is no file of ours
    EXPECT_TRUE(removeUnheldFile(dir / "a.rvd.TSQ"));
    expected.erase("a.rvd.TSQ");
    EXPECT_EQ(namesIn(dir.path()), expected);

    // Once its writer lets go, the held one is stale too.
    ::close(fd);
    EXPECT_EQ(removeStaleTemporaries(dir.path()), 1);
    expected.erase(heldName);
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_EQ(removeStaleTemporaries(dir / "missing"), 0);
}

} // namespace

// Replacements of killed saves go with the next replacement made in their
// folder, whatever target they were for (five killed outputs to five names
// left five hidden files until each name was saved again); nothing else
// does: not one a live writer holds (here, in this process, as another
// process's would be), nor a file named otherwise (a user's own hidden
// file of the old form for another target), a folder or a link. A
// committed replacement is the target's, and through nothing but its
// rename.
TEST(File, ReplacementsOfKilledSavesGoWithTheNextOne)
{
    ScratchFolder dir;
    const std::filesystem::path target = dir / "a.dxf";
    putFileBytes(target, "old");
    std::filesystem::path held;
    FileHandle live = createReplacementFile(target, &held);
    ASSERT_TRUE(live);
    const std::string heldName = held.filename().string();
    EXPECT_EQ(heldName.rfind(".a.dxf.TSQ", 0), 0u);
    EXPECT_EQ(heldName.size(), 16u);
    // Each creation removes the stale ones before it, so one is left by a
    // killed save and one as a save that took no lock would have left it.
    const std::vector<std::string> killedOnes = killedReplacements({target, dir / "b.dxf"});
    ASSERT_EQ(killedOnes.size(), 2u);
    const std::string& killed = killedOnes[0];
    const std::string& otherTarget = killedOnes[1];
    const std::string unlocked = ".a.dxf.Zq81xY";
    putFileBytes(dir / unlocked, "half a drawing");
    for (const char* other :
         {".a.dxf.abc12", ".a.dxf.abc1234", ".a.dxf.ab-123", "a.dxf.abc123", ".a.dxf.abc123.tif",
          ".a.dxfabc123", ".profile.backup", "b.dxf.TSQabc123", ".TSQabc123", ".b.dxf.TSQab-123"})
        putFileBytes(dir / other, "user's");
    std::filesystem::create_directory(dir / ".a.dxf.dir123");
    std::filesystem::create_symlink(dir / ".a.dxf.abc12", dir / ".a.dxf.lnk123");

    std::set<std::string> expected = namesIn(dir.path());
    ASSERT_TRUE(expected.count(killed) && expected.count(otherTarget) && expected.count(heldName));
    expected.erase(killed);
    expected.erase(otherTarget);
    expected.erase(unlocked);
    std::filesystem::path next;
    FileHandle f = createReplacementFile(target, &next);
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite("new", 1, 3, f.get()), 3u);
    expected.insert(next.filename().string());
    EXPECT_EQ(namesIn(dir.path()), expected);

    ASSERT_TRUE(commitReplacementFile(std::move(f), next, target));
    expected.erase(next.filename().string());
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_EQ(fileBytes(target), "new");

    // Once its writer lets go, the held one is stale too.
    EXPECT_EQ(removeStaleReplacements(target), 0);
    live.reset();
    EXPECT_EQ(removeStaleReplacements(target), 1);
    expected.erase(heldName);
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_EQ(removeStaleReplacements(dir / "missing" / "a.dxf"), 0);
}

// Held folders (the private work folders of headless runs): at start-up a
// run removes those of killed runs, with what they hold, and nothing else:
// not a live process's (here, this one's, as another process's would be),
// nor a folder of an older run that is in use or recent (one without
// ".held"), nor anything named otherwise, a file or a link.
TEST(File, OnlyFoldersOfProcessesGoneAreRemoved)
{
    ScratchFolder dir;
    const std::filesystem::path live = createHeldFolder(dir.path(), "tmwork.");
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.parent_path(), dir.path());
    EXPECT_EQ(live.filename().string().size(), 13u);
    struct stat st {};
    ASSERT_EQ(::stat(live.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const std::string dead = leftByKilledChild([&] {
        const std::filesystem::path made = createHeldFolder(dir.path(), "tmwork.");
        putFileBytes(made / "_C_U_T.$$$", "a killed run's work file");
        return made.filename().string();
    });
    ASSERT_FALSE(dead.empty());
    ASSERT_TRUE(std::filesystem::exists(dir / dead / "_C_U_T.$$$"));

    // Folders of an older run: an empty one untouched for two days, and
    // ones that are recent or not empty.
    const time_t twoDaysAgo = ::time(nullptr) - 2 * 24 * 60 * 60;
    const utimbuf old{twoDaysAgo, twoDaysAgo};
    for (const char* name : {"tmwork.old123", "tmwork.new123", "tmwork.ful123"})
        std::filesystem::create_directory(dir / name);
    putFileBytes(dir / "tmwork.ful123" / "work", "in use");
    for (const char* name : {"tmwork.old123", "tmwork.ful123"})
        ASSERT_EQ(::utime((dir / name).c_str(), &old), 0);
    for (const char* name : {"tmwork.ab12", "tmworkXab123", "other.ab1234"}) {
        std::filesystem::create_directory(dir / name);
        ASSERT_EQ(::utime((dir / name).c_str(), &old), 0);
    }
    putFileBytes(dir / "tmwork.file12", "user's");
    std::filesystem::create_directory_symlink(dir / dead, dir / "tmwork.link12");

    std::set<std::string> expected = namesIn(dir.path());
    EXPECT_EQ(removeStaleHeldFolders(dir.path(), "tmwork."), 2);
    expected.erase(dead);
    expected.erase("tmwork.old123");
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_TRUE(std::filesystem::is_directory(live));
    EXPECT_EQ(removeStaleHeldFolders(dir / "missing", "tmwork."), 0);
}
