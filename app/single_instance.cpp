#include "app/single_instance.h"

#include "app/main_frame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message is its byte count (32-bit, big-endian) and then each argument
// as its UTF-8 byte count and bytes, so a path may hold any character.
constexpr quint32 kLargestMessage = 1 << 20;

void appendCount(QByteArray& out, quint32 n)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((n >> shift) & 0xff));
}

bool readCount(const QByteArray& in, qsizetype& at, quint32& n)
{
    if (in.size() - at < 4)
        return false;
    n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | static_cast<uint8_t>(in[at + i]);
    at += 4;
    return true;
}

QByteArray encode(const QStringList& arguments)
{
    QByteArray payload;
    for (const QString& a : arguments) {
        const QByteArray utf8 = a.toUtf8();
        appendCount(payload, static_cast<quint32>(utf8.size()));
        payload += utf8;
    }
    QByteArray message;
    appendCount(message, static_cast<quint32>(payload.size()));
    return message + payload;
}

// Every count is checked against what is left; false for anything else.
bool decode(const QByteArray& payload, QStringList& arguments)
{
    qsizetype at = 0;
    while (at < payload.size()) {
        quint32 n = 0;
        if (!readCount(payload, at, n) || n > static_cast<quint32>(payload.size() - at))
            return false;
        arguments << QString::fromUtf8(payload.constData() + at, n);
        at += n;
    }
    return true;
}

// A folder only this user can enter: made when missing, refused when it is
// a link, someone else's or open to others.
bool privateFolder(const QString& path)
{
    (void)QDir().mkpath(path); // checked below
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

SingleInstance::SingleInstance(QString serverName) : name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultServerName()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("tessmarline-%1").arg(::getuid()));
    if (!privateFolder(folder))
        return {};
    return QDir(folder).filePath(QStringLiteral("tessmarline.socket"));
}

bool SingleInstance::HandToRunningInstance(const QStringList& arguments, int timeoutMs) const
{
    if (name_.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QStringList absolute;
    for (const QString& a : arguments)
        absolute << (QDir::isRelativePath(a) ? QDir::current().absoluteFilePath(a) : a);
    socket.write(encode(absolute));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers one byte once it has the whole list.
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1";
}

bool SingleInstance::Claim()
{
    if (name_.isEmpty())
        return false;
    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(name_)) {
        if (server_->serverError() != QAbstractSocket::AddressInUseError)
            return false;
        // In use: a live instance answers a connection, a stale socket does not.
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(500))
            return false;
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { accept(); });
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            const QByteArray data = socket->peek(socket->bytesAvailable());
            qsizetype at = 0;
            quint32 size = 0;
            if (!readCount(data, at, size))
                return; // the rest is still on its way
            if (size > kLargestMessage) {
                socket->abort(); // no command line is that long
                return;
            }
            if (data.size() - at < static_cast<qsizetype>(size))
                return;
            const QByteArray payload = socket->read(4 + size).mid(4);
            QStringList arguments;
            if (!decode(payload, arguments)) {
                socket->abort(); // not ours: drop it
                return;
            }
            socket->write("1");
            socket->flush();
            if (onArguments)
                onArguments(arguments);
        });
    }
}

void OpenFiles(CMainFrame& frame, const QStringList& files)
{
    for (const QString& file : files)
        if (!frame.OpenDocumentWindow(QFileInfo(file).absoluteFilePath().toStdU16String()))
            std::fprintf(stderr, "Tessmarline: %s could not be opened\n", qPrintable(file));
}

void ServeFrame(SingleInstance& instance, CMainFrame& frame)
{
    instance.onArguments = [&frame](const QStringList& handed) {
        // Restored only from the task bar: a maximised frame stays so.
        if (frame.isMinimized())
            frame.setWindowState(frame.windowState() & ~Qt::WindowMinimized);
        else if (!frame.isVisible())
            frame.show();
        frame.raise();
        frame.activateWindow();
        OpenFiles(frame, handed);
    };
}
