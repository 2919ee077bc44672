/*
 * Reads and writes per-device profile records and a few program-wide settings through a
 * DeviceProfileRecordWriter, which keeps a current group path like a settings file. Display
 * records sit under the devices group, then the displays group, then the escaped display name.
 * Printers add an escaped record-name group below the printer's group. Public methods open a
 * ProfileRecordStore::Operation on the writer's store first and then enter groups without leaving
 * them. The private helpers storedOrDefaultOne and writeDisplayInt rely on their caller to have
 * opened that Operation.
 */
#include "Common/DeviceProfileRecordManager.h"

#include "LogLine.h"
#include "Common/Logger.h"
#include "ProfileRecordLayout.h"
#include "ProfileRecordNames.h"
#include "Common/WizardBranchData.h"

inline namespace HuemaroTray {

namespace {

// Group names as QStrings, built once from the record layout's names.
const QString kDevices = QLatin1String(ProfileRecord::kDevicesGroup);
const QString kDisplays = QLatin1String(ProfileRecord::kDisplaysGroup);
const QString kPrinters = QLatin1String(ProfileRecord::kPrintersGroup);

// Turns a Latin-1 key constant into the QString the writer takes.
QString key(const char* name)
{
    return QLatin1String(name);
}

// Keys of the program's top level and of the Velarin child groups.
const char kShowWelcomeScreenOnStartUp[] = "ShowWelcomeScreenOnStartUp";
const char kEnableSoftProof[] = "EnableSoftProof";
const char kEnableSimulation[] = "EnableSimulation";
const char kPrintProfile[] = "PrintProfile";
const char kSimulationProfile[] = "SimulationProfile";
const char kPrintProfileColorSpace[] = "PrintProfileColorSpace";
const char kVelarinProfileExpiration[] = "VelarinProfileExpiration";
const char kVelarinDisableTimer[] = "VelarinDisableTimer";
// The expiration returned when a display, its child record or the key in it is missing.
constexpr int kDefaultVelarinExpiration = 1000;

// The shared tray log file's logger, looked up on each call.
Logger* log()
{
    return Logger::getLogger(QLatin1String(kTrayLoggerFileName));
}

} // namespace

DeviceProfileRecordManager* recordManagerInstance()
{
    // Made on the first call, and the same object is returned afterwards. The function-local
    // static is initialised once even if first calls happen at the same time.
    static DeviceProfileRecordManager* manager = new DeviceProfileRecordManager;
    return manager;
}

int reminderStatus(const QDateTime& created, int reminderDays, const QDateTime& now)
{
    // Whether a profile is due is decided by ProfileRecord::isProfileDue; this only maps the
    // answer onto the two reminder constants.
    return ProfileRecord::isProfileDue(created, reminderDays, now) ? kReminderDue : kReminderCurrent;
}

DeviceProfileRecordManager::DeviceProfileRecordManager()
    : writer(std::make_unique<DeviceProfileRecordWriter>())
{
}

DeviceProfileRecordManager::~DeviceProfileRecordManager() = default;

// Returns true after logging when the name is empty, so callers can write "if (refuseEmpty(...))
// return;". A non-empty name returns false and logs nothing.
bool DeviceProfileRecordManager::refuseEmpty(const QString& name, const char* what)
{
    if (!name.isEmpty())
        return false;
    log()->error(HUEMARO_SOURCE_POSITION,
                 QStringLiteral("A %1 without a name has no profile record; nothing was read or written.")
                     .arg(QLatin1String(what)));
    return true;
}

// Starts from the writer's current group, so it reaches the display's group only when called at
// the top level. Its result is the last beginGroup's, which callers treat as whether the display
// already has a record.
bool DeviceProfileRecordManager::enterDisplay(const QString& displayName)
{
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    return writer->beginGroup(ProfileRecord::escapeDeviceName(displayName));
}

bool DeviceProfileRecordManager::enterPrinter(const QString& printerName)
{
    writer->beginGroup(kDevices);
    writer->beginGroup(kPrinters);
    return writer->beginGroup(ProfileRecord::escapeDeviceName(printerName));
}

// Leaves every group before returning, so it can be called in the middle of an Operation and the
// caller starts again from the top level.
QStringList DeviceProfileRecordManager::displayGroups()
{
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    const QStringList groups = writer->childGroups();
    writer->endAllGroups();
    return groups;
}

void DeviceProfileRecordManager::addPrinterRecord(const PrinterBranchData& branch)
{
    // Both the printer and its record need a name; if either is empty, the call stops before any
    // group is entered.
    const ProfileRecordStore::Operation operation(writer->recordStore());
    if (refuseEmpty(branch.deviceName, "printer") || refuseEmpty(branch.recordName, "printer record"))
        return;
    enterPrinter(branch.deviceName);
    // The record's group sits under the printer's group, so one printer can hold several records.
    writer->beginGroup(ProfileRecord::escapeDeviceName(branch.recordName));
    writer->setString(key(ProfileRecord::kProfileFilename), branch.profilePath);
    writer->setDateTime(key(ProfileRecord::kProfileCreatedDate), branch.created);
    writer->setInt(key(ProfileRecord::kReminder), branch.reminderDays);
    writer->setFlag(key(ProfileRecord::kIsProfileOptimized), branch.isProfileOptimized());
    writer->setString(key(ProfileRecord::kPrinterType), ProfileRecord::printerTypeName(branch.colourKind));
}

void DeviceProfileRecordManager::addDisplayRecord(const DisplayBranchData& branch)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    if (refuseEmpty(branch.deviceName, "display"))
        return;
    enterDisplay(branch.deviceName);
    writer->setString(key(ProfileRecord::kProfileFilename), branch.profilePath);
    writer->setDateTime(key(ProfileRecord::kProfileCreatedDate), branch.created);
    writer->setInt(key(ProfileRecord::kReminder), branch.reminderDays);
    writer->setString(key(ProfileRecord::kDisplayType), ProfileRecord::displayTypeName(branch.displayType));
    writer->setFlag(key(ProfileRecord::kAdvancedCalibrationSettings), branch.advancedSettings);
    // Without advanced settings only the basic keys are written. Advanced keys from an earlier
    // record stay as they were.
    if (!branch.advancedSettings)
        return;
    writer->setInt(key(ProfileRecord::kOptimizeLuminance), branch.optimizeLuminance);
    writer->setFlag(key(ProfileRecord::kPreCal), branch.preCal);
    writer->setString(key(ProfileRecord::kWhitePoint), ProfileRecord::whitePointName(branch.whitePoint));
    writer->setFlag(key(ProfileRecord::kFlareCorrection), branch.flareCorrection);
    writer->setFlag(key(ProfileRecord::kPrintSimulation), branch.printSimulation);
    // A native level is stored as the layout's marker text instead of a number; getRecord turns
    // that marker back into -1.0.
    if (branch.ambientNative)
        writer->setString(key(ProfileRecord::kAmbientLevel), QLatin1String(ProfileRecord::kNativeAmbientLevel));
    else
        writer->setDouble(key(ProfileRecord::kAmbientLevel), branch.ambientLevel);
    writer->setDouble(key(ProfileRecord::kAmbientLuxMeasurement), branch.ambientLux);
}

