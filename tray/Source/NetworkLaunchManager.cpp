/*
 * Runs the tray's GET requests through one process-wide QNetworkAccessManager and wraps each
 * request in a connector that deletes itself. The connector asks for manual redirect handling and
 * follows each redirect with a new GET on the same manager, up to kMaxRedirects. An HTTP status of
 * 400 or above, a network error, or a reply deleted by recreateManager ends the request as failed.
 * Every ending goes through finish, which sets done, drops the reply, emits sgReplyFinished and
 * schedules the connector's deletion; the done flag turns any later signal into a no-op.
 */
#include "Source/NetworkLaunchManager.h"

#include "LogLine.h"
#include "Common/Logger.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

inline namespace HuemaroTray {

namespace {

// The connector follows redirections itself, so that it can count them.
QNetworkRequest manualRequest(const QUrl& address)
{
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

Logger* trayLog()
{
    return Logger::getLogger(QLatin1String(kTrayLoggerFileName));
}

} // namespace

NetworkLaunchManager& NetworkLaunchManager::instance()
{
    // Allocated once and never deleted, so the manager lives for the whole run and is not torn
    // down at static destruction.
    static NetworkLaunchManager* holder = new NetworkLaunchManager;
    return *holder;
}

NetworkLaunchManager::NetworkLaunchManager()
    : networkManager(std::make_unique<QNetworkAccessManager>())
{
}

void NetworkLaunchManager::recreateManager()
{
    // Resetting the unique_ptr deletes the old manager; a connector whose reply dies with it ends
    // as failed through its destroyed handler.
    networkManager = std::make_unique<QNetworkAccessManager>();
}

NetworkLaunchManagerSignalConnector* NetworkLaunchManagerSignalConnector::get(const QUrl& address)
{
    QNetworkAccessManager* manager = NetworkLaunchManager::instance().manager();
    // With the connector as receiver, Qt drops the authentication connection when the connector is
    // deleted.
    auto* connector = new NetworkLaunchManagerSignalConnector(manager->get(manualRequest(address)));
    // The authentication signal belongs to the manager, so every connector sees every reply's
    // challenge; onAuthenticationRequired acts only on its own reply.
    connect(manager, &QNetworkAccessManager::authenticationRequired, connector,
            &NetworkLaunchManagerSignalConnector::onAuthenticationRequired);
    return connector;
}

NetworkLaunchManagerSignalConnector::NetworkLaunchManagerSignalConnector(QNetworkReply* firstReply)
    : reply(firstReply)
{
    watch(reply);
}

void NetworkLaunchManagerSignalConnector::watch(QNetworkReply* watched)
{
    // Both readyRead and finished go to the same handler; once one of them ends the request, the
    // done flag keeps the other from acting.
    connect(watched, &QNetworkReply::readyRead, this, &NetworkLaunchManagerSignalConnector::onReplyFinished);
    connect(watched, &QNetworkReply::finished, this, &NetworkLaunchManagerSignalConnector::onReplyFinished);
    connect(watched, &QNetworkReply::errorOccurred, this, &NetworkLaunchManagerSignalConnector::onReplyError);
    // A recreated manager deletes its replies; the connector then has nothing to report on.
    connect(watched, &QObject::destroyed, this, [this](QObject* gone) {
        // Compares with the current reply, so a reply that has already been replaced is ignored.
        if (gone == reply) {
            reply = nullptr;
            if (!done)
                finish(false);
        }
    });
}

bool NetworkLaunchManagerSignalConnector::followedRedirect()
{
    // Under the manual policy, Qt only reports the target in this attribute; an empty URL means
    // the reply is not a redirection.
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty())
        return false;
    // Example with the cap of 10: ten redirects are followed, which leaves the count at 10, and an
    // eleventh target ends the request as failed.
    if (redirectsFollowed >= kMaxRedirects) {
        trayLog()->error(HUEMARO_SOURCE_POSITION,
                         QStringLiteral("More than %1 redirections from %2; request abandoned.")
                             .arg(kMaxRedirects)
                             .arg(reply->url().toString()));
        finish(false);
        // Still true: the reply was a redirect, so the caller must not treat it as the final
        // answer.
        return true;
    }
    followRedirect(target);
    return true;
}

void NetworkLaunchManagerSignalConnector::followRedirect(const QUrl& target)
{
    ++redirectsFollowed;
    // Resolving against the current URL turns a relative target into an absolute one; the old
    // reply is still needed here for its URL.
    QNetworkReply* next = NetworkLaunchManager::instance().manager()->get(manualRequest(reply->url().resolved(target)));
    // Disconnecting first keeps the old reply's later signals, its destruction among them, from
    // reaching this connector.
    reply->disconnect(this);
    reply->deleteLater();
    reply = next;
    watch(reply);
}

void NetworkLaunchManagerSignalConnector::onReplyError(QNetworkReply::NetworkError code)
{
    if (done)
        return;
    // Only a NoError code is checked for a redirect; a null reply, already destroyed, cannot be
    // one.
    if (code == QNetworkReply::NoError && reply && followedRedirect())
        return;
    if (code != QNetworkReply::NoError)
        trayLog()->error(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("Request failed (%1): %2").arg(code).arg(reply ? reply->errorString() : QString()));
    finish(code == QNetworkReply::NoError);
}

void NetworkLaunchManagerSignalConnector::onReplyFinished()
{
    if (done)
        return;
    // Returns both when a redirect was followed and when the cap ended the request.
    if (followedRedirect())
        return;
    // A server's error page is data too; it is not the page asked for.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Example: a 404 ends as failed even when its body arrived; a missing status reads as 0 and
    // passes this check.
    if (status >= 400) {
        trayLog()->error(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("Request for %1 answered with HTTP status %2.").arg(reply->url().toString()).arg(status));
        finish(false);
        return;
    }
    finish(reply->error() == QNetworkReply::NoError);
}

void NetworkLaunchManagerSignalConnector::onAuthenticationRequired(QNetworkReply* authReply, QAuthenticator*)
{
    // No credentials are given: the reply then ends with an error.
    if (authReply == reply)
        reply->close();
}

void NetworkLaunchManagerSignalConnector::finish(bool success)
{
    // Set first, so that signals caused by the teardown below are ignored.
    done = true;
    if (reply) {
        reply->disconnect(this);
        reply->deleteLater();
        reply = nullptr;
    }
    // Emitted before deleteLater, so receivers can still use the connector while handling the
    // signal.
    emit sgReplyFinished(success);
    deleteLater();
}

} // namespace HuemaroTray
