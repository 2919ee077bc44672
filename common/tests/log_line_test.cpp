/*
 * Checks LogLine's pure text helpers: the two timestamp formats, the bracketed line layout with
 * two spaces on each side of the level, how errorText trims a source position down to its file
 * name, and that messages pass through verbatim.
 */
#include "LogLine.h"

#include <gtest/gtest.h>

namespace {

// Single-digit hour, minute and second plus 42 ms show the zero padding: the tray format writes
// the 42 ms as ".042", and the calibration program's format leaves them out.
const QDateTime kTime(QDate(2026, 12, 10), QTime(9, 5, 7, 42));

TEST(LogLine, InfoAndErrorLinesOfTheCalibrationProgram)
{
    const QString time = LogLine::calibrationProgramTime(kTime);
    EXPECT_EQ(time, QStringLiteral("Thu Dec 10 09:05:07 2026"));
    EXPECT_EQ(LogLine::format(time, LogLine::Level::Info, QStringLiteral("started")),
              QStringLiteral("[Thu Dec 10 09:05:07 2026]  INFO  started\n"));
    EXPECT_EQ(LogLine::format(time, LogLine::Level::Error,
                              LogLine::errorText(QStringLiteral("/src/app/main.cpp:12"), QStringLiteral("failed"))),
              QStringLiteral("[Thu Dec 10 09:05:07 2026]  ERROR  main.cpp:12 : failed\n"));
}

TEST(LogLine, TrayTimeFormat)
{
    EXPECT_EQ(LogLine::trayTime(kTime), QStringLiteral("10.12.2026 09:05:07.042"));
}

TEST(LogLine, ErrorTextKeepsOnlyTheFileNameOfThePosition)
{
    // Directory parts are stripped whether they end in a backslash, a slash or a mix of both; a
    // position without any directory is kept whole.
    const struct {
        const char* position;
        const char* expected;
    } cases[] = {
        {"..\\src\\models\\monitormodel:146", "monitormodel:146 : m"},
        {"/abs/path/file.cpp:7", "file.cpp:7 : m"},
        {"mixed/dir\\file.cpp:8", "file.cpp:8 : m"},
        {"plain.cpp:9", "plain.cpp:9 : m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogLine::errorText(QString::fromLatin1(c.position), QStringLiteral("m")),
                  QString::fromLatin1(c.expected))
            << c.position;
}

TEST(LogLine, MessagesAreWrittenUnchanged)
{
    // Line breaks stay inside one line's prefix and end; "%1" in a message is
    // not taken as a placeholder.
    EXPECT_EQ(LogLine::format(QStringLiteral("t"), LogLine::Level::Info, QStringLiteral("a\nb %1")),
              QStringLiteral("[t]  INFO  a\nb %1\n"));
    // errorText joins position and message with " : " and does not substitute arguments into
    // either.
    EXPECT_EQ(LogLine::errorText(QStringLiteral("f.cpp:1"), QStringLiteral("%1 %2")),
              QStringLiteral("f.cpp:1 : %1 %2"));
}

TEST(LogLine, SourcePositionMacroNamesThisFileAndLine)
{
    // The macro and the __LINE__ - 1 check on the next line must stay adjacent; a line put between
    // them shifts the expected number.
    const QString position = HUEMARO_SOURCE_POSITION;
    EXPECT_TRUE(position.endsWith(QStringLiteral("log_line_test.cpp:") + QString::number(__LINE__ - 1)))
        << position.toStdString();
}

} // namespace
