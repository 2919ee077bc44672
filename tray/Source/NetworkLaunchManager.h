// Background web requests of the tray: one network manager for the whole
// run, and a connector per request that follows HTTP redirections (at most
// kMaxRedirects of them) and reports the end of the request as one signal.
#pragma once

#include <QNetworkReply>
#include <QObject>

#include <memory>

class QAuthenticator;
class QNetworkAccessManager;
class QUrl;

inline namespace HuemaroTray {

class NetworkLaunchManager {
public:
    // The process's holder, made with its manager on the first call and kept
    // for the whole run.
    static NetworkLaunchManager& instance();

    QNetworkAccessManager* manager() const { return networkManager.get(); }
    // Deletes the manager, which aborts and deletes its pending replies, and
    // makes a new one.
    void recreateManager();

private:
    NetworkLaunchManager();

    std::unique_ptr<QNetworkAccessManager> networkManager;
};

class NetworkLaunchManagerSignalConnector : public QObject {
    Q_OBJECT
public:
    // A redirection chain longer than this ends the request as failed.
    static constexpr int kMaxRedirects = 10;

    // Sends a GET for the address with the held manager and watches its
    // reply. The connector deletes itself once it has reported the end.
    static NetworkLaunchManagerSignalConnector* get(const QUrl& address);

signals:
    void sgReplyFinished(bool success);

public slots:
    void onReplyError(QNetworkReply::NetworkError code);
    void onReplyFinished();
    void onAuthenticationRequired(QNetworkReply* authReply, QAuthenticator* authenticator);

private:
    explicit NetworkLaunchManagerSignalConnector(QNetworkReply* firstReply);

    void watch(QNetworkReply* watched);
    // True when the reply is a redirection, which is then followed (or, past
    // the cap, reported as failed).
    bool followedRedirect();
    void followRedirect(const QUrl& target);
    void finish(bool success);

    bool done = false;
    QNetworkReply* reply;
    int redirectsFollowed = 0;
};

} // namespace HuemaroTray