void DeviceProfileRecordManager::setDisplayValue(const QString& valueKey, const QVariant& value,
                                                 const QString& displayName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    if (refuseEmpty(displayName, "display"))
        return;
    enterDisplay(displayName);
    // The key is written as given into the display's group, with no translation.
    writer->setValue(valueKey, value);
}

QString DeviceProfileRecordManager::takePrinterProfileFilename(const QString& printerName, const QString& recordName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    if (refuseEmpty(printerName, "printer") || refuseEmpty(recordName, "printer record"))
        return QString();
    // A missing printer or record returns an empty name and removes nothing.
    if (!enterPrinter(printerName))
        return QString();
    const QString record = ProfileRecord::escapeDeviceName(recordName);
    if (!writer->beginGroup(record))
        return QString();
    const QString fileName = writer->getString(key(ProfileRecord::kProfileFilename));
    // The record's group is left before remove, so the record name is resolved inside the
    // printer's group and the whole record, not a single key, is deleted.
    writer->endGroup();
    writer->remove(record);
    return fileName;
}

void DeviceProfileRecordManager::setPrintProfile(const QString& profilePath, int colourKind)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    // Both values go through the writer's family store rather than the current group.
    writer->setFamilyStoreValue(key(kPrintProfile), profilePath);
    writer->setFamilyStoreValue(key(kPrintProfileColorSpace), ProfileRecord::printerTypeName(colourKind));
}

