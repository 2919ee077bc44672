#include "AppNames.h"
#include "AppVersion.h"
#include "DeviceModelFactory.h"
#include "DisplayAvailability.h"
#include "LibraryLogRoute.h"
#include "QtMessageRoute.h"
#include "Logger.h"
#include "MonitorModelPrivate.h"
#include "PowerAwareApplication.h"
#include "QmlTypeRegistration.h"
#include "SharedNames.h"
#include "StartUp.h"
#include "Translation.h"

#include <QTranslator>

int main(int argc, char** argv)
{
    // Nothing is written, not even the log, when there is no screen to run on.
    DisplayAvailability::DisplayCheck display(argc, argv);
    if (display.missing())
        return 1;
    qputenv("QML_ENABLE_TEXT_IMAGE_CACHE", "true");
    // Instruments run in plug-in processes behind the device broker; only tests
    // choose the in-process device centre.
    if (!qEnvironmentVariableIsSet("CVDEVICE_TRANSPORT"))
        qputenv("CVDEVICE_TRANSPORT", "broker");

    PowerAwareApplication app(argc, argv);
    display.release();
    // A second start leaves everything to the first: no log, no settings.
    if (app.isRunning())
        return 0;

    QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
    QCoreApplication::setApplicationVersion(AppVersion::instance()->versionString());
    QGuiApplication::setDesktopFileName(QLatin1String(AppNames::kDesktopFileName));
    // Declared after the application, so they are taken away first at the end.
    const QtMessageRoute qtMessages(appLog());
    const LibraryLogRoute libraryLog(appLog());
    appLog()->info(QStringLiteral("Huemaro Bellun %1 starting.").arg(AppVersion::instance()->fullVersionString()));
    app.watchPowerEvents();

    QTranslator translator;
    installTranslation(translator);
    StartUp::setPluginFolder();

    DeviceModelFactory::instance();

    registerQmlTypes();

    DeviceModelFactory::instance()->setDevice("HuemaroDisplayLite");

    // One window and view per screen, with the display list as "myModel".
    MonitorModelPrivate::instance()->createViews();

    StartUp::checkForUpdates();
    appLog()->info(QStringLiteral("Start-up done; entering the event loop."));
    return app.exec();
}
