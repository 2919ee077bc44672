// The application setters on fixture settings files of the three Corel
// applications: exactly the expected bytes after the edit, every other
// byte as it was.
#include "ApplicationSetter/CorelAppSetter.h"
#include "Common/Logger.h"
#include "TestApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

// Builds the bytes of a UTF-16LE settings file: the little-endian byte order mark FF FE, then the
// text's code units, so "[A]" becomes FF FE 5B 00 41 00 5D 00.
QByteArray utf16le(const QString& text)
{
    // IgnoreHeader keeps the codec from emitting a byte order mark of its own, so the mark added
    // below appears once, not twice.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QByteArray("\xff\xfe", 2)
           + QTextCodec::codecForName("UTF-16LE")->fromUnicode(text.constData(), text.size(), &state);
}

// Creates any missing parent folders, then replaces the whole file, so no bytes from an earlier
// case remain after the new content.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE in a void helper returns only from this helper on failure, not from the calling
    // test, so the test goes on and its later checks report the missing file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A missing or unreadable file reads as an empty array, so comparing it with expected bytes fails
// instead of aborting the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The current style's section is "[Proof Style]"; another section holds the
// style's name as a value, and comments and blank lines lie around.
const QByteArray kPainter9 = "[Kodak OP]\r\n"
                             "CurrentStyle=Proof Style\r\n"
                             "; the styles follow\r\n"
                             "\r\n"
                             "[Other Style]\r\n"
                             "Name=Proof Style\r\n"
                             "CompPrinterProf=keep.icc\r\n"
                             "\r\n"
                             "[Proof Style]\r\n"
                             "CompPrinterProf=old.icc\r\n"
                             "RGBRenderIntent=0\r\n"
                             "ArrowStates=FFFFFF\r\n"
                             "Colors=1,2,3\r\n"
                             "\r\n"
                             "[Tail]\r\n"
                             "X=\xe9t\xe9\r\n";
// Only "[Proof Style]" changes: the profile name, intent 2, and the fourth character of
// ArrowStates, F to T. The same key under "[Other Style]" and the trailing non-ASCII bytes stay as
// they were.
const QByteArray kPainter9Expected = "[Kodak OP]\r\n"
                                     "CurrentStyle=Proof Style\r\n"
                                     "; the styles follow\r\n"
                                     "\r\n"
                                     "[Other Style]\r\n"
                                     "Name=Proof Style\r\n"
                                     "CompPrinterProf=keep.icc\r\n"
                                     "\r\n"
                                     "[Proof Style]\r\n"
                                     "CompPrinterProf=Press.icc\r\n"
                                     "RGBRenderIntent=2\r\n"
                                     "ArrowStates=FFFTFF\r\n"
                                     "Colors=1,2,3\r\n"
                                     "\r\n"
                                     "[Tail]\r\n"
                                     "X=\xe9t\xe9\r\n";

// Keys missing from the style's section, a short "ArrowStates", no line end
// at the end of the file.
const QByteArray kPainterX = "[Kodak OP]\n"
                             "CurrentStyle=Web\n"
                             "[Web]\n"
                             "ArrowStates=FF\n"
                             "Gamma=2.2";
// Missing keys are appended after the section's last line, which first gets the file's "\n" line
// end. The last added line has none, as the input had none, and the two-character ArrowStates
// stays unchanged.
const QByteArray kPainterXExpected = "[Kodak OP]\n"
                                     "CurrentStyle=Web\n"
                                     "[Web]\n"
                                     "ArrowStates=FF\n"
                                     "Gamma=2.2\n"
                                     "CompPrinterProf=Press.icc\n"
                                     "RGBRenderIntent=2";

// "Style=Print" under "[Color Management Settings]" selects the style; in the expected result only
// "[CMStylePrint]" is edited.
const QString kColor = QStringLiteral("[General]\r\nUnits=mm\r\n[Color Management Settings]\r\nStyle=Print\r\n");
const QString kCorelDraw = QStringLiteral("[CMStyleDefault]\r\n"
                                          "CompPrnProfileFileName=a.icc\r\n"
                                          "RenderingIntent=0\r\n"
                                          "[CMStylePrint]\r\n"
                                          "CompPrnProfileFileName=b.icc\r\n"
                                          "RenderingIntent=3\r\n"
                                          "CompPrnCalibrated=0\r\n"
                                          "Other=5 \u00e9\r\n"
                                          "[CMStyleZ]\r\n"
                                          "RenderingIntent=1\r\n");