void DeviceProfileRecordManager::setPrintSimulation(bool softProof, bool simulation, const QString& printProfile,
                                                    const QString& simulationProfile, const QString& printColourSpace)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    // These keys sit at the top level, since no group is entered first.
    writer->setBool(key(kEnableSoftProof), softProof);
    writer->setBool(key(kEnableSimulation), simulation);
    writer->setString(key(kPrintProfile), printProfile);
    writer->setString(key(kSimulationProfile), simulationProfile);
    writer->setString(key(kPrintProfileColorSpace), printColourSpace);
}

QStringList DeviceProfileRecordManager::printerRecordNames(const QString& printerName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    if (refuseEmpty(printerName, "printer") || !enterPrinter(printerName))
        return QStringList();
    QStringList names;
    // Record names are unescaped, so callers get them back as they were given to addPrinterRecord.
    for (const QString& group : writer->childGroups())
        names << ProfileRecord::unescapeDeviceName(group);
    return names;
}

DeviceProfileRecord DeviceProfileRecordManager::getRecord(int kind, const QString& name, const QString& recordName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    DeviceProfileRecord record;
    // An empty name returns the default record, whose kind of -1 marks it as not found.
    if (name.isEmpty())
        return record;
    // Kinds 0 and 2 are displays and 1 is a printer. Any other kind looks the name up directly
    // under the devices group and reads only the shared keys.
    const bool display = kind == 0 || kind == 2;
    const bool printer = kind == 1;
    writer->beginGroup(kDevices);
    if (display)
        writer->beginGroup(kDisplays);
    else if (printer)
        writer->beginGroup(kPrinters);
    const bool found = writer->beginGroup(ProfileRecord::escapeDeviceName(name));
    bool recordFound = found;
    // A printer also needs its record group, and an empty record name counts as not found.
    if (printer)
        recordFound = found && !recordName.isEmpty() && writer->beginGroup(ProfileRecord::escapeDeviceName(recordName));
    if (!found || !recordFound)
        return record;

    record.kind = kind;
    record.name = name;
    if (printer)
        record.recordName = recordName;
    record.profileFilename = writer->getString(key(ProfileRecord::kProfileFilename));
    record.created = writer->getDateTime(key(ProfileRecord::kProfileCreatedDate));
    // A found record without a reminder key reads 0 days, not the struct's default of 7.
    record.reminderDays = writer->getInt(key(ProfileRecord::kReminder), 0);
    if (printer)
        record.isProfileOptimized = writer->getFlag(key(ProfileRecord::kIsProfileOptimized), false);
    if (!display)
        return record;

    // Keys missing from a found record read as the layout's defaults.
    record.displayType = ProfileRecord::displayTypeFromName(writer->getString(key(ProfileRecord::kDisplayType)));
    record.enableDDC = writer->getFlag(key(ProfileRecord::kEnableDDC), true);
    record.flareCorrection = writer->getFlag(key(ProfileRecord::kFlareCorrection), false);
    record.printSimulation = writer->getFlag(key(ProfileRecord::kPrintSimulation), true);
    record.advancedCalibrationSettings = writer->getFlag(key(ProfileRecord::kAdvancedCalibrationSettings), false);
    record.optimizeLuminance = writer->getInt(key(ProfileRecord::kOptimizeLuminance), 0);
    record.preCal = writer->getFlag(key(ProfileRecord::kPreCal), false);
    record.whitePoint = ProfileRecord::whitePointFromName(writer->getString(key(ProfileRecord::kWhitePoint)));
    // The native marker gives -1.0 with ambientLevelNative set. Any other text is read as a
    // number.
    if (writer->getString(key(ProfileRecord::kAmbientLevel)) == QLatin1String(ProfileRecord::kNativeAmbientLevel)) {
        record.ambientLevel = -1.0;
        record.ambientLevelNative = true;
    } else {
        record.ambientLevel = writer->getWholeNumber(key(ProfileRecord::kAmbientLevel));
        record.ambientLevelNative = false;
    }
    record.ambientLux = writer->getWholeNumber(key(ProfileRecord::kAmbientLuxMeasurement));
    record.ambientMonitoringMode = writer->getInt(key(ProfileRecord::kAmbientMonitoringMode), 0);
    record.performAmbientLightPeriod = writer->getInt(key(ProfileRecord::kPerformAmbientLightPeriod), 0);
    record.calibrationMatrix = writer->getString(key(ProfileRecord::kCalibrationMatrix));
    return record;
}

