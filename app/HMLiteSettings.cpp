/*
 * Reads the calibration program's settings through QSettings with typed, forgiving readers. Writes
 * go through a temporary ProfileRecordStore on the same organisation and application. Each reader
 * quietly returns the key's default for a missing key. For a value it cannot read, it returns the
 * default and logs an error naming the key, the value and the default. The constructor seeds the
 * calibration-matrix URL so the key exists from the first run.
 */
#include "HMLiteSettings.h"

#include "Logger.h"
#include "ProfileRecordStore.h"
#include "SharedNames.h"

inline namespace HuemaroApp {

namespace {

void logWrongType(const QString& key, const QVariant& stored, const char* type, const QString& fallback)
{
    // A value that cannot become text is shown by its type name, so the log line still says what
    // was found.
    const QString shown = stored.canConvert<QString>() ? stored.toString() : QString::fromLatin1(stored.typeName());
    appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Setting \"%1\" holds \"%2\", which is not %3; using %4.")
                                                 .arg(key, shown, QLatin1String(type), fallback));
}

} // namespace

HMLiteSettings* HMLiteSettings::instance()
{
    // Made once on first use; later calls return the same object.
    static HMLiteSettings* settings = new HMLiteSettings;
    return settings;
}

HMLiteSettings::HMLiteSettings()
{
    // Written only when absent, so a URL already in the store is kept.
    if (!contains(QLatin1String(SharedNames::kCalibrationMatrixUrlKey)))
        write({{QLatin1String(SharedNames::kCalibrationMatrixUrlKey),
                QLatin1String(SharedNames::kDefaultCalibrationMatrixUrl)}});
}

bool HMLiteSettings::write(const QVariantMap& values)
{
    // The store shares this object's file and what it holds of it.
    return ProfileRecordStore(organizationName(), applicationName(),
                              [](const QString& problem) { appLog()->error(HUEMARO_SOURCE_POSITION, problem); })
        .setValues(QString(), values);
}

QString HMLiteSettings::calibrationMatrixURL() const
{
    return textValue(QLatin1String(SharedNames::kCalibrationMatrixUrlKey),
                     QLatin1String(SharedNames::kDefaultCalibrationMatrixUrl));
}

void HMLiteSettings::setCalibrationMatrixDownloaded(bool downloaded)
{
    write({{QLatin1String(SharedNames::kCalibrationMatrixDownloadedKey), downloaded}});
}

QString HMLiteSettings::updateServer() const
{
    return textValue(QLatin1String(kUpdateServer), QString());
}

bool HMLiteSettings::checkForUpdates() const
{
    return boolValue(QLatin1String(kCheckForUpdates), kCheckForUpdatesDefault);
}

int HMLiteSettings::reminderDays() const
{
    return intValue(QLatin1String(kReminder), kReminderDefault);
}

int HMLiteSettings::iccProfilerVersion() const
{
    return intValue(QLatin1String(kIccProfilerVersion), kIccProfilerVersionDefault);
}

bool HMLiteSettings::boolValue(const QString& key, bool defaultValue) const
{
    const QVariant stored = value(key);
    if (!stored.isValid())
        return defaultValue;
    if (stored.type() == QVariant::Bool)
        return stored.toBool();
    // Only text is parsed, after trimming and lowercasing: " TRUE " reads true and "0" reads
    // false. "yes", or a stored number, is logged and gives the default.
    const QString text = stored.type() == QVariant::String ? stored.toString().trimmed().toLower() : QString();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    logWrongType(key, stored, "a bool", defaultValue ? QStringLiteral("true") : QStringLiteral("false"));
    return defaultValue;
}

int HMLiteSettings::intValue(const QString& key, int defaultValue) const
{
    const QVariant stored = value(key);
    if (!stored.isValid())
        return defaultValue;
    bool ok = false;
    // Other stored types leave ok false and are logged. " 14 " reads 14, while "7.5" fails toInt
    // and gives the default.
    const int number = stored.type() == QVariant::Int      ? stored.toInt(&ok)
                       : stored.type() == QVariant::String ? stored.toString().trimmed().toInt(&ok)
                                                           : 0;
    if (ok)
        return number;
    logWrongType(key, stored, "a whole number", QString::number(defaultValue));
    return defaultValue;
}

QString HMLiteSettings::textValue(const QString& key, const QString& defaultValue) const
{
    const QVariant stored = value(key);
    if (!stored.isValid())
        return defaultValue;
    // Only text is accepted. Any other stored type, such as a list, is logged and the default is
    // returned.
    if (stored.type() == QVariant::String)
        return stored.toString();
    logWrongType(key, stored, "a text", QStringLiteral("\"%1\"").arg(defaultValue));
    return defaultValue;
}

} // namespace HuemaroApp
