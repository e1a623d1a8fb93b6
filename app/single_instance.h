// One running program per user. The first instance claims a per-user local
// socket; a later start hands its command line to it over that socket and
// ends, and the running instance opens what it was given and comes to the
// front. The claim is also the running-instance mark of the work folder:
// only an instance holding it empties the folder, at start and at exit.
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

class SingleInstance {
public:
    explicit SingleInstance(QString serverName = DefaultServerName());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    static QString DefaultServerName();

    // Gives the arguments to a running instance; true when one took them.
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
