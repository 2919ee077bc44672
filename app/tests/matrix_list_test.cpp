// The calibration-matrix list: reading "displayTechTypes.xml", the
// recommendation per hardware id, and taking a downloaded list in.
#include "ApplicationPaths.h"
#include "EnumWrapper.h"
#include "SharedNames.h"
#include "TestSupport.h"
#include "matrixselector/DeviceMatrixSelector.h"
#include "matrixselector/MatrixXMLParser.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QByteArray kList = R"(<?xml version="1.0"?>
<DisplayList>
  <Display Key="lvn2417" Type="5"/>
  <Group>
    <Display Key="ORV0522" Type="3" InternalKey="Generic Type 9"/>
  </Group>
  <Display Key="DUP0001" Type="9"/>
  <Display Key="DUP0001" Type="4"/>
  <Display Type="9"/>
  <Display Key="NOTYPE1"/>
</DisplayList>
)";

// The download-complete signals of a parser, as (request succeeded, list read).
struct Completions {
    explicit Completions(MatrixXMLParser& parser)
    {
        QObject::connect(&parser, &MatrixXMLParser::sgDownloadCalibrationsComplete, [this](bool succeeded, bool read) {
            seen.append({succeeded, read});
        });
    }
    int count() const { return seen.size(); }
    std::pair<bool, bool> at(int i) const { return seen.at(i); }
    QVector<std::pair<bool, bool>> seen;
};

class MatrixListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestSupport::application<QApplication>();
        QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
        QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
    }

    void SetUp() override
    {
        folder = ApplicationPaths::instance().commonProductFolder();
        for (const char* name : {"displayTechTypes.xml", "tempDiplayTechTypes.xml", "backupDiplayTechTypes.bak"})
            QFile::remove(folder + QLatin1String(name));
    }

    QString listPath() const { return folder + QStringLiteral("displayTechTypes.xml"); }
    QString backupPath() const { return folder + QStringLiteral("backupDiplayTechTypes.bak"); }
    static QString log() { return QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath())); }

    // Downloads contents as request id.
    static void download(MatrixXMLParser& parser, int id, const QByteArray& contents)
    {
        QFile* file = parser.startDownload(id);
        ASSERT_NE(file, nullptr);
        file->write(contents);
    }

    QString folder;
};

TEST_F(MatrixListTest, TheListNamesEachDisplaysCalibrationType)
{
    TestFiles::write(listPath(), kList);
    MatrixXMLParser parser;
    // Keys compare ignoring letter case; a "Type" without "InternalKey" names a generic type.
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("LVN2417")), QStringLiteral("Generic Type 5"));
    // Elements at any depth count, and "InternalKey" wins over "Type".
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("ORV0522")), QStringLiteral("Generic Type 9"));
    // A later element with the same key replaces the earlier one.
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("DUP0001")), QStringLiteral("Generic Type 4"));
    // Elements without "Key" or "Type" are ignored: the fallback answers.
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("NOTYPE1")), QStringLiteral("Generic Type 3"));
    EXPECT_TRUE(log().contains(QStringLiteral("lvn2417 Generic Type 5")));

    DeviceMatrixSelector selector(new MatrixXMLParser);
    EXPECT_EQ(selector.recommendedCalibrationType(QStringLiteral("LVN2417")), int(EnumWrapper::CCFL));
    EXPECT_EQ(selector.recommendedCalibrationType(QStringLiteral("orv0522")), int(EnumWrapper::WHITE_LED));
}

TEST_F(MatrixListTest, WithoutAListOnlyAppleHardwareGetsTheWhiteLedMatrix)
{
    MatrixXMLParser parser;
    EXPECT_TRUE(log().contains(QStringLiteral("Failed to parse xml file %1").arg(listPath())));
    DeviceMatrixSelector selector(new MatrixXMLParser);
    EXPECT_EQ(selector.recommendedCalibrationType(QStringLiteral("APP9C2A")), int(EnumWrapper::WHITE_LED));
    EXPECT_EQ(selector.recommendedCalibrationType(QStringLiteral("app9c2a")), int(EnumWrapper::CCFL));
    EXPECT_EQ(selector.recommendedCalibrationType(QString()), int(EnumWrapper::CCFL));

    QString errorText;
    EXPECT_FALSE(parser.parseFile(folder + QStringLiteral("missing.xml"), errorText));
    EXPECT_EQ(errorText, QStringLiteral("Failed to parse xml file %1").arg(folder + QStringLiteral("missing.xml")));
}

