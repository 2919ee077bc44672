// The tray's web requests against a small HTTP server of the test's own:
// a page, redirection chains up to the cap and beyond, a request for
// credentials, an error page, a refused connection, a cancelled request, and
// the video link's two outcomes.
#include "Common/Logger.h"
#include "Source/NetworkLaunchManager.h"
#include "Source/VideoLink.h"
#include "huemaro_test/EventuallyQt.h"

#include <QApplication>
#include <QAuthenticator>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr double kWaitSeconds = 60; // only a bound for a hung test

// Answers one request per connection by its path: "/page", "/hop/<n>"
// (n redirections before the page), "/loop" (redirects to itself), "/login"
// (asks for credentials), "/missing" (an error page); "/silent" gets no answer.
class TinyHttpServer : public QObject {
    Q_OBJECT
public:
    // The handler is connected before listen, so no incoming connection can arrive without one.
    TinyHttpServer()
    {
        connect(&server, &QTcpServer::newConnection, this, &TinyHttpServer::accept);
        server.listen(QHostAddress::LocalHost);
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    // Holds the path of every request, answered or ignored, in order of arrival across all
    // connections.
    QStringList requests;

private:
    void accept()
    {
        // The queue is drained because one signal can stand for several waiting connections.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    }

    void answer(QTcpSocket* socket)
    {
        // Bytes are gathered per socket, because one request can arrive over several readyRead
        // calls.
        QByteArray& request = pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated field of the request line; for example, "GET
        // /hop/3 HTTP/1.1" gives "/hop/3".
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        // The path is recorded before the answer is chosen, so "/silent" is counted even though it
        // gets no reply.
        requests.append(path);
        QByteArray head;
        QByteArray body = "<html>page</html>";
        if (path == QLatin1String("/page")) {
            head = "200 OK";
        } else if (path.startsWith(QLatin1String("/hop/"))) {
            // /hop/3 redirects to /hop/2, then /hop/1 and /hop/0, and /hop/0 answers 200. So n
            // redirections make n+1 requests in all.
            const int left = path.mid(5).toInt();
            head = left > 0 ? "302 Found\r\nLocation: /hop/" + QByteArray::number(left - 1) : QByteArray("200 OK");
        } else if (path == QLatin1String("/loop")) {
            head = "302 Found\r\nLocation: /loop";
        } else if (path == QLatin1String("/login")) {
            // A 401 with a Basic challenge makes the network manager emit authenticationRequired.
            head = "401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"videos\"";
        } else if (path == QLatin1String("/silent")) {
            // No reply is sent and the socket stays open, so the request stays pending on the
            // client's side.
            return;
        } else {
            head = "404 Not Found";
            body = "<html>not here</html>";
        }
        // Every reply, the 404 included, carries a body and closes the connection.
        socket->write("HTTP/1.1 " + head + "\r\nContent-Type: text/html\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    // Entries are never removed, but the sockets are children of the server and are deleted with
    // it.
    QHash<QTcpSocket*, QByteArray> pending;
};

// The outcome of one request, once reported; the connector is gone by then.
struct Outcome {
    // Holds every value sgReplyFinished carried, so a second report would show as a second entry.
    QList<bool> reports;
    bool connectorDeleted = false;
};

Outcome request(const QString& address)
{
    Outcome outcome;
    // The QPointer turns null when the connector is deleted, and that is how the end of the
    // request is noticed.
    QPointer<NetworkLaunchManagerSignalConnector> connector = NetworkLaunchManagerSignalConnector::get(QUrl(address));
    QObject::connect(connector, &NetworkLaunchManagerSignalConnector::sgReplyFinished,
                     [&outcome](bool success) { outcome.reports.append(success); });
    // connectorDeleted is what eventuallyQt returns for the connector's deletion within
    // kWaitSeconds.
    outcome.connectorDeleted = huemaro_test::eventuallyQt([&] { return connector.isNull(); }, kWaitSeconds);
    return outcome;
}

QString trayLogText()
{
    // The tray log is the named logger kTrayLoggerFileName; a file that cannot be read gives an
    // empty text.
    QFile file(Logger::getLogger(QLatin1String(kTrayLoggerFileName))->filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class NetworkRequests : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // argc and argv are static because QApplication keeps a reference to them for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "network requests test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // kept to the end, as Qt's own statics need
        // Closing a test's windows must not end the application.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Each test gets a new server, so its request list starts empty.
    TinyHttpServer server;
};

TEST_F(NetworkRequests, APageAndRedirectionsUpToTheCapSucceed)
{
    Outcome page = request(server.url("/page"));
    EXPECT_EQ(page.reports, QList<bool>({true}));
    EXPECT_TRUE(page.connectorDeleted);

    // The cap counts allowed redirections: /hop/cap succeeds after cap redirects, with cap+1
    // requests.
    const int cap = NetworkLaunchManagerSignalConnector::kMaxRedirects;
    server.requests.clear();
    Outcome chain = request(server.url(QStringLiteral("/hop/%1").arg(cap)));
    EXPECT_EQ(chain.reports, QList<bool>({true}));
    EXPECT_EQ(server.requests.size(), cap + 1);
    EXPECT_EQ(server.requests.last(), QStringLiteral("/hop/0"));
}

TEST_F(NetworkRequests, ChainsBeyondTheCapAndEndlessRedirectionsFailWithALogLine)
{
    const int cap = NetworkLaunchManagerSignalConnector::kMaxRedirects;
    // With one hop more than the cap, the request stops after cap+1 requests and reports failure,
    // never reaching /hop/0.
    Outcome tooLong = request(server.url(QStringLiteral("/hop/%1").arg(cap + 1)));
    EXPECT_EQ(tooLong.reports, QList<bool>({false}));
    EXPECT_EQ(server.requests.size(), cap + 1);

    server.requests.clear();
    Outcome loop = request(server.url("/loop"));
    EXPECT_EQ(loop.reports, QList<bool>({false}));
    EXPECT_TRUE(loop.connectorDeleted);
    // The endless redirection is cut off at the same count, and the connector is still deleted.
    EXPECT_EQ(server.requests.size(), cap + 1);
    // The abandoned request leaves a log line that names the cap and the starting address.
    EXPECT_TRUE(trayLogText().contains(
        QStringLiteral("More than %1 redirections from %2; request abandoned.").arg(cap).arg(server.url("/loop"))))
        << trayLogText().toStdString();
}

TEST_F(NetworkRequests, ACredentialRequestIsClosedAndErrorsFail)
{
    int asked = 0;
    // The counter shows that the challenge reached the manager exactly once and was not retried.
    QObject::connect(NetworkLaunchManager::instance().manager(), &QNetworkAccessManager::authenticationRequired,
                     [&asked] { ++asked; });
    EXPECT_EQ(request(server.url("/login")).reports, QList<bool>({false}));
    EXPECT_EQ(asked, 1);

    // An error page's body is not the page asked for.
    EXPECT_EQ(request(server.url("/missing")).reports, QList<bool>({false}));

    // A port held by a socket that never listens refuses every connection,
    // and no other program can take it meanwhile.
    QTcpSocket closed;
    // Binding to port 0 lets the system pick a free port, and DontShareAddress keeps that port
    // held.
    ASSERT_TRUE(closed.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    EXPECT_EQ(request(QStringLiteral("http://127.0.0.1:%1/page").arg(closed.localPort())).reports,
              QList<bool>({false}));
}

// It takes http URLs through QDesktopServices::setUrlHandler, so no browser is opened during the
// test.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(NetworkRequests, TheVideoLinkOpensThePageOrTellsTheUser)
{
    UrlCatcher catcher;
    // The handler is given by its slot name, so open has to be a slot.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QWidget parent;
    QProgressDialog progress;
    // The range is 0 to 2 with auto-reset off, so the final value stays readable after the dialog
    // hides.
    progress.setRange(0, 2);
    progress.setAutoReset(false);
    progress.show();
    VideoLink link(server.url("/page"), &progress, &parent);

    // Starts the request for the page and routes its result to the link's slot.
    NetworkLaunchManagerSignalConnector* connector =
        NetworkLaunchManagerSignalConnector::get(QUrl(server.url("/page")));
    QObject::connect(connector, &NetworkLaunchManagerSignalConnector::sgReplyFinished, &link,
                     &VideoLink::onVideoRequestFinished);
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return !catcher.opened.isEmpty(); }, kWaitSeconds));
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl(server.url("/page"))}));
    // On success the page is opened once, the progress reaches its maximum, and the dialog hides.
    EXPECT_EQ(progress.value(), 2);
    EXPECT_FALSE(progress.isVisible());

