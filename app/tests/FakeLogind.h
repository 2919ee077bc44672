// logind's manager object for tests that play logind on a private system bus.
// Inhibit hands out the write end of a pipe and keeps the read end, so that a
// test can tell whether the inhibitor is still held: once every holder closed
// its copy, the read end reports a hang-up.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>

#include <poll.h>
#include <unistd.h>

class FakeLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogindManager() override
    {
        if (readEnd >= 0)
            close(readEnd);
    }

    QStringList inhibitArguments;
    int inhibitCalls = 0;

    // True while the last inhibitor handed out is held by someone.
    bool inhibitorHeld() const
    {
        if (readEnd < 0)
            return false;
        pollfd watch{readEnd, POLLIN, 0};
        return poll(&watch, 1, 0) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        inhibitArguments = QStringList{what, who, why, mode};
        ++inhibitCalls;
        int fds[2];
        if (pipe(fds) != 0)
            return QDBusUnixFileDescriptor();
        if (readEnd >= 0)
            close(readEnd);
        readEnd = fds[0];
        QDBusUnixFileDescriptor handed(fds[1]); // a copy of its own
        close(fds[1]);
        return handed;
    }

private:
    int readEnd = -1;
};
