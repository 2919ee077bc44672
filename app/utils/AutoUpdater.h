// The update check: hands the update feed's address to the update library
// and asks it to check. Lives only for the check at start-up.
#pragma once

#include <QByteArray>
#include <QWindow>

inline namespace HuemaroApp {

class AutoUpdater {
public:
    // True when the library accepted the initialisation record.
    bool initialize();
    void checkForUpdates(bool showUserInterface);

    // The native handle of the window the updater belongs to, or 0.
    static WId parentWindow();

    // The feed address for an "UpdateServer" setting: the setting itself, or
    // the built-in address when it is empty or 10240 characters or longer.
    static QByteArray appcastAddress(const QByteArray& updateServer);

    static constexpr int kMaxUpdateServerLength = 10240;
    static constexpr char kBuiltInAppcast[] =
        "http://download.calvora.com/Downloads/Autoupdate/hmBellun/hmBellun_win_appcast.xml";
};

} // namespace HuemaroApp
