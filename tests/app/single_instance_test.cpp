#include "app/single_instance.h"

#include <gtest/gtest.h>

#include "app/instance_message.h"
#include "support/fuzz_seeds.h"
#include "support/qt_application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace {

QString testServerName(const char* tag)
{
    return QDir(QDir::tempPath())
        .filePath(
            QStringLiteral("tm-instance-%1-%2").arg(tag).arg(QCoreApplication::applicationPid()));
}

// Runs `work` on its own thread while this thread serves the socket.
template <class Work>
auto whileServing(Work work)
{
    auto result = std::async(std::launch::async, work);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return result.get();
}

} // namespace

// The second start finds the first, hands over its files with any
// characters in them, and the first receives them whole.
TEST(SingleInstance, LaterStartHandsItsFilesToTheRunningOne)
{
    TestApplication();
    const QString name = testServerName("hand");
    SingleInstance first(name);
    QStringList received;
    first.onArguments = [&](const QStringList& a) { received = a; };
    ASSERT_TRUE(first.Claim());

    const QStringList files = {QStringLiteral("/w/図面 1.rvk"), QStringLiteral("/w/a\nb;$(x).tif")};
    SingleInstance second(name);
    EXPECT_TRUE(whileServing([&] { return second.HandToRunningInstance(files); }));
    EXPECT_EQ(received, files);
    EXPECT_FALSE(whileServing([&] {
        SingleInstance third(name);
        return third.Claim();
    })) << "a live instance keeps its claim";
}

// The running instance has a working folder of its own: a relative path
// reaches it made absolute from the later start's folder.
TEST(SingleInstance, RelativePathsAreHandedOverAbsolute)
{
    TestApplication();
    const QString name = testServerName("relative");
    SingleInstance first(name);
    QStringList received;
    first.onArguments = [&](const QStringList& a) { received = a; };
    ASSERT_TRUE(first.Claim());
    SingleInstance second(name);
    EXPECT_TRUE(whileServing([&] {
        return second.HandToRunningInstance(
            {QStringLiteral("sub/plan.rvk"), QStringLiteral("/w/a.tif")});
    }));
    EXPECT_EQ(received, (QStringList{QDir::currentPath() + QStringLiteral("/sub/plan.rvk"),
                                     QStringLiteral("/w/a.tif")}));
}

// Nobody runs: nothing is handed over and the socket can be claimed, also
// over the file a crashed instance left behind.
TEST(SingleInstance, NoRunningInstanceAndAStaleSocket)
{
    TestApplication();
    const QString name = testServerName("stale");
    SingleInstance alone(name);
    EXPECT_FALSE(alone.HandToRunningInstance({QStringLiteral("x")}, 200));

    // A crash leaves the socket file behind with nobody listening.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(name));
    EXPECT_TRUE(alone.Claim());
    EXPECT_TRUE(alone.Claimed());
}

// A client that sends garbage or an absurd length is dropped and the
// instance goes on serving.
TEST(SingleInstance, MalformedMessagesAreDropped)
{
    TestApplication();
    const QString name = testServerName("junk");
    SingleInstance first(name);
    int calls = 0;
    first.onArguments = [&](const QStringList&) { ++calls; };
    ASSERT_TRUE(first.Claim());

    for (const QByteArray& junk :
         {QByteArray("\xff\xff\xff\xff", 4), QByteArray("\x00\x00\x00\x08zzzzzzzz", 12)}) {
        const bool answered = whileServing([&] {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(1000))
                return true;
            socket.write(junk);
            (void)socket.waitForBytesWritten(1000);
            return socket.waitForReadyRead(300) && socket.read(1) == "1";
        });
        EXPECT_FALSE(answered);
    }
    EXPECT_EQ(calls, 0);
    SingleInstance second(name);
    EXPECT_TRUE(whileServing([&] { return second.HandToRunningInstance({QStringLiteral("ok")}); }));
    EXPECT_EQ(calls, 1);
}

// Without a runtime folder the socket goes into a folder of the user's own;
// a link planted in its place is refused rather than followed.
TEST(SingleInstance, FallbackFolderMustBeTheUsersOwn)
{
    TestApplication();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    const QString base =
        QDir(QDir::tempPath())
            .filePath(
                QStringLiteral("tm-instance-base-%1").arg(QCoreApplication::applicationPid()));
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/elsewhere")));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(base));

    const QString folder = QDir(base).filePath(QStringLiteral("tessmarline-%1").arg(::getuid()));
    const QString name = SingleInstance::DefaultServerName();
    EXPECT_EQ(name, QDir(folder).filePath(QStringLiteral("tessmarline.socket")));
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions{});

    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/elsewhere"), folder));
    EXPECT_TRUE(SingleInstance::DefaultServerName().isEmpty());
    SingleInstance refused(QString{});
    EXPECT_FALSE(refused.Claim());

    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    QDir(base).removeRecursively();
}

// The message alone, byte by byte against a hand-made table: what a
// partial, an oversized or a malformed message gives. Each one is a seed of
// the message's fuzz target.
TEST(InstanceMessage, DecodesWhatArrivedAgainstHandMadeBytes)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        InstanceMessage result;
        size_t used;
        std::vector<std::string> arguments;
    } cases[] = {
        {"two",
         "\0\0\0\x0e\0\0\0\x02/a\0\0\0\x04/b c"s,
         InstanceMessage::Complete,
         18,
         {"/a", "/b c"}},
        {"empty_argument", "\0\0\0\x04\0\0\0\0"s, InstanceMessage::Complete, 8, {""}},
        {"none", "\0\0\0\0"s, InstanceMessage::Complete, 4, {}},
        {"more_behind", "\0\0\0\x05\0\0\0\x01x\0\0"s, InstanceMessage::Complete, 9, {"x"}},
        {"utf8",
         "\0\0\0\x09\0\0\0\x05/\xe5\x9b\xb3x"s,
         InstanceMessage::Complete,
         13,
         {"/\xe5\x9b\xb3x"}},
        {"short_count", "\0\0\0"s, InstanceMessage::Incomplete, 0, {}},
        {"short_payload", "\0\0\0\x0e\0\0\0\x02/a"s, InstanceMessage::Incomplete, 0, {}},
        {"too_long", "\0\x10\0\x01"s, InstanceMessage::Refused, 0, {}},
        {"argument_past_end", "\0\0\0\x06\0\0\0\x03/a"s, InstanceMessage::Refused, 0, {}},
        {"broken_count", "\0\0\0\x06\0\0\0\x01xy"s, InstanceMessage::Refused, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFuzzSeed("instance_message", c.name, c.bytes);
        size_t used = 0;
        std::vector<std::string> arguments;
        ASSERT_EQ(DecodeInstanceMessage(c.bytes, &used, &arguments), c.result);
        if (c.result != InstanceMessage::Complete)
            continue;
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(arguments, c.arguments);
        EXPECT_EQ(EncodeInstanceMessage(c.arguments), c.bytes.substr(0, c.used));
    }
}
