// One device profile record as the tray reads it.
#pragma once

#include <QDateTime>
#include <QString>

inline namespace HuemaroTray {

struct DeviceProfileRecord {
    int kind = -1; // 0 or 2 display, 1 printer; -1 when not found
    QString name;
    QString recordName; // printers only
    QString profileFilename;
    QDateTime created;
    bool isProfileOptimized = false;
    int displayType = 7;
    int reminderDays = 7;
    bool enableDDC = true;
    bool advancedCalibrationSettings = false;
    int optimizeLuminance = 1;
    bool preCal = false;
    int whitePoint = 4;
    double ambientLevel = 120.0; // -1.0 when native
    double ambientLux = 0.0;
    bool ambientLevelNative = false;
    bool flareCorrection = false;
    bool printSimulation = true;
    int ambientMonitoringMode = 0;
    int performAmbientLightPeriod = 1;
    QString calibrationMatrix;
};

} // namespace HuemaroTray
