// Follows logind's PrepareForSleep signal on the system bus: both programs
// act on a resume (the argument false), when the video card may have lost
// its curves and the power source may have changed.
#pragma once

#include <QObject>
#include <QString>

class LogindSleepWatcher : public QObject {
    Q_OBJECT
public:
    explicit LogindSleepWatcher(QObject* parent = nullptr);

    // Subscribes on the system bus; false with the reason in *error when
    // there is no bus or the subscription is refused.
    bool watch(QString* error);
    bool isWatching() const { return watching; }

signals:
    void goingToSleep();
    void resumed();

private slots:
    void onPrepareForSleep(bool start);

private:
    bool watching = false;
};