    progress.show();
    // A failure is fed in directly: the progress hides and an error box, a child of parent, is
    // shown.
    link.onVideoRequestFinished(false);
    EXPECT_FALSE(progress.isVisible());
    auto* box = parent.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("There was a problem connecting to Calvora servers.")));
    // Accepting the box opens no page.
    box->accept();
    EXPECT_EQ(catcher.opened.size(), 1);
    // The handler is removed so that later code opens http links the normal way.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(NetworkRequests, CancellingDropsThePendingRequest)
{
    QPointer<NetworkLaunchManagerSignalConnector> connector =
        NetworkLaunchManagerSignalConnector::get(QUrl(server.url("/silent")));
    QSignalSpy finished(connector.data(), &NetworkLaunchManagerSignalConnector::sgReplyFinished);
    // The test waits until the server has the request, so the cancel meets a request in flight.
    ASSERT_TRUE(
        huemaro_test::eventuallyQt([&] { return server.requests.contains(QStringLiteral("/silent")); }, kWaitSeconds));
    QWidget parent;
    QProgressDialog progress;
    VideoLink link(server.url("/silent"), &progress, &parent);
    // Cancelling ends the pending request: the connector reports false once and is deleted.
    link.onVideoCancel();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return connector.isNull(); }, kWaitSeconds));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    // The new manager serves the next request.
    EXPECT_EQ(request(server.url("/page")).reports, QList<bool>({true}));
}

} // namespace

#include "network_requests_x11_test.moc"
