// Profiles, CxF3 streams, engine strings and maps, and the display-profile
// wrapper, on files that need no profiling run: a missing file, the shipped
// Lab profile (no metadata, no CxF3 document) and documents made here.
#include "Cxf/CxfIO.h"
#include "VireonUtils/DisplayProfile.h"
#include "VireonUtils/DisplayProfileWrapper.h"
#include "Common/EngineText.h"
#include "Common/Logger.h"
#include "VireonUtils/NameValueMaps.h"
#include "VireonUtils/ShippedProfiles.h"
#include "TestApplication.h"
#include "VireonUtils/UniStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The text a logger received since the object was made.
class LogWatch {
public:
    // start holds the log's length at construction, so newText returns only what was appended
    // afterwards. Its initializer calls text(), which reads logger. This works only because logger
    // is declared before start; reordering the members would read an unset pointer.
    explicit LogWatch(const char* name)
        : logger(Logger::getLogger(QLatin1String(name)))
        , start(text().size())
    {
    }
    // Both lengths come from decoding the same file the same way, so the offsets agree. If the
    // file is shorter than start, mid yields empty text.
    QString newText() const { return text().mid(start); }
    Logger* const logger;

private:
    // The whole log is reread on every call, and a file that cannot be opened reads as empty text.
    QString text() const
    {
        QFile file(logger->filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int start;
};

// Only the scratch folder itself is created, and the named file is not. So "missing.icm" stays
// absent, and "no/such/folder/..." keeps a missing parent folder.
QString scratch(const QString& name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/scratch/";
    QDir().mkpath(folder);
    return folder + name;
}

class ProfileObjects : public ::testing::Test {
protected:
    // The shared test application is set up once, before the first test of the suite.
    static void SetUpTestSuite() { ensureTestApplication(); }
};

TEST_F(ProfileObjects, AProfileThatIsNotOpenAnswersNothingAndSaysSo)
{
    LogWatch log(kProfileLoggerFileName);
    const QString missing = scratch(QStringLiteral("missing.icm"));
    DisplayProfile profile(log.logger);
    EXPECT_FALSE(profile.load(missing));
    EXPECT_EQ(profile.handle(), nullptr);
    EXPECT_EQ(profile.path(), missing);
    // -7 is a sentinel: it shows that colorSpace leaves its output untouched when it fails.
    int space = -7;
    EXPECT_FALSE(profile.colorSpace(space));
    EXPECT_EQ(space, -7);
    EXPECT_FALSE(profile.metaDataEquals(QStringLiteral("CreatorApp"), QStringLiteral("HuemaroBellun")));
    double lux = 0.0;
    EXPECT_FALSE(profile.ambientLux(lux));
    // Unlike colorSpace, ambientLux writes -1 into its output when it fails.
    EXPECT_EQ(lux, -1.0);
    EXPECT_FALSE(profile.usesCIECAM02());
    const QString text = log.newText();
    EXPECT_TRUE(text.contains(QStringLiteral("Profile needs to be open before reading colorspace %1.").arg(missing)));
    EXPECT_TRUE(text.contains(
        QStringLiteral("Profile reference is NULL. Profile needs to be open'd first. Profilename: %1").arg(missing)));
    EXPECT_TRUE(text.contains(QStringLiteral("updateProfileWithAmbient Displayobject or profile params is NULL!!!!")));
    // Log lines carry the source file name of the code that wrote them.
    EXPECT_TRUE(text.contains(QStringLiteral("Profile.cpp:")));

    // A Profile with no path still logs on failure, with an empty name after the colon.
    Profile unnamed(log.logger);
    EXPECT_FALSE(unnamed.loadCxf());
    EXPECT_TRUE(log.newText().contains(QStringLiteral("Profile reference is NULL: ")));
}

TEST_F(ProfileObjects, AProfileWithoutMetadataOrDocument)
{
    LogWatch log(kProfileLoggerFileName);
    const QString lab = ShippedProfiles::labProfilePath();
    DisplayProfile profile(log.logger);
    ASSERT_TRUE(profile.load(lab));
    int space = -1;
    EXPECT_TRUE(profile.colorSpace(space));
    EXPECT_EQ(space, CV_COLORSPACE_LAB);
    EXPECT_FALSE(profile.metaDataEquals(QStringLiteral("CreatorApp"), QStringLiteral("HuemaroBellun")));
    EXPECT_TRUE(profile.metaData().isEmpty());

    // Metadata set by a caller stays with the object.
    profile.setMetaData({{QStringLiteral("MeasuredAmbient"), QStringLiteral("80")}});
    EXPECT_TRUE(profile.metaDataEquals(QStringLiteral("MeasuredAmbient"), QStringLiteral("80")));
    // Metadata keys are compared case-sensitively.
    EXPECT_FALSE(profile.metaDataEquals(QStringLiteral("measuredambient"), QStringLiteral("80")));

    // No document: the parameters are made but stay empty.
    EXPECT_TRUE(profile.initDisplayParams());
    EXPECT_NE(profile.displayParams(), nullptr);
    EXPECT_TRUE(log.newText().contains(QStringLiteral("Failed to read Cxf from profile : %1").arg(lab)));
    double lux = 0.0;
    EXPECT_FALSE(profile.ambientLux(lux));
    EXPECT_EQ(lux, -1.0);
}

TEST_F(ProfileObjects, EngineStringsAndMaps)
{
    EXPECT_TRUE(qStringFromUniString(nullptr).isEmpty());
    // The accented letter and the CJK character check that text outside Latin-1 survives each
    // conversion unchanged.
    const QString text = QStringLiteral("Luveno L24 \u00e9\u4e2d");
    const std::unique_ptr<char16_t[]> wide(wideCopy(text));
    EXPECT_EQ(qStringFromWide(wide.get()), text);
    EXPECT_TRUE(qStringFromWide(nullptr).isEmpty());
    UniStringHolder holder(text);
    CVUniStringRef engine = holder.engineString();
    ASSERT_TRUE(engine);
    // Wrapping the engine's string in a second holder reads the text back from the engine side.
    EXPECT_EQ(UniStringHolder(engine).text(), text);
    // The trailing slash lets callers append a file name directly, as the profiling peer does.
    EXPECT_TRUE(ColorDirectory::instance().path().endsWith(QLatin1Char('/')));

    int error = 0;
    CVNameValueMapRef map = CVNameValueMapCreate(&error);
    QMap<QString, QString> values;
    QString errorText;
    // Converting a freshly created, empty map succeeds and yields no entries.
    EXPECT_TRUE(cvNameValueMapToQMap(map, values, errorText));
    EXPECT_TRUE(values.isEmpty());
    const QMap<QString, QString> entries{{QStringLiteral("CreatorApp"), QStringLiteral("HuemaroBellun")},
                                         {QStringLiteral("MeasuredAmbient"), QStringLiteral("250")}};
    EXPECT_TRUE(qMapToCVNameValueMap(map, entries, errorText));
    EXPECT_TRUE(cvNameValueMapToQMap(map, values, errorText));
    EXPECT_EQ(values, entries);
    CVNameValueMapRelease(map);

    values.clear();
    EXPECT_FALSE(cvNameValueMapToQMap(nullptr, values, errorText));
    EXPECT_EQ(errorText, QStringLiteral("Error converting CVnameValueMap to QMap."));
    EXPECT_FALSE(qMapToCVNameValueMap(nullptr, entries, errorText));
    // QMap iterates in key order, so "CreatorApp" is tried before "MeasuredAmbient" and is the key
    // named in the message.
    EXPECT_EQ(errorText, QStringLiteral("Error converting QMap entry to CVnameValueMap entry. key: CreatorApp"));
}

TEST_F(ProfileObjects, CxfStreamsReadWriteAndReportTheirFailures)
{
    LogWatch log(kDisplayLoggerFileName);
    CxfIO empty(log.logger);
    // With no path set, reload fails without writing anything to the log.
    EXPECT_FALSE(empty.reload());
    EXPECT_TRUE(log.newText().isEmpty());

    // A document with colours and parameters, through a file and back.
    int error = 0;
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(&error);
    CVProfileDisplayParamsSetAmbient(params, 120.0, &error);
    const double rgb[3] = {255, 0, 0};
    CVColorRef red = CVColorCreate(rgb, 3, CV_COLORSPACE_RGB, &error);
    int cxfError = 0;
    CVCxf3StreamRef stream = CVCxf3OpenStream(&cxfError);
    const EngineText type(toEngineText(QStringLiteral("Targets")));
    EngineText(CVCxf3AddColors(stream, type.get(), &red, 1, params, &cxfError));
    CVCxf3AddProfileParams(stream, params, &cxfError);
    const QString document = QString::fromUtf8(CVCxf3WriteStream(stream, nullptr, &cxfError));
    CVCxf3CloseStream(stream);
    CVColorRelease(red);
    ASSERT_EQ(cxfError, 0);

    CxfIO written(log.logger);
    // The document goes text to object to file. Then a second object reads the file back, so both
    // the writer and the reader are exercised.
    ASSERT_TRUE(written.readText(document));
    const QString file = scratch(QStringLiteral("document.cxf"));
    ASSERT_TRUE(written.writeFile(file));
    CxfIO read(log.logger);
    read.setPath(file);
    ASSERT_TRUE(read.reload());
    CVColorRef* colors = nullptr;
    int count = 0;
    // The final flag decides how a missing object type is treated. With true it counts as success
    // with zero colours and no log line; with false it fails and is logged.
    EXPECT_TRUE(read.getColors(QStringLiteral("Targets"), CV_COLORSPACE_RGB, colors, count, false));
    EXPECT_EQ(count, 1);
    CVReleaseChart(colors, count);
    CVProfileDisplayParamsRef filled = CVProfileDisplayParamsCreate(&error);
    EXPECT_TRUE(read.getDisplayProfileParams(filled));
    // The ambient value of 120 set before writing must come back unchanged from the file.
    EXPECT_EQ(CVProfileDisplayParamsGetAmbient(filled, &error), 120.0);
    CVProfileDisplayParamsRelease(filled);
    CVProfileDisplayParamsRelease(params);
    EXPECT_TRUE(log.newText().isEmpty()) << log.newText().toStdString();

    // Missing object types, the wrong colour kind, bad text and bad files.
    EXPECT_TRUE(read.getColors(QStringLiteral("OptTarget"), CV_COLORSPACE_RGB, colors, count, true));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(log.newText().isEmpty());
    EXPECT_FALSE(read.getColors(QStringLiteral("OptTarget"), CV_COLORSPACE_RGB, colors, count, false));
    // Asking for XYZ from colours stored as RGB fails and leaves colors null.
    EXPECT_FALSE(read.getColors(QStringLiteral("Targets"), CV_COLORSPACE_XYZ, colors, count, false));
    EXPECT_EQ(colors, nullptr);
    EXPECT_FALSE(read.readText(QStringLiteral("<not a document")));
    const QString nowhere = scratch(QStringLiteral("no/such/folder/document.cxf"));
    EXPECT_FALSE(read.readFile(nowhere));
    EXPECT_FALSE(read.writeFile(nowhere));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // A failed read keeps the document that was there.
    EXPECT_EQ(read.toText().isEmpty(), false);

    const QString text = log.newText();
    EXPECT_TRUE(text.contains(QStringLiteral("Error reading colors.\n    ObjectType: OptTarget\n         Error: %1")
                                  .arg(CV_ERR_CXF3_CONTENT)));
    EXPECT_TRUE(text.contains(
        QStringLiteral("Error getting color space '%1'.\n    ObjectType: Targets").arg(CV_COLORSPACE_XYZ)));
    EXPECT_TRUE(text.contains(QStringLiteral("CxF3 parse failed. Error: %1").arg(CV_ERR_CXF3_PARSE)));
    EXPECT_TRUE(text.contains(QStringLiteral("CxF3 file open failed.\nfile: %1").arg(nowhere)));
    EXPECT_TRUE(text.contains(QStringLiteral("CxfIO.cpp:")));
}

TEST_F(ProfileObjects, TheWrapperRefusesMissingObjectsAndUnbuildableOnes)
{
    LogWatch log(kDisplayLoggerFileName);
    EXPECT_EQ(createDisplayProfileObject(nullptr), nullptr);
    EXPECT_FALSE(modifyParameters(nullptr, nullptr));
    EXPECT_FALSE(buildProfile(nullptr));

    int error = 0;
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(&error);
    CVDisplayProfileObjectRef object = createDisplayProfileObject(params);
    ASSERT_TRUE(object);
    EXPECT_TRUE(modifyParameters(object, params));
    EXPECT_FALSE(buildProfile(object)); // no patches
    CVDisplayProfileObjectRefRelease(object);
    CVProfileDisplayParamsRelease(params);

    const QString text = log.newText();
    EXPECT_TRUE(text.contains(QStringLiteral("Cannot init display profile object with NULL params reference.")));
    // One "Bad Parameters." line comes from modifyParameters and one from buildProfile, both given
    // null. Creating an object from null params logs a different line.
    EXPECT_EQ(text.count(QStringLiteral("Bad Parameters.")), 2);
    // An object made from empty parameters has no patches, so building it fails with the
    // patch-count error.
    EXPECT_TRUE(text.contains(
        QStringLiteral("CVDiplayProfileObjectBuildProfile returned Error Code: %1").arg(CV_ERR_PATCH_COUNT)));
}

} // namespace
