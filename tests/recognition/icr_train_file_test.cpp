// The training file's layout, read from bytes made by hand and written
// bytes read back by hand; a FIFO in a file's place refused at once.
#include "recognition/icr_train_file.h"
#include "recognition/touch_split.h"
#include "recognition/word_dictionary.h"
#include "tests/recognition/icr_file_bytes.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

RecordBytes record(const std::string& label, int16_t orient, int16_t size, int16_t gsize,
                   uint8_t fill)
{
    RecordBytes r;
    r.label = label;
    r.orient = orient;
    r.size = size;
    r.gorient = 0;
    r.gsize = gsize;
    for (int c = 0; c < 20; ++c)
        for (int row = 0; row < 20; ++row)
            r.cells[c][row] = (c + row) % 3 == 0 ? fill : static_cast<uint8_t>(c * 10 + row);
    return r;
}

int32_t parse(const std::string& bytes, bool loadAny, IcrPatternList& out)
{
    return IcrParseTrainFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), loadAny,
                             out);
}

} // namespace

TEST(IcrTrainFile, HeaderTestsGiveTheirCodes)
{
    const std::string good = trainFileBytes({record("A", 0, 30, 28, 255)});
    struct Case {
        const char* what;
        std::string bytes;
        bool loadAny;
        int32_t status;
        size_t patterns;
    } cases[] = {
        {"good", good, false, ICR_FILE_OK, 1},
        {"empty", "", false, ICR_FILE_OK, 0},
        {"header only", headerBytes(), false, ICR_FILE_OK, 0},
        {"short header", good.substr(0, 19), false, ICR_FILE_BAD_HEADER, 0},
        {"magic", headerBytes(2, {16385, 2, 0, 0, 20, 20}), false, ICR_FILE_BAD_HEADER, 0},
        {"version", headerBytes(2, {16384, 3, 0, 0, 20, 20}), false, ICR_FILE_BAD_HEADER, 0},
        {"third word", headerBytes(2, {16384, 2, 1, 0, 20, 20}), false, ICR_FILE_BAD_HEADER, 0},
        {"columns", headerBytes(2, {16384, 2, 0, 0, 21, 20}), true, ICR_FILE_BAD_HEADER, 0},
        {"rows", headerBytes(2, {16384, 2, 0, 0, 20, 0}), true, ICR_FILE_BAD_HEADER, 0},
        {"kind 1", trainFileBytes({record("A", 0, 1, 1, 1)}, 1), false, ICR_FILE_UNREADABLE, 0},
        {"kind 1, any", trainFileBytes({record("A", 0, 1, 1, 1)}, 1), true, ICR_FILE_OK, 1},
        {"kind 7, any", trainFileBytes({}, 7), true, ICR_FILE_OK, 0},
        {"record cut", good.substr(0, good.size() - 1), false, ICR_FILE_SHORT_RECORD, 0},
        {"one byte over", good + "x", false, ICR_FILE_SHORT_RECORD, 0},
    };
    for (const Case& c : cases) {
        IcrPatternList out;
        EXPECT_EQ(parse(c.bytes, c.loadAny, out), c.status) << c.what;
        EXPECT_EQ(out.size(), c.patterns) << c.what;
        writeFuzzSeed("icr_train_file", c.what, c.bytes);
    }
}

TEST(IcrTrainFile, RecordsReadNewestFirstWithTheirEnergy)
{
    const std::vector<RecordBytes> records = {record("A", 0, 30, 28, 255),
                                              record("\x90\x7d", -90, -2, 300, 7),
                                              record("12345678", 315, 12, 0, 0)};
    IcrPatternList out;
    ASSERT_EQ(parse(trainFileBytes(records), false, out), ICR_FILE_OK);
    ASSERT_EQ(out.size(), 3u);
    auto it = out.begin();
    for (int i = 2; i >= 0; --i, ++it) {
        const RecordBytes& r = records[static_cast<size_t>(i)];
        EXPECT_EQ(std::string(it->label, strnlen(it->label, 8)), r.label);
        EXPECT_EQ(it->orient, r.orient);
        EXPECT_EQ(it->size, r.size);
        EXPECT_EQ(it->gsize, r.gsize);
        int64_t sum = 0;
        for (int c = 0; c < 20; ++c)
            for (int row = 0; row < 20; ++row) {
                EXPECT_EQ(it->cells[c][row], r.cells[c][row]);
                sum += r.cells[c][row] * r.cells[c][row];
            }
        EXPECT_EQ(it->energy, sum / 400);
    }
}

