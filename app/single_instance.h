// One running program per user. The first instance claims a per-user local
// socket; a later start hands its command line to it over that socket and
// ends, and the running instance opens what it was given and comes to the
// front. The work folder is guarded apart from the claim (WorkFolderMark):
// an instance without the claim runs on the same folder.
//
// The socket lies in the user's private runtime folder when the system
// has one, else in a folder of the temporary folder named with the user's
// id that only the user can enter; when that folder is not the user's own
// there is no socket name, and the program runs without the protocol.
#pragma once

#include <QLocalServer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CMainFrame;

class SingleInstance {
public:
    explicit SingleInstance(QString serverName = DefaultServerName());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    static QString DefaultServerName();

    // Gives the files to a running instance; true when one took them.
    // Relative paths are made absolute first: the running instance has a
    // working folder of its own.
    [[nodiscard]] bool HandToRunningInstance(const QStringList& arguments,
                                             int timeoutMs = 3000) const;
    // Starts listening; false when a live instance holds the socket. A
    // socket left by a program that ended without closing it is taken over.
    [[nodiscard]] bool Claim();
    bool Claimed() const { return server_ && server_->isListening(); }

    // Called on the user-interface thread with what a later start handed
    // over.
    std::function<void(const QStringList&)> onArguments;

private:
    void accept();

    QString name_;
    std::unique_ptr<QLocalServer> server_;
};

// Opens each file in a window of the frame (a file already open comes to
// the front) and says on stderr which could not be opened.
void OpenFiles(CMainFrame& frame, const QStringList& files);
// The running instance's answer to a later start: the frame comes to the
// front and opens the files handed over.
void ServeFrame(SingleInstance& instance, CMainFrame& frame);