QStringList DeviceProfileRecordManager::displayProfileFilenames()
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    QStringList names;
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    // Gives one entry per display group, in the order childGroups returns them.
    for (const QString& group : writer->childGroups()) {
        writer->beginGroup(group);
        names << writer->getString(key(ProfileRecord::kProfileFilename));
        writer->endGroup();
    }
    return names;
}

QStringList DeviceProfileRecordManager::displaysDueForReprofiling()
{
    return displaysDueForReprofiling(QDateTime::currentDateTime());
}

// Taking now as a parameter lets a caller check against a fixed time; the no-argument overload
// passes the current time.
QStringList DeviceProfileRecordManager::displaysDueForReprofiling(const QDateTime& now)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    QStringList due;
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    for (const QString& group : writer->childGroups()) {
        writer->beginGroup(group);
        const QDateTime created = writer->getDateTime(key(ProfileRecord::kProfileCreatedDate));
        const int days = writer->getInt(key(ProfileRecord::kReminder), 0);
        // The group is left before the check, so the next pass enters its sibling from the
        // displays group.
        writer->endGroup();
        if (reminderStatus(created, days, now) == kReminderDue)
            due << ProfileRecord::unescapeDeviceName(group);
    }
    return due;
}

QStringList DeviceProfileRecordManager::displayNames()
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    QStringList names;
    // displayGroups leaves all groups; its names are then unescaped for callers.
    for (const QString& group : displayGroups())
        names << ProfileRecord::unescapeDeviceName(group);
    return names;
}

void DeviceProfileRecordManager::markConnectedDisplays(const DisplayBranchData& branch)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    QStringList connected;
    // First pass: each named monitor in the branch is marked connected, and an LcdUbexa monitor
    // also gets its type rewritten. Null entries and empty names are skipped, and empty names are
    // logged.
    for (const MonitorEntry* monitor : branch.monitors) {
        if (!monitor || refuseEmpty(monitor->name, "display"))
            continue;
        connected << monitor->name;
        enterDisplay(monitor->name);
        writer->setFlag(key(ProfileRecord::kDisplayConnected), true);
        if (monitor->displayType == ProfileRecord::kDisplayTypeLcdUbexa)
            writer->setString(key(ProfileRecord::kDisplayType),
                              ProfileRecord::displayTypeName(ProfileRecord::kDisplayTypeLcdUbexa));
        // Returns to the top level, since enterDisplay starts from the current group.
        writer->endAllGroups();
    }
    // Second pass: every recorded display whose unescaped name is not in the branch, compared
    // case-sensitively, is marked disconnected. Example: with records for A and B and only A
    // attached, A stays connected and B is marked disconnected.
    for (const QString& group : displayGroups()) {
        if (connected.contains(ProfileRecord::unescapeDeviceName(group), Qt::CaseSensitive))
            continue;
        writer->beginGroup(kDevices);
        writer->beginGroup(kDisplays);
        writer->beginGroup(group);
        writer->setFlag(key(ProfileRecord::kDisplayConnected), false);
        writer->endAllGroups();
    }
}

QMap<QString, QString> DeviceProfileRecordManager::printerProfileTypes()
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    QMap<QString, QString> types;
    writer->beginGroup(kDevices);
    writer->beginGroup(kPrinters);
    for (const QString& printer : writer->childGroups()) {
        writer->beginGroup(printer);
        for (const QString& record : writer->childGroups()) {
            writer->beginGroup(record);
            // Keyed by profile file name across all printers. If two records share a file name,
            // the type of the one read last is kept.
            types.insert(writer->getString(key(ProfileRecord::kProfileFilename)),
                         writer->getString(key(ProfileRecord::kPrinterType)));
            writer->endGroup();
        }
        writer->endGroup();
    }
    return types;
}

