/*
 * Lets a later start pass its files to the program already running. The later start connects to
 * the socket, sends one encoded message and waits for a one-byte answer; the claiming instance
 * listens, gathers the message as it arrives, answers and then calls onArguments, which ServeFrame
 * points at the main frame. An empty socket name turns both sides off: handing over and claiming
 * simply return false.
 */
#include "app/single_instance.h"

#include "app/instance_message.h"
#include "app/main_frame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> utf8Arguments(const QStringList& arguments)
{
    std::vector<std::string> out;
    for (const QString& a : arguments)
        out.push_back(a.toStdString());
    return out;
}

// A folder only this user can enter: made when missing, refused when it is
// a link, someone else's or open to others.
bool privateFolder(const QString& path)
{
    (void)QDir().mkpath(path); // checked below
    struct stat st {};
    // lstat looks at the path itself, so a link fails the folder test even when it points to a
    // folder.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
        return false;
    // The user's own folder with looser rights is narrowed: 0755 & 077 leaves 055, so it is set to
    // 0700, and refused only if that fails.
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

// The timeout applies to each of the three waits, so the default of 3000 ms can add up to about 9
// seconds.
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
    const std::string message = EncodeInstanceMessage(utf8Arguments(absolute));
    socket.write(message.data(), static_cast<qint64>(message.size()));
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
        // Only an address in use can mean a leftover socket; any other failure would not be cured
        // by removing the file.
        if (server_->serverError() != QAbstractSocket::AddressInUseError)
            return false;
        // In use: a live instance answers a connection, a stale socket does not.
        QLocalSocket probe;
        // The probe sends nothing. A live instance just sees a connection that closes again.
        probe.connectToServer(name_);
        if (probe.waitForConnected(500))
            return false;
        // On Unix the socket file outlasts a program that crashed, and listening fails until it is
        // removed.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { accept(); });
    return true;
}

void SingleInstance::accept()
{
    // Several connections may be waiting, so the queue is emptied at each signal.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // Peeked, not read, so an incomplete message stays buffered and is decoded again from
            // its start when more bytes arrive; only a complete one is consumed.
            const QByteArray data = socket->peek(socket->bytesAvailable());
            size_t used = 0;
            std::vector<std::string> utf8;
            switch (DecodeInstanceMessage(std::string_view(data.constData(), size_t(data.size())),
                                          &used, &utf8)) {
            case InstanceMessage::Incomplete: return;               // the rest is still on its way
            case InstanceMessage::Refused: socket->abort(); return; // not ours: drop it
            case InstanceMessage::Complete: break;
            }
            (void)socket->read(static_cast<qint64>(used));
            QStringList arguments;
            for (const std::string& a : utf8)
                arguments << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
            // Answered and flushed before the callback, because opening files can hold up the
            // event loop while the later start waits for this byte.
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
    // The frame is captured by reference, so it must outlive any call of this callback. An empty
    // list still brings the frame to the front.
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
