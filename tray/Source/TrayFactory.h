// Makes the tray application object of this build: the product layer's
// class, initialised, its variant chosen from the program's file name.
#pragma once

#include <QObject>

#include <memory>

inline namespace HuemaroTray {

class BrumoTrayApp;
class BrumoTrayAppHelper;
class BrumoTrayLogger;

class TrayFactory : public QObject {
    Q_OBJECT
public:
    // init's exceptions pass through; the object is then deleted.
    std::unique_ptr<BrumoTrayApp> createTrayApp(BrumoTrayAppHelper* helper, BrumoTrayLogger* log);
};

// The process's factory, made on first use and kept for the whole run.
TrayFactory* trayFactoryInstance();

} // namespace HuemaroTray