bool DeviceProfileRecordManager::isPrinterProfileOptimized(const QString& printerName, const QString& recordName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    // Any missing name or group reads as not optimised.
    if (printerName.isEmpty() || recordName.isEmpty() || !enterPrinter(printerName)
        || !writer->beginGroup(ProfileRecord::escapeDeviceName(recordName)))
        return false;
    return writer->getFlag(key(ProfileRecord::kIsProfileOptimized), false);
}

void DeviceProfileRecordManager::setShowWelcomeScreenOnStartUp(bool show)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    writer->setBool(key(kShowWelcomeScreenOnStartUp), show);
}

bool DeviceProfileRecordManager::showWelcomeScreenOnStartUp()
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    return writer->getBool(key(kShowWelcomeScreenOnStartUp));
}

void DeviceProfileRecordManager::setVelarinSettings(const QString& displayName, const QString& childName,
                                                    int expiration, bool timerOff)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    if (refuseEmpty(displayName, "display") || refuseEmpty(childName, "display's child record"))
        return;
    enterDisplay(displayName);
    // Velarin settings live in a child group of the display's group, named by the escaped child
    // name.
    writer->beginGroup(ProfileRecord::escapeDeviceName(childName));
    writer->setInt(key(kVelarinProfileExpiration), expiration);
    writer->setFlag(key(kVelarinDisableTimer), timerOff);
}

bool DeviceProfileRecordManager::velarinDisableTimer(const QString& displayName, const QString& childName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    if (displayName.isEmpty() || childName.isEmpty() || !enterDisplay(displayName)
        || !writer->beginGroup(ProfileRecord::escapeDeviceName(childName)))
        return false;
    // Missing names or groups read as false.
    return writer->getFlag(key(kVelarinDisableTimer), false);
}

int DeviceProfileRecordManager::velarinProfileExpiration(const QString& displayName, const QString& childName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    if (displayName.isEmpty() || childName.isEmpty() || !enterDisplay(displayName)
        || !writer->beginGroup(ProfileRecord::escapeDeviceName(childName)))
        return kDefaultVelarinExpiration;
    // Falls back to 1000 both when the groups are missing and when the key is absent.
    return writer->getInt(key(kVelarinProfileExpiration), kDefaultVelarinExpiration);
}

int DeviceProfileRecordManager::storedOrDefaultOne(const QString& displayName, const char* valueKey)
{
    // An empty name returns 1 without writing anything.
    if (refuseEmpty(displayName, "display"))
        return 1;
    enterDisplay(displayName);
    // A present key is read, with 1 given to the writer as the fallback. A missing key is written
    // as 1 so later reads find it stored.
    if (writer->contains(key(valueKey)))
        return writer->getInt(key(valueKey), 1);
    writer->setInt(key(valueKey), 1);
    return 1;
}

void DeviceProfileRecordManager::writeDisplayInt(const QString& displayName, const char* valueKey, int value)
{
    if (refuseEmpty(displayName, "display"))
        return;
    // The value overwrites any earlier one under that key in the display's group.
    enterDisplay(displayName);
    writer->setInt(key(valueKey), value);
}

int DeviceProfileRecordManager::ambientMonitoringMode(const QString& displayName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    // Reading can write: a display without a stored mode gets 1 recorded.
    return storedOrDefaultOne(displayName, ProfileRecord::kAmbientMonitoringMode);
}

void DeviceProfileRecordManager::setAmbientMonitoringMode(const QString& displayName, int mode)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    writeDisplayInt(displayName, ProfileRecord::kAmbientMonitoringMode, mode);
}

int DeviceProfileRecordManager::performAmbientLightPeriod(const QString& displayName)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    // Reading can write: a display without a stored period gets 1 recorded.
    return storedOrDefaultOne(displayName, ProfileRecord::kPerformAmbientLightPeriod);
}

void DeviceProfileRecordManager::setPerformAmbientLightPeriod(const QString& displayName, int period)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    writeDisplayInt(displayName, ProfileRecord::kPerformAmbientLightPeriod, period);
}

} // namespace HuemaroTray
