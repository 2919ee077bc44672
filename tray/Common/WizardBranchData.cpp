/*
 * Returns each wizard branch to the start of a new run. The base reset clears the shared fields,
 * and each branch's reset calls it first and then sets its own start values.
 */
#include "Common/WizardBranchData.h"

#include <QCoreApplication>

inline namespace HuemaroTray {

void BaseWizardBranchData::reset()
{
    // Only the second flag is cleared; the other flags, title, created and wizardValue keep their
    // values.
    flags[1] = false;
    wizardIndex1 = -1;
    wizardIndex2 = -1;
    deviceName.clear();
    profilePath.clear();
    wizardText1.clear();
    wizardText2.clear();
    reminderDays = -1;
}

void UbexaData::reset()
{
    *this = UbexaData();
}

DisplayBranchData::DisplayBranchData()
{
    // The qualified call runs this class's reset, so a new branch holds the same values as one
    // reset after a run.
    DisplayBranchData::reset();
}

void DisplayBranchData::reset()
{
    BaseWizardBranchData::reset();
    title = QCoreApplication::translate("DisplayBranchData", "Profile My Display");
    reminderDays = 7;
    advancedSettings = false;
    printSimulation = true;
    wizardFlags1 = {true, false};
    optimizeLuminance = 1;
    wizardFlags2 = {};
    ambientNative = false;
    preCal = true;
    wizardFlags3 = {};
    wizardReference = nullptr;
    displayType = 1;
    wizardValue2 = 1;
    wizardData1.clear();
    wizardData2.clear();
    wizardIndex3 = -1;
    wizardIndex4 = -1;
    wizardText3.clear();
    ubexa1.reset();
    ubexa2.reset();
    wizardFlags4 = {};
    patch.reset();
    flareCorrection = false;
    wizardList.clear();
    whitePoint = 4;
    ambientLevel = 120.0;
    wizardNumber = 0.0;
    ambientLux = 0.0;
    profileObject = nullptr;
    wizardObject.reset();
    activeMonitorIndex = -1;
}

MonitorEntry* DisplayBranchData::activeMonitor() const
{
    // Both bounds are checked, so -1 after a reset, or an index past a shorter list, gives null.
    if (activeMonitorIndex < 0 || activeMonitorIndex >= monitors.size())
        return nullptr;
    return monitors.at(activeMonitorIndex);
}

PrinterBranchData::PrinterBranchData()
{
    PrinterBranchData::reset();
}

void PrinterBranchData::reset()
{
    BaseWizardBranchData::reset();
    title = QCoreApplication::translate("PrinterBranchData", "Profile My Printer");
    colourKind = 0;
    recordName.clear();
    wizardValue2 = 10;
    patches1.clear();
    patches2.clear();
    // The fourth flag, read by isProfileOptimized, starts true.
    printerFlags = {false, false, false, true, false};
    patches3.clear();
    wizardFlag = false;
}

} // namespace HuemaroTray