TEST(IcrTrainFile, FailedReadLeavesTheListAlone)
{
    IcrPatternList out;
    ASSERT_EQ(parse(trainFileBytes({record("B", 0, 1, 1, 1)}), false, out), ICR_FILE_OK);
    const std::string cut = trainFileBytes({record("C", 0, 1, 1, 1), record("D", 0, 1, 1, 1)});
    EXPECT_EQ(parse(cut.substr(0, cut.size() - 100), false, out), ICR_FILE_SHORT_RECORD);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out.front().label, "B");
    // A second good read goes in front of what is there.
    ASSERT_EQ(parse(cut, false, out), ICR_FILE_OK);
    EXPECT_STREQ(out.front().label, "D");
    EXPECT_STREQ(out.back().label, "B");
}

TEST(IcrTrainFile, EncodingFollowsTheLayout)
{
    IcrPatternList list;
    ASSERT_EQ(parse(trainFileBytes({record("x", 45, 3, 9, 200), record("yz", 0, 17, 16, 1)}), false,
                    list),
              ICR_FILE_OK);
    const std::string bytes = IcrEncodeTrainFile(list);
    ASSERT_EQ(bytes.size(), 20u + 2 * 416);
    EXPECT_EQ(wordIn(bytes, 0), 16384);
    EXPECT_EQ(wordIn(bytes, 2), 2);
    EXPECT_EQ(wordIn(bytes, 4), 0);
    EXPECT_EQ(wordIn(bytes, 6), 1); // the kind this program writes
    EXPECT_EQ(wordIn(bytes, 8), 20);
    EXPECT_EQ(wordIn(bytes, 10), 20);
    for (size_t at = 12; at < 20; at += 2)
        EXPECT_LT(wordIn(bytes, at), 40);
    const std::vector<RecordBytes> back = recordsIn(bytes);
    ASSERT_EQ(back.size(), 2u);
    // The records in the order they were read: parsing the encoding gives
    // the list back as it was.
    EXPECT_EQ(back[0].label, "x");
    EXPECT_EQ(back[0].orient, 45);
    EXPECT_EQ(back[0].cells, record("x", 45, 3, 9, 200).cells);
    EXPECT_EQ(back[1].label, "yz");
    EXPECT_EQ(back[1].size, 17);
    IcrPatternList again;
    ASSERT_EQ(parse(bytes, true, again), ICR_FILE_OK);
    ASSERT_EQ(again.size(), list.size());
    auto it = again.begin();
    for (const IcrPattern& p : list) {
        EXPECT_EQ(std::memcmp(&p, &*it, sizeof p), 0) << p.label;
        ++it;
    }
}

namespace {

// Runs `read` while a watchdog waits: a read still going after a few
// seconds is one that waits on the FIFO for a writer, and the watchdog
// becomes that writer so that the test ends. True when it had to.
template <typename Read>
bool waitedForAWriter(const std::filesystem::path& fifo, Read read)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool rescued = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (done.wait_for(lock, std::chrono::seconds(5), [&] { return finished; }))
            return;
        rescued = true;
        lock.unlock();
        // The blocked open is the reader the writer's open needs.
        for (int i = 0; i < 1000; ++i) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                std::unique_lock<std::mutex> again(mutex);
                if (done.wait_for(again, std::chrono::milliseconds(10), [&] { return finished; }))
                    return;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    });
    read();
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    return rescued;
}

} // namespace

// A FIFO in the place of a training, word or touch file (the settings
// folder is the user's to fill) is no file: refused at once, where an open
// that waits for a writer would hold the start for good.
TEST(IcrTrainFile, AFifoInPlaceOfAFileIsRefusedWithoutWaiting)
{
    ScratchFolder folder;
    const std::filesystem::path fifo = folder / "default.icr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string name = fifo.string();
    struct Case {
        const char* reader;
        std::function<bool()> refused;
    } cases[] = {
        {"training file",
         [&] {
             IcrPatternList patterns;
             return IcrReadTrainFile(false, fifo, patterns) == ICR_FILE_UNREADABLE;
         }},
        {"similarity file", [&] { return !WordReadSimilarity(name.c_str()); }},
        {"touch references",
         [&] { return TextTouchInit(nullptr, name.c_str()) == TOUCH_INIT_NOTHING; }},
    };
    for (const Case& c : cases) {
        bool refused = false;
        EXPECT_FALSE(waitedForAWriter(fifo, [&] { refused = c.refused(); })) << c.reader;
        EXPECT_TRUE(refused) << c.reader;
    }
}