TEST_F(MatrixListTest, AMalformedListKeepsTheEntriesBeforeTheError)
{
    TestFiles::write(listPath(), "<DisplayList><Display Key=\"AAA0001\" Type=\"9\"/><Display Key=\"BBB\"");
    MatrixXMLParser parser;
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("AAA0001")), QStringLiteral("Generic Type 9"));
    EXPECT_TRUE(log().contains(QStringLiteral("Error parsing xml: ")));
    QString errorText;
    EXPECT_FALSE(parser.parseFile(listPath(), errorText));
    EXPECT_TRUE(errorText.startsWith(QStringLiteral("Error parsing xml: "))) << errorText.toStdString();
}

TEST_F(MatrixListTest, AGoodDownloadReplacesTheListAndKeepsTheOldOneAsBackup)
{
    TestFiles::write(listPath(), kList);
    MatrixXMLParser parser;
    Completions done(parser);
    const QByteArray fresh = "<DisplayList><Display Key=\"NEW0001\" Type=\"9\"/></DisplayList>";
    download(parser, 7, fresh);

    // Another request's end changes nothing.
    parser.onHttpRequestFinished(8, false);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(TestFiles::contents(listPath()), kList);

    parser.onHttpRequestFinished(7, false);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0), std::make_pair(true, true));
    EXPECT_EQ(TestFiles::contents(listPath()), fresh);
    EXPECT_EQ(TestFiles::contents(backupPath()), kList);
    EXPECT_FALSE(QFile::exists(parser.tempPath()));
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("NEW0001")), QStringLiteral("Generic Type 9"));
    // The new list replaces the old one's entries.
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("LVN2417")), QStringLiteral("Generic Type 3"));

    // The request is over: its id is not taken twice.
    parser.onHttpRequestFinished(7, false);
    EXPECT_EQ(done.count(), 1);
}

TEST_F(MatrixListTest, AFailedOrMalformedDownloadKeepsTheOldList)
{
    TestFiles::write(listPath(), kList);
    MatrixXMLParser parser;
    Completions done(parser);

    download(parser, 1, "<DisplayList><Display Key=\"NEW0001\" Type=\"9\"/></DisplayList>");
    parser.onHttpRequestFinished(1, true);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0), std::make_pair(false, false));
    EXPECT_FALSE(QFile::exists(parser.tempPath()));

    download(parser, 2, "<DisplayList><Display Key=\"NEW0001\" Type=\"9\"/><Display");
    parser.onHttpRequestFinished(2, false);
    ASSERT_EQ(done.count(), 2);
    EXPECT_EQ(done.at(1), std::make_pair(true, false));
    EXPECT_TRUE(log().contains(QStringLiteral("Error parsing xml: ")));
    EXPECT_FALSE(QFile::exists(parser.tempPath()));
    EXPECT_FALSE(QFile::exists(backupPath()));
    EXPECT_EQ(TestFiles::contents(listPath()), kList);
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("LVN2417")), QStringLiteral("Generic Type 5"));
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("NEW0001")), QStringLiteral("Generic Type 3"));
}

TEST_F(MatrixListTest, AListThatCannotBeReplacedStaysInPlace)
{
    MatrixXMLParser parser;
    // A folder in the list's place cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(listPath()));
    Completions done(parser);
    download(parser, 3, "<DisplayList><Display Key=\"NEW0001\" Type=\"9\"/></DisplayList>");
    parser.onHttpRequestFinished(3, false);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0), std::make_pair(true, false));
    EXPECT_TRUE(QFileInfo(listPath()).isDir());
    EXPECT_FALSE(QFile::exists(parser.tempPath()));
    EXPECT_EQ(parser.calibrationTypeName(QStringLiteral("NEW0001")), QStringLiteral("Generic Type 3"));
    QDir(listPath()).removeRecursively();
}

} // namespace
