// The utilities service's process count over real processes.
#include "Common/Utilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(Utilities, CountsProcessesByTheirProgramsFullBaseName)
{
    int argc = 1;
    char name[] = "tray";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    // A name longer than the kernel's 15-character command name.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.path() + QStringLiteral("/TrayCountProbeProgram");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    const QString exeProgram = folder.path() + QStringLiteral("/TrayCountProbeProgram.EXE");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exeProgram));

    EXPECT_EQ(Utilities::countProcessesNamed(QStringLiteral("TrayCountProbeProgram")), 0);
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QString& path : {program, program, exeProgram}) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(path, {QStringLiteral("600")});
        ASSERT_TRUE(running.back()->waitForStarted());
    }
    EXPECT_EQ(Utilities::countProcessesNamed(QStringLiteral("TrayCountProbeProgram")), 3);
    EXPECT_EQ(Utilities::countProcessesNamed(QStringLiteral("traycountprobeprogram")), 3);
    EXPECT_EQ(Utilities::countProcessesNamed(QStringLiteral("TrayCountProbe")), 0);
    for (auto& process : running) {
        process->kill();
        process->waitForFinished();
    }
    EXPECT_EQ(Utilities::countProcessesNamed(QStringLiteral("TrayCountProbeProgram")), 0);
}

} // namespace
