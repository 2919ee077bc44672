// Downloading the calibration-matrix list from a small HTTP server that the
// test runs on the loopback interface.
#include "MatrixListReader.h"
#include "TestApplication.h"
#include "vud3/MatrixXMLParser.h"
#include "SharedNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers every request with one canned response; an empty response means
// the server never answers (the connection stays open).
class OneAnswerServer : public QObject {
public:
    // Listens on a loopback port that the system picks; url() reads that port back.
    explicit OneAnswerServer(QByteArray answer)
        : response(std::move(answer))
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // The pending queue is drained in a loop because one newConnection signal can stand
            // for several waiting connections.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Each socket is parented to the server object, so it is deleted together with it.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // request collects bytes over several readyRead calls. It is shared by every
                    // connection, which suits one download per server.
                    request += socket->readAll();
                    // The answer goes out only after the blank line that ends the headers. With an
                    // empty response nothing is written, and the client waits until its own
                    // time-out.
                    if (!request.contains("\r\n\r\n") || response.isEmpty())
                        return;
                    socket->write(response);
                    // Closing after the write matches the "Connection: close" header, so the
                    // client reads the body up to its end.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/HuemaroDisplay/displayTechTypes.xml").arg(server.serverPort()));
    }

    QTcpServer server;
    QByteArray response;
    QByteArray request;
};

// Content-Length is the body's byte count; for example, a 14-byte body gives "Content-Length: 14".
QByteArray httpAnswer(int status, const char* reason, const QByteArray& body, const char* type = "text/xml")
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type
           + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The old list has one entry, with no InternalKey attribute.
const QByteArray kOldList = "<DisplayList><Display Key=\"OLD0001\" Type=\"3\"/></DisplayList>";
// The keys mix upper and lower case, and one InternalKey is empty while the other is set. The
// lookups below show that case is ignored and that an empty InternalKey gives "Generic Type N".
const QByteArray kNewList = "<?xml version=\"1.0\"?><DisplayList><Display Key=\"new0001\" Type=\"9\" InternalKey=\"\"/>"
                            "<Display Key=\"NEW0002\" Type=\"15\" InternalKey=\"OLED_A\"/></DisplayList>";
const QByteArray kOldBackup = "the previous backup";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MatrixListDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureTestApplication();
        // The family's folder, where the parser's log goes as on a user's
        // machine: without it the log would fall back to the current folder,
        // the build tree's.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                      + QStringLiteral("/Calvora/Huemaro"));
    }
    // Each test starts with the old list and an old backup in its own temporary folder, so the
    // test can see whether a download moved the list into the backup.
    void SetUp() override
    {
        write(list(), kOldList);
        write(MatrixListFile::backupPath(list()), kOldBackup);
    }
    // An ASSERT inside this void helper returns only from write, not from the test.
    static void write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
    QString list() const { return folder.path() + QStringLiteral("/displayTechTypes.xml"); }

    // Downloads from a server with that answer; the completion signal's values.
    std::pair<bool, bool> downloadFrom(const QByteArray& answer, int transferTimeout)
    {
        // The server lives only for this call, so each download gets a fresh request buffer.
        OneAnswerServer server(answer);
        parser.setTransferTimeout(transferTimeout);
        // The pair starts as {true, true}, so a download that never completes cannot pass a case
        // that expects false.
        std::pair<bool, bool> result{true, true};
        QEventLoop loop;
        // The connection is made before the download starts, so an early completion is not missed.
        // The loop is the context, so the connection ends with the loop.
        QObject::connect(&parser, &MatrixXMLParser::sgDownloadCalibrationsComplete, &loop,
                         [&](bool downloaded, bool parsed) {
                             result = {downloaded, parsed};
                             loop.quit();
                         });
        if (!parser.download(server.url())) {
            ADD_FAILURE() << "the download did not start";
            return result;
        }
        // Only a guard against a hang; no verdict depends on it.
        QTimer::singleShot(120000, &loop, [&] {
            ADD_FAILURE() << "no completion";
            loop.quit();
        });
        loop.exec();
        // The request line shows that the parser sent a GET for the path that url() gives.
        EXPECT_TRUE(server.request.startsWith("GET /HuemaroDisplay/displayTechTypes.xml "));
        return result;
    }
    bool downloadedFlag() const
    {
        return flags.value(QLatin1String(SharedNames::kCalibrationMatrixDownloadedKey), false).toBool();
    }

    QTemporaryDir folder;
    // These are native user settings for the organisation Calvora with no application name; the
    // downloaded flag is read from here.
    QSettings flags{QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Calvora"), QString()};
    // It is declared after folder and flags, so both exist when the parser is built from them.
    MatrixXMLParser parser{list(), flags};
};

