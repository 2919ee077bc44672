#include "AutoUpdater.h"

#include "HMLiteSettings.h"
#include "Logger.h"
#include "SharedNames.h"
#include "omblar.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QLocale>

#include <deque>

inline namespace HuemaroApp {

namespace {

bool answerNoShutdown(void*)
{
    return false;
}

void ignoreShutdownRequest(void*)
{
}

// The library may keep the feed address for the whole run.
const char* keepForTheRun(const QByteArray& text)
{
    static std::deque<QByteArray> kept;
    kept.push_back(text);
    return kept.back().constData();
}

} // namespace

QByteArray AutoUpdater::appcastAddress(const QByteArray& updateServer)
{
    if (updateServer.isEmpty() || updateServer.size() >= kMaxUpdateServerLength)
        return QByteArray(kBuiltInAppcast);
    return updateServer;
}

WId AutoUpdater::parentWindow()
{
    if (QDesktopWidget* desktop = QApplication::desktop())
        return desktop->winId();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QLatin1String(SharedNames::kApplicationName))
            return widget->winId();
    }
    return 0;
}

bool AutoUpdater::initialize()
{
    OmblarInitRecord record{};
    record.size = sizeof(OmblarInitRecord);
    record.appcastUrl = keepForTheRun(appcastAddress(HMLiteSettings::instance()->updateServer().toLocal8Bit()));
    record.context = this;
    record.shouldShutdown = answerNoShutdown;
    record.shutdownRequested = ignoreShutdownRequest;
    record.parentWindow = parentWindow();
    record.languageId = static_cast<std::uint32_t>(QLocale::system().language()) & 0xFFFFu;
    const int result = OmblarInitialize(&record);
    if (result == 0)
        return true;
    appLog()->error(HUEMARO_SOURCE_POSITION,
                    QStringLiteral("Auto-update library initialization failure = %1.").arg(result));
    return false;
}

void AutoUpdater::checkForUpdates(bool showUserInterface)
{
    OmblarCheckForUpdates(showUserInterface);
}

} // namespace HuemaroApp
