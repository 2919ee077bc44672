// One running instance per program and user, wherever its file lies: a lock
// file taken at once, plus a local server that a start can probe when no lock
// can be taken (a runtime folder without write access).
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <memory>

class SingleInstanceGuard {
public:
    // key names the instance; files live in folder (created by the caller).
    SingleInstanceGuard(const QString& folder, const QString& key);
    ~SingleInstanceGuard();

    bool isAnotherInstanceRunning() const { return anotherInstanceRunning; }
    // Why this instance runs without a lock or server; empty when it has both.
    QString problem() const { return problemText; }

    // The key for a program file: "HuemaroBellun-" and a hash of its file
    // name (not of its folder).
    static QString keyForProgram(const QString& programFilePath);

private:
    void listen();

    QString lockPath;
    QLockFile lock;
    QString serverName;
    std::unique_ptr<QLocalServer> server;
    bool anotherInstanceRunning = false;
    QString problemText;
};