TEST_F(MatrixListDownload, AGoodListReplacesTheOldOneAndKeepsItAsTheBackup)
{
    // The flag is cleared first, so a true value afterwards can only come from this download.
    flags.remove(QLatin1String(SharedNames::kCalibrationMatrixDownloadedKey));
    EXPECT_EQ(downloadFrom(httpAnswer(200, "OK", kNewList), MatrixXMLParser::kDefaultTransferTimeout),
              std::make_pair(true, true));
    EXPECT_EQ(contents(list()), kNewList);
    // A good list moves the previous list into the backup, replacing the old backup, and the
    // temporary download file is gone.
    EXPECT_EQ(contents(MatrixListFile::backupPath(list())), kOldList);
    EXPECT_FALSE(QFile::exists(parser.downloadPath()));
    EXPECT_TRUE(downloadedFlag());
    // Lookups ignore case, and an entry with an empty InternalKey maps to "Generic Type" followed
    // by its Type.
    EXPECT_EQ(parser.internalKeyFor(QStringLiteral("NEW0001")), QStringLiteral("Generic Type 9"));
    EXPECT_EQ(parser.internalKeyFor(QStringLiteral("new0002")), QStringLiteral("OLED_A"));
    // Keys from the replaced list are no longer known once the new list is parsed.
    EXPECT_TRUE(parser.internalKeyFor(QStringLiteral("OLD0001")).isEmpty());
}

TEST_F(MatrixListDownload, AnythingButAListLeavesTheOldListAndTheFlagAlone)
{
    QString error;
    // The old list is parsed first, so its keys can be checked after each failed download.
    ASSERT_TRUE(parser.parse(list(), error));
    const struct {
        const char* what;
        QByteArray answer;
        int timeout;
        // Whether the transfer itself counts as done. An HTTP error status or a time-out does not,
        // while a 200 whose body is not a list does.
        bool downloaded;
    } cases[] = {
        {"404", httpAnswer(404, "Not Found", "<DisplayList/>"), MatrixXMLParser::kDefaultTransferTimeout, false},
        {"time-out", QByteArray(), 50, false},
        {"HTML error page", httpAnswer(200, "OK", "<html><body><p>Service unavailable</p></body></html>", "text/html"),
         MatrixXMLParser::kDefaultTransferTimeout, true},
        {"malformed XML", httpAnswer(200, "OK", "<DisplayList><Display Key=\"X\" Type=\"9\"/>"),
         MatrixXMLParser::kDefaultTransferTimeout, true},
        {"500", httpAnswer(500, "Internal Server Error", kNewList), MatrixXMLParser::kDefaultTransferTimeout, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flags.remove(QLatin1String(SharedNames::kCalibrationMatrixDownloadedKey));
        // parsed is false in every case, and neither the files on disk nor the flag change.
        EXPECT_EQ(downloadFrom(c.answer, c.timeout), std::make_pair(c.downloaded, false));
        EXPECT_EQ(contents(list()), kOldList);
        EXPECT_EQ(contents(MatrixListFile::backupPath(list())), kOldBackup);
        EXPECT_FALSE(QFile::exists(parser.downloadPath()));
        EXPECT_FALSE(downloadedFlag());
        // old0001 still maps to Generic Type 3, so the parser keeps the entries it had before the
        // failed download.
        EXPECT_EQ(parser.internalKeyFor(QStringLiteral("old0001")), QStringLiteral("Generic Type 3"));
    }
}

TEST_F(MatrixListDownload, ParsingReportsWhyAndKeepsWhatItRead)
{
    // The list breaks off after three complete Display elements, and the middle one has an empty
    // Type.
    write(list(), "<DisplayList><Display Key=\"A\" Type=\"9\"/><Display Key=\"B\" Type=\"\"/>"
                  "<Display Key=\"C\" Type=\"4\"/><Display");
    QString error;
    EXPECT_FALSE(parser.parse(list(), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error parsing xml: "))) << error.toStdString();
    // A parse error still keeps what was read before it: two entries from the three complete
    // elements.
    EXPECT_EQ(parser.entries().size(), 2);
    EXPECT_FALSE(parser.parse(folder.path() + QStringLiteral("/none.xml"), error));
    // A file that cannot be read gives its own message, naming the path.
    EXPECT_EQ(error, QStringLiteral("Failed to parse xml file %1").arg(folder.path() + QStringLiteral("/none.xml")));
    // A finished request that is not the pending one changes nothing.
    bool emitted = false;
    QObject::connect(&parser, &MatrixXMLParser::sgDownloadCalibrationsComplete, [&] { emitted = true; });
    // An id that matches no pending request sends no completion signal.
    parser.onHttpRequestFinished(42, false);
    EXPECT_FALSE(emitted);
}

} // namespace