// CorelDRAW gets the full path passed second, intent 2 and CompPrnCalibrated=1. "[CMStyleDefault]"
// and "[CMStyleZ]", which also hold RenderingIntent, are left alone.
const QString kCorelDrawExpected = QStringLiteral("[CMStyleDefault]\r\n"
                                                  "CompPrnProfileFileName=a.icc\r\n"
                                                  "RenderingIntent=0\r\n"
                                                  "[CMStylePrint]\r\n"
                                                  "CompPrnProfileFileName=/icc/Press.icc\r\n"
                                                  "RenderingIntent=2\r\n"
                                                  "CompPrnCalibrated=1\r\n"
                                                  "Other=5 \u00e9\r\n"
                                                  "[CMStyleZ]\r\n"
                                                  "RenderingIntent=1\r\n");
// The chosen style's section runs to the end of the file.
const QString kCorelDrawLast = QStringLiteral("[CMStylePrint]\r\nRenderingIntent=0");
// With no final line end, the value is replaced in place and no line end is added.
const QString kCorelDrawLastExpected = QStringLiteral("[CMStylePrint]\r\nRenderingIntent=2");

// Each test starts without a Corel folder and counts only log lines added after SetUp, because the
// logger's file may already hold lines from earlier tests.
class CorelSetters : public ::testing::Test {
protected:
    // Runs before the first fixture is built, so the test application exists before the setter
    // member fetches its logger.
    static void SetUpTestSuite() { ensureTestApplication(); }
    void SetUp() override
    {
        // With the folder gone, the files a test writes alone decide which applications look
        // installed.
        QDir(CorelAppSetter::corelFolder()).removeRecursively();
        // Counts the lines already in the log, so logLines() returns only this test's lines.
        earlierLines = allLogLines().size();
    }

    // Appends the relative path to corelFolder() exactly as returned, without adding a separator.
    static QString corel(const QString& relative) { return CorelAppSetter::corelFolder() + relative; }

