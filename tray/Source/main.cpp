// "Huemaro Bellun Tray": the tray agent. One instance per program and
// user, decided before anything is written; no display or no notification
// area, no tray.
#include "Source/BrumoTrayApp.h"
#include "Common/BrumoSettings.h"
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "DisplayAvailability.h"
#include "LibraryLogRoute.h"
#include "LogLine.h"
#include "QtMessageRoute.h"
#include "Source/ProductStyle.h"
#include "Source/LoggerWarningBox.h"
#include "SingleInstanceGuard.h"
#include "Source/TrayFactory.h"
#include "Source/TrayNames.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <memory>

namespace {

// The lock's folder: the user's runtime folder, else the user's data folder.
QString instanceFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

void installTranslation(QTranslator& translator)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Translations");
    QDir::setCurrent(folder);
    if (!translator.load(QStringLiteral("SysTray_") + QLocale::system().name(), folder))
        qDebug() << "Localization file unable to load.";
    QCoreApplication::installTranslator(&translator);
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing is written, not even the log, when there is no screen to run on.
    DisplayAvailability::DisplayCheck display(argc, argv);
    if (display.missing())
        return 1;
    QApplication application(argc, argv);
    display.release();
    // A second start ends here, before it could touch the first one's log.
    const SingleInstanceGuard instance(instanceFolder(),
                                       SingleInstanceGuard::keyForProgram(QCoreApplication::applicationFilePath()));
    if (BrumoTrayApp::isAlreadyRunning(instance))
        return 0;
    installLoggerWarningBox();
    // The desktop entry (and autostart entry) that the suite installs for this program.
    QGuiApplication::setDesktopFileName(QLatin1String(TrayNames::kDesktopFileName));
    QCoreApplication::setOrganizationName(QStringLiteral("Calvora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("calvora.com"));
    // The settings service is made here, whatever the product: it writes the
    // organisation's defaults of the keys the store lacks.
    settingsInstance();
    installProductStyle();
    QTranslator translator;
    installTranslation(translator);

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        QMessageBox::critical(nullptr, QObject::tr("Systray"), QObject::tr("No system tray detected on this system."));
        return 1;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        BrumoTrayLogger trayLog{QLatin1String(kBrumoTrayLoggerFileName)};
        // The engine's and the device framework's reasons, and Qt's messages,
        // land in the tray log while it lives.
        const QtMessageRoute qtMessages(&trayLog);
        const LibraryLogRoute libraryLog(&trayLog);
        if (!instance.problem().isEmpty())
            trayLog.error(HUEMARO_SOURCE_POSITION,
                          QStringLiteral("Single-instance guard incomplete: %1.").arg(instance.problem()));
        BrumoTrayAppHelper helper(&trayLog);
        // Declared last, so that it goes before the helper and the log it uses.
        const std::unique_ptr<BrumoTrayApp> tray = trayFactoryInstance()->createTrayApp(&helper, &trayLog);
        QApplication::exec();
    } catch (...) {
        return 2;
    }
    return 0;
}
