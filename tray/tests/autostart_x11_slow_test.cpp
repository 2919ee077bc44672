// The installed autostart entry starts the installed tray agent: its Exec line,
// read from the staged install (build/destdir) and run under Xvfb with a tray
// host, puts the agent's icon into the notification area.
#include "huemaro_test/EventuallyQt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Xlib (inside) clashes with Qt names: after Qt.
#include "TrayHost.h"

namespace {

constexpr char kInstance[] = "Huemaro Bellun Tray";
constexpr double kWaitSeconds = 60;

// The program that the entry's Exec line names, inside the staged install.
QString stagedProgram(const QString& entryPath)
{
    QFile entry(entryPath);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QRegularExpression exec(QStringLiteral("^Exec=\"([^\"]+)\"$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = exec.match(QString::fromUtf8(entry.readAll()));
    return match.hasMatch() ? QStringLiteral(HUEMARO_STAGED_ROOT) + match.captured(1) : QString();
}

TEST(Autostart, TheInstalledEntryStartsTheInstalledTrayAgent)
{
    int argc = 1;
    char name[] = "autostart_x11_slow_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    // Where the XDG autostart lookup finds it ($XDG_CONFIG_DIRS, by default /etc/xdg).
    const QString entry =
        QStringLiteral(HUEMARO_STAGED_ROOT "/etc/xdg/autostart/com.calvora.HuemaroBellunTray.desktop");
    const QString program = stagedProgram(entry);
    ASSERT_FALSE(program.isEmpty()) << "no Exec line in " << entry.toStdString();
    ASSERT_TRUE(program.startsWith(QStringLiteral(HUEMARO_STAGED_ROOT "/"))) << program.toStdString();
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();

    std::unique_ptr<QProcess> host = TrayHost::start();
    ASSERT_TRUE(host) << "trayer did not start";
    QProcess agent;
    agent.start(program, QStringList());
    ASSERT_TRUE(agent.waitForStarted()) << agent.errorString().toStdString();
    EXPECT_TRUE(huemaro_test::eventuallyQt([] { return TrayHost::isIconEmbedded(kInstance); }, kWaitSeconds))
        << agent.readAllStandardError().constData();
    EXPECT_EQ(agent.state(), QProcess::Running);
    agent.kill();
    agent.waitForFinished();
    host->kill();
    host->waitForFinished();
}

} // namespace
