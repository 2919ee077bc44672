// What a profiling wizard collects in one run, per branch ("Profile My
// Display", "Profile My Printer"). The record manager turns a finished branch
// into a device profile record. Values: copied when passed; reset() restores
// the start of a new run. Fields that only the wizard itself uses are kept,
// copied and reset but read by nothing here.
#pragma once

#include "PatchMeasurementData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>

inline namespace HuemaroTray {

// One monitor of a run.
struct MonitorEntry {
    QString name; // the display's name, its record's group
    int displayType = 1;
    QString calibrationMatrix;
};

class BaseWizardBranchData {
public:
    virtual ~BaseWizardBranchData() = default;
    virtual void reset();

    std::array<bool, 5> flags{};
    QString title;
    int wizardIndex1 = -1;
    int wizardIndex2 = -1;
    QString deviceName;  // the record's group name
    QString profilePath; // "ProfileFilename"
    QString wizardText1;
    QString wizardText2;
    QDateTime created;     // "ProfileCreatedDate"
    int reminderDays = -1; // "Reminder"
    int wizardValue = 0;
};

// The laptop-display data a display branch carries twice.
class UbexaData {
public:
    virtual ~UbexaData() = default;
    void reset();

    QString name;
    std::array<double, 10> values{};
    int number = 0;
    std::array<std::uint8_t, 2> bytes{};
    std::array<double, 4> moreValues{};
    std::uint8_t lastByte = 0;
};

class DisplayBranchData : public BaseWizardBranchData {
public:
    DisplayBranchData();
    void reset() override;

    // The entry at activeMonitorIndex, or null when the index is out of range.
    MonitorEntry* activeMonitor() const;
    int activeMonitorIndexValue() const { return activeMonitorIndex; }

    bool advancedSettings = false; // "AdvancedCalibrationSettings"
    bool printSimulation = true;   // "PrintSimulation"
    // Not owned: a copy of the branch shares the entries.
    QList<MonitorEntry*> monitors;
    std::array<bool, 2> wizardFlags1{true, false};
    int optimizeLuminance = 1; // "OptimizeLuminance"
    std::array<bool, 6> wizardFlags2{};
    bool ambientNative = false; // "AmbientLevel" is "Native"
    bool preCal = true;         // "PreCal"
    std::array<bool, 6> wizardFlags3{};
    const void* wizardReference = nullptr; // not owned
    int displayType = 1;                   // "DisplayType"
    int wizardValue2 = 1;
    QVector<std::uint16_t> wizardData1;
    QVector<std::uint16_t> wizardData2;
    int wizardIndex3 = -1;
    int wizardIndex4 = -1;
    QString wizardText3;
    UbexaData ubexa1;
    UbexaData ubexa2;
    std::array<bool, 3> wizardFlags4{};
    QList<double> measuredValues1;
    QList<double> measuredValues2;
    PatchMeasurementData patch;
    bool flareCorrection = false; // "FlareCorrection"
    QList<double> wizardList;
    int whitePoint = 4;          // "WhitePoint"
    double ambientLevel = 120.0; // "AmbientLevel"
    double wizardNumber = 0.0;
    double ambientLux = 0.0; // "AmbientLuxMeasurement"
    int wizardValue3 = 0;
    int wizardValue4 = 0;
    // The run's display profile object of the engine; the wizard releases it.
    void* profileObject = nullptr;
    std::shared_ptr<void> wizardObject;
    int activeMonitorIndex = -1;
};

// One measured printer patch.
struct PrinterPatch {
    std::array<int, 4> values{};
    PatchMeasurementData measurement;
    int number = 0;
};

class PrinterBranchData : public BaseWizardBranchData {
public:
    PrinterBranchData();
    void reset() override;

    bool isProfileOptimized() const { return printerFlags[3]; }

    int colourKind = 0; // 1 CMYK, 2 RGB; "PrinterType"
    QString recordName; // the second group level under the printer
    int wizardValue2 = 10;
    QList<PrinterPatch> patches1;
    QList<PrinterPatch> patches2;
    // The fourth is "IsProfileOptimized".
    std::array<bool, 5> printerFlags{false, false, false, true, false};
    QList<PrinterPatch> patches3;
    QList<double> wizardList;
    bool wizardFlag = false;
};

} // namespace HuemaroTray