    static QStringList allLogLines()
    {
        // Reads the file of the same named logger that the fixture hands to the setter.
        QFile file(Logger::getLogger(QLatin1String(kApplicationSetterLoggerFileName))->filePath());
        // If no log file exists yet, there are no lines, so a test that logs nothing sees an empty
        // list.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Empty pieces are dropped, so a trailing newline is not counted as a line and the
        // earlierLines offset stays aligned.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The lines this test wrote.
    QStringList logLines() const { return allLogLines().mid(earlierLines); }

    // Number of log lines present before this test, set in SetUp.
    int earlierLines = 0;
    // Built with each fixture, using the logger whose file allLogLines reads.
    CorelAppSetter setter{Logger::getLogger(QLatin1String(kApplicationSetterLoggerFileName))};
};

// One call edits all three applications; every edited file is then compared byte for byte, and a
// second call must leave them as they are.
TEST_F(CorelSetters, AllThreeApplicationsGetExactlyTheExpectedBytes)
{
    writeFile(corel(QStringLiteral("Painter 9/KodakOP.ini")), kPainter9);
    writeFile(corel(QStringLiteral("Painter X/Workspace A/KodakOP.ini")), kPainterX);
    // Workspace B holds only a text file, so Painter X has a single settings file among its two
    // workspaces.
    writeFile(corel(QStringLiteral("Painter X/Workspace B/Notes.txt")), "not a settings file");
    const QString suite = QStringLiteral("CorelDRAW Graphics Suite X4/");
    // CorelDRAW files are UTF-16LE with a byte order mark, while the Painter fixtures are written
    // as plain bytes.
    writeFile(corel(suite + QStringLiteral("User Config/Color.ini")), utf16le(kColor));
    writeFile(corel(suite + QStringLiteral("User Workspace/CorelDRAW/One/CorelDraw.ini")), utf16le(kCorelDraw));
    writeFile(corel(suite + QStringLiteral("User Workspace/CorelDRAW/Two/CorelDraw.ini")), utf16le(kCorelDrawLast));

    // The first argument is what the Painter files receive, the second what the CorelDRAW files
    // receive, as the expected fixtures show.
    EXPECT_TRUE(setter.setPrinterProfile(QStringLiteral("Press.icc"), QStringLiteral("/icc/Press.icc")));

    EXPECT_EQ(readFile(corel(QStringLiteral("Painter 9/KodakOP.ini"))), kPainter9Expected);
    EXPECT_EQ(readFile(corel(QStringLiteral("Painter X/Workspace A/KodakOP.ini"))), kPainterXExpected);
    EXPECT_EQ(readFile(corel(suite + QStringLiteral("User Workspace/CorelDRAW/One/CorelDraw.ini"))),
              utf16le(kCorelDrawExpected));
    EXPECT_EQ(readFile(corel(suite + QStringLiteral("User Workspace/CorelDRAW/Two/CorelDraw.ini"))),
              utf16le(kCorelDrawLastExpected));
    // Nothing written outside the workspaces.
    EXPECT_FALSE(QFileInfo::exists(corel(QStringLiteral("Painter X/KodakOP.ini"))));
    // A path leading out of "Painter 9" must not have been created either.
    EXPECT_FALSE(QFileInfo::exists(corel(QStringLiteral("Painter 9/../KodakOP.ini"))));
    // A full success logs nothing; if it does log, the lines this test wrote are printed.
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(QLatin1Char('\n')).toStdString();

    // A second run changes nothing more.
    EXPECT_TRUE(setter.setPrinterProfile(QStringLiteral("Press.icc"), QStringLiteral("/icc/Press.icc")));
    // Still identical after the second run, so values already set are not rewritten and no keys
    // are appended twice.
    EXPECT_EQ(readFile(corel(QStringLiteral("Painter 9/KodakOP.ini"))), kPainter9Expected);
    EXPECT_EQ(readFile(corel(QStringLiteral("Painter X/Workspace A/KodakOP.ini"))), kPainterXExpected);
}

TEST_F(CorelSetters, UntouchedLinesAreWrittenBackByteForByte)
{
    const QString painter9 = QStringLiteral("Painter 9/KodakOP.ini");
    const QString painterX = QStringLiteral("Painter X/Workspace A/KodakOP.ini");
    // The Painter X fixture with every line ending in CR LF, to check that appended lines take CR
    // LF as well.
    const QByteArray crlf = QByteArray(kPainterX).replace("\n", "\r\n");
    const QByteArray crlfExpected = QByteArray(kPainterXExpected).replace("\n", "\r\n");
    // Each case gives a file, its input bytes and the exact bytes expected after one call.
    const struct {
        QString file;
        QByteArray ini;
        QByteArray expected;
    } cases[] = {
        // Last lines ending in a lone CR, with or without text before it.
        {painter9, kPainter9 + "Y=1\r", kPainter9Expected + "Y=1\r"},
        {painter9, kPainter9 + "\r", kPainter9Expected + "\r"},
        {painter9, kPainter9 + "Y=1\r\r", kPainter9Expected + "Y=1\r\r"},
        // Keys added after the last line, however the file ends: the lines
        // before them get the file's usual line end, the file ends as it did.
        {painterX, kPainterX + "\n", kPainterXExpected + "\n"},
        {painterX, kPainterX + "\r", kPainterXExpected + "\r"},
        {painterX, crlf + "\r\n", crlfExpected + "\r\n"},
        {painterX, crlf + "\r", crlfExpected + "\r"},
        {painterX, "[Kodak OP]\nCurrentStyle=S\n[S]\nK=v\r",
         "[Kodak OP]\nCurrentStyle=S\n[S]\nK=v\nCompPrinterProf=Press.icc\nRGBRenderIntent=2\r"},
    };
    // Each case starts from an empty folder, so its file is the only one present.
    for (const auto& c : cases) {
        QDir(CorelAppSetter::corelFolder()).removeRecursively();
        writeFile(corel(c.file), c.ini);
        EXPECT_TRUE(setter.setPrinterProfile(QStringLiteral("Press.icc"), QStringLiteral("/icc/Press.icc")));
        // On a mismatch the input is printed in hex, since line-end differences are invisible as
        // text.
        EXPECT_EQ(readFile(corel(c.file)), c.expected) << c.ini.toHex().constData();
    }
}

// Without the Corel folder the call fails, logs one line and creates nothing.
TEST_F(CorelSetters, WithoutTheCorelFolderNothingIsTouched)
{
    EXPECT_FALSE(setter.setPrinterProfile(QStringLiteral("Press.icc"), QStringLiteral("/icc/Press.icc")));
    const QStringList lines = logLines();
    // Exactly one line: the missing top folder ends the call before any per-application message.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Failed to find Corel folder => Corel is not installed.")));
    // The call must not create the folder it was looking for.
    EXPECT_FALSE(QFileInfo::exists(CorelAppSetter::corelFolder()));
}

// Painter X alone is enough for success; both missing applications are logged, Painter 9 first and
// Draw X4 second.
TEST_F(CorelSetters, OneInstalledApplicationIsEnough)
{
    writeFile(corel(QStringLiteral("Painter X/Workspace A/KodakOP.ini")), kPainterX);
    EXPECT_TRUE(setter.setPrinterProfile(QStringLiteral("Press.icc"), QStringLiteral("/icc/Press.icc")));
    EXPECT_EQ(readFile(corel(QStringLiteral("Painter X/Workspace A/KodakOP.ini"))), kPainterXExpected);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(
        lines[0].endsWith(QStringLiteral("Failed to find Corel Painter 9 folder => Painter 9 is not installed.")));
    // Log lines carry the name of the source file that logged them, here the setter's
    // implementation.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("CorelAppSetter.cpp:")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Failed to find Corel Draw X4 folder => Draw X4 is not installed.")));
}

// A style that cannot be resolved makes the call fail with a specific message and leaves the file
// byte-identical.
TEST_F(CorelSetters, FilesWithoutTheirStyleAreLeftAsTheyWere)
{
    // The first case names a style that has no section, though another section holds it as a
    // value. The third has no "[Kodak OP]" section at all and is reported like an empty
    // CurrentStyle.
    const struct {
        QByteArray ini;
        QString message;
    } cases[] = {
        {"[Kodak OP]\r\nCurrentStyle=Missing\r\n[Other]\r\nName=Missing\r\n",
         QStringLiteral("Corel Painter 9 Kodak OP/CurrentStyle key value not found.")},
        {"[Kodak OP]\r\nCurrentStyle=\r\n[Other]\r\nName=x\r\n",
         QStringLiteral("Corel Painter 9 Kodak OP/CurrentStyle is empty.")},
        {"[Other]\r\nCurrentStyle=Other\r\n", QStringLiteral("Corel Painter 9 Kodak OP/CurrentStyle is empty.")},
    };
    for (const auto& c : cases) {
        QDir(CorelAppSetter::corelFolder()).removeRecursively();
        writeFile(corel(QStringLiteral("Painter 9/KodakOP.ini")), c.ini);
        EXPECT_FALSE(setter.setPrinterProfile(QStringLiteral("Press.icc"), QStringLiteral("/icc/Press.icc")));
        // Compared with the exact input bytes, so even a change of line ends would fail the check.
        EXPECT_EQ(readFile(corel(QStringLiteral("Painter 9/KodakOP.ini"))), c.ini);
        EXPECT_TRUE(logLines().join(QLatin1Char('\n')).contains(c.message)) << c.message.toStdString();
    }

    // CorelDRAW without its style setting.
    QDir(CorelAppSetter::corelFolder()).removeRecursively();
    // Color.ini exists but lacks the color management group, so CorelDRAW's style cannot be found.
    const QString suite = QStringLiteral("CorelDRAW Graphics Suite X4/");
    writeFile(corel(suite + QStringLiteral("User Config/Color.ini")), utf16le(QStringLiteral("[General]\r\n")));
    writeFile(corel(suite + QStringLiteral("User Workspace/CorelDRAW/One/CorelDraw.ini")), utf16le(kCorelDraw));
    EXPECT_FALSE(setter.setPrinterProfile(QStringLiteral("Press.icc"), QStringLiteral("/icc/Press.icc")));
    EXPECT_EQ(readFile(corel(suite + QStringLiteral("User Workspace/CorelDRAW/One/CorelDraw.ini"))),
              utf16le(kCorelDraw));
    // The missing group is the last message the call logs.
    EXPECT_TRUE(
        logLines().last().endsWith(QStringLiteral("Failed to find Corel Draw X4 - Color Management Settings group.")));
}

} // namespace
