// Wizard branch data: reset values, the active monitor and shared entries.
#include "Common/WizardBranchData.h"

#include <gtest/gtest.h>

namespace {

TEST(WizardBranchData, AResetDisplayBranchStartsANewRun)
{
    DisplayBranchData branch;
    // Defaults of a fresh branch: display type 1, a 7 day reminder, 120 lux ambient, white point
    // 4, pre-calibration on.
    EXPECT_EQ(branch.displayType, 1);
    EXPECT_EQ(branch.reminderDays, 7);
    EXPECT_FALSE(branch.advancedSettings);
    EXPECT_EQ(branch.ambientLevel, 120.0);
    EXPECT_EQ(branch.whitePoint, 4);
    EXPECT_TRUE(branch.preCal);
    EXPECT_EQ(branch.title, QStringLiteral("Profile My Display"));

    branch.patch.X = 1.0;
    branch.patch.spectrum = {0.5, 0.6};
    branch.ubexa1.name = QStringLiteral("panel");
    branch.ubexa1.values[3] = 2.0;
    branch.reminderDays = 28;
    // reset() restores the reminder to 7 and empties the XYZ and the ubexa1 entry. The patch's
    // spectrum still has its two entries afterwards.
    branch.reset();
    EXPECT_FALSE(branch.patch.hasXYZ());
    EXPECT_EQ(branch.patch.spectrum.size(), 2);
    EXPECT_TRUE(branch.ubexa1.name.isEmpty());
    EXPECT_EQ(branch.ubexa1.values[3], 0.0);
    EXPECT_EQ(branch.reminderDays, 7);
}

TEST(WizardBranchData, TheActiveMonitorIsSharedByCopies)
{
    MonitorEntry first{QStringLiteral("DISPLAY1"), 1, QString()};
    MonitorEntry second{QStringLiteral("DISPLAY2"), 2, QStringLiteral("Generic Type 9")};
    DisplayBranchData branch;
    branch.monitors << &first << &second;
    // With two monitors, the default index and index 2 both give null; only an index within the
    // list gives an entry.
    EXPECT_EQ(branch.activeMonitor(), nullptr);
    branch.activeMonitorIndex = 1;
    EXPECT_EQ(branch.activeMonitor(), &second);
    branch.activeMonitorIndex = 2;
    EXPECT_EQ(branch.activeMonitor(), nullptr);

    // The copy holds the same pointers, and its reset keeps the list, so both branches still point
    // at first and second. These are stack objects the branches do not own.
    DisplayBranchData copy = branch;
    copy.reset();
    EXPECT_EQ(copy.monitors.size(), 2);
    EXPECT_EQ(copy.monitors.at(0), &first);
    EXPECT_EQ(first.name, QStringLiteral("DISPLAY1"));
}

TEST(WizardBranchData, APrinterBranchIsOptimizedUntilTold)
{
    PrinterBranchData branch;
    // A printer branch counts as optimized from the start and has no reminder (-1).
    EXPECT_TRUE(branch.isProfileOptimized());
    EXPECT_EQ(branch.wizardValue2, 10);
    EXPECT_EQ(branch.reminderDays, -1);
    branch.recordName = QStringLiteral("Matte");
    branch.patches1.append(PrinterPatch());
    // Only the record name and patches are cleared by reset; the title stays at its default.
    branch.reset();
    EXPECT_TRUE(branch.recordName.isEmpty());
    EXPECT_TRUE(branch.patches1.isEmpty());
    EXPECT_EQ(branch.title, QStringLiteral("Profile My Printer"));
}

} // namespace
