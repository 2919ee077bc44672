// The calibration program's application object: one instance per program
// file and user, and the machine's power state. Power events come from
// logind's PrepareForSleep (resume) on the system bus and from changes of the
// power supply; keeping the machine awake is a logind inhibitor.
#pragma once

#include "LogindInhibitor.h"
#include "LogindSleepWatcher.h"
#include "SingleInstanceGuard.h"

#include <QApplication>

#include <memory>

inline namespace HuemaroApp {

class PowerAwareApplication : public QApplication {
    Q_OBJECT
public:
    PowerAwareApplication(int& argc, char** argv);
    ~PowerAwareApplication() override;

    // Another instance of this program already runs; nothing else was set up.
    bool isRunning() const;

    bool isAcPowered() const { return acPowered; }
    bool isPowerSavingDisabled() const { return powerSavingDisabled; }
    bool isWatchingPowerEvents() const { return watchingPowerEvents; }

    // Subscribes to the power signals of the system bus; without a bus the
    // error is logged and no power events arrive.
    void watchPowerEvents();

    // Keep-awake while patches are measured, and back.
    void disablePowerSaving();
    void enablePowerSaving();

    // Where the power-supply state is read (tests point it elsewhere).
    void setPowerSupplyFolder(const QString& folder);

public slots:
    void refreshPowerSource();
    void onPowerStatusChange();

protected:
    bool event(QEvent* event) override;

private slots:
    void onResumed();

private:
    void postPowerEvent(int kind);

    std::unique_ptr<SingleInstanceGuard> instanceGuard;
    LogindInhibitor inhibitor;
    LogindSleepWatcher sleepWatcher;
    QString powerSupplyFolder;
    bool acPowered = true;
    bool powerSavingDisabled = false;
    bool watchingPowerEvents = false;
};

} // namespace HuemaroApp
