#include "SingleInstanceGuard.h"

#include "SharedNames.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>

namespace {

constexpr int kProbeTimeoutMs = 1000;

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& folder, const QString& key)
    : lockPath(folder + key + QLatin1String(".lock"))
    , lock(lockPath)
    , serverName(folder + key + QLatin1String(".socket"))
{
    // Only a dead holder makes a lock stale, however old it is.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        listen();
        return;
    }
    if (lock.error() == QLockFile::LockFailedError) {
        anotherInstanceRunning = true;
        return;
    }
    problemText = QStringLiteral("cannot take the lock %1 (error %2)").arg(lockPath).arg(int(lock.error()));
    QLocalSocket probe;
    probe.connectToServer(serverName);
    if (probe.waitForConnected(kProbeTimeoutMs)) {
        anotherInstanceRunning = true;
        return;
    }
    listen();
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

void SingleInstanceGuard::listen()
{
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed instance would make listen() fail.
    QLocalServer::removeServer(serverName);
    if (!server->listen(serverName)) {
        problemText += (problemText.isEmpty() ? QString() : QStringLiteral("; "))
                       + QStringLiteral("cannot listen on %1: %2").arg(serverName, server->errorString());
        return;
    }
    // A probing start only needs the connection to succeed.
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [s = server.get()] {
        while (QLocalSocket* peer = s->nextPendingConnection()) {
            peer->disconnectFromServer();
            peer->deleteLater();
        }
    });
}

QString SingleInstanceGuard::keyForProgram(const QString& programFilePath)
{
    // The program's name, not its path: an installed copy and a build tree's
    // copy are the same program for the user.
    const QString programName = QFileInfo(programFilePath).fileName();
    const QByteArray hash = QCryptographicHash::hash(programName.toUtf8(), QCryptographicHash::Sha1);
    return QLatin1String(SharedNames::kApplicationName) + QLatin1Char('-') + QString::fromLatin1(hash.toHex().left(16));
}
