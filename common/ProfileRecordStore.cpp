#include "ProfileRecordStore.h"

#include "DamagedStoreCopy.h"
#include "ProfileRecordLayout.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace {

// The texts a boolean or a flag may be stored as.
bool boolText(const QString& text, bool& value)
{
    if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

} // namespace

ProfileRecordStore::ProfileRecordStore(const QString& organization, const QString& application, Reporter reporter)
    : settings(QSettings::NativeFormat, QSettings::UserScope, organization, application)
    , report(std::move(reporter))
{
    reportStatus(settings);
}

ProfileRecordStore::Operation::Operation(ProfileRecordStore& recordStore)
    : locker(&recordStore.operationLock)
    , store(recordStore)
{
    store.sync();
}

ProfileRecordStore::Operation::~Operation()
{
    store.endAllGroups();
    store.sync();
}

bool ProfileRecordStore::beginGroup(const QString& name)
{
    // The child groups of each group are read once per state of the store:
    // asking a group for them reads every record beneath it.
    auto known = childGroupsOf.find(settings.group());
    if (known == childGroupsOf.end()) {
        const QStringList groups = settings.childGroups();
        known = childGroupsOf.insert(settings.group(), QSet<QString>(groups.begin(), groups.end()));
    }
    const bool exists = known->contains(name);
    settings.beginGroup(name);
    ++depth;
    return exists;
}

void ProfileRecordStore::endGroup()
{
    if (depth == 0)
        return;
    settings.endGroup();
    --depth;
}

void ProfileRecordStore::endAllGroups()
{
    while (depth > 0)
        endGroup();
}

QStringList ProfileRecordStore::childGroups() const
{
    return settings.childGroups();
}

bool ProfileRecordStore::contains(const QString& key) const
{
    return settings.contains(key);
}

bool ProfileRecordStore::mayChange()
{
    // QSettings cannot take back a change it holds: the file is checked
    // before the first one reaches it. One that could not be checked is
    // tried again, and said so, at the write.
    QString unchecked;
    if (!changed && !refused)
        refused = !DamagedStoreCopy::keepIfDamaged(settings.fileName(), report, &unchecked);
    if (refused)
        return false;
    changed = true;
    childGroupsOf.clear();
    return true;
}

void ProfileRecordStore::setValue(const QString& key, const QVariant& value)
{
    if (mayChange())
        settings.setValue(key, value);
}

void ProfileRecordStore::setFlag(const QString& key, bool value)
{
    if (mayChange())
        settings.setValue(key, ProfileRecord::flagText(value));
}

void ProfileRecordStore::setDateTime(const QString& key, const QDateTime& value)
{
    if (mayChange())
        settings.setValue(key, ProfileRecord::dateText(value));
}

void ProfileRecordStore::remove(const QString& key)
{
    if (mayChange())
        settings.remove(key);
}

bool ProfileRecordStore::setValues(const QString& group, const QVariantMap& values)
{
    const Operation operation(*this);
    if (!group.isEmpty())
        beginGroup(group);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        setValue(value.key(), value.value());
    return sync();
}

QString ProfileRecordStore::text(const QString& key) const
{
    const QVariant stored = settings.value(key);
    // An unquoted text with commas reads back as a list.
    if (stored.type() == QVariant::StringList || (stored.isValid() && !stored.canConvert<QString>())) {
        reportWrongType(key, stored, "a text");
        return QString();
    }
    return stored.toString();
}

QDateTime ProfileRecordStore::dateTime(const QString& key) const
{
    const QVariant stored = settings.value(key);
    // No date, as a display that was never profiled has: nothing to report.
    if (!stored.isValid() || (stored.type() == QVariant::String && stored.toString().trimmed().isEmpty()))
        return QDateTime();
    const QDateTime value = ProfileRecord::dateValue(stored);
    if (!value.isValid())
        reportWrongType(key, stored, "an ISO 8601 date");
    return value;
}

template <typename T, typename Parse>
T ProfileRecordStore::typed(const QString& key, T defaultValue, const char* expected, Parse parse) const
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    T value = defaultValue;
    if (!parse(stored, value)) {
        reportWrongType(key, stored, expected, QVariant::fromValue(defaultValue));
        return defaultValue;
    }
    return value;
}

bool ProfileRecordStore::boolean(const QString& key, bool defaultValue) const
{
    return typed(key, defaultValue, "a boolean", [](const QVariant& stored, bool& value) {
        if (stored.type() != QVariant::Bool)
            return boolText(stored.toString().trimmed(), value);
        value = stored.toBool();
        return true;
    });
}

bool ProfileRecordStore::flag(const QString& key, bool defaultValue) const
{
    return typed(key, defaultValue, "a flag (\"1\" or \"0\")", [](const QVariant& stored, bool& value) {
        const QString text = stored.toString().trimmed();
        if (!text.isEmpty())
            return boolText(text, value);
        value = false;
        return true;
    });
}

int ProfileRecordStore::integer(const QString& key, int defaultValue) const
{
    return typed(key, defaultValue, "an integer", [](const QVariant& stored, int& value) {
        bool ok = false;
        value = stored.toString().trimmed().toInt(&ok);
        return ok;
    });
}

double ProfileRecordStore::number(const QString& key, double defaultValue) const
{
    return typed(key, defaultValue, "a number", [](const QVariant& stored, double& value) {
        bool ok = false;
        // Numbers are written in the "C" locale whatever the user's locale.
        value = stored.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(value);
    });
}

int ProfileRecordStore::wholeNumber(const QString& key) const
{
    const double value = std::trunc(number(key, 0.0));
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        reportWrongType(key, settings.value(key), "a number in the integer range", 0);
        return 0;
    }
    return int(value);
}

bool ProfileRecordStore::sync()
{
    // The file as it stands, for both the early return and the check that a
    // write happened (a damaged copy kept aside does not touch the file).
    const FileStamp before = FileStamp::of(settings.fileName());
    if (!changed && !refused && hasSynced && before == synced)
        return !unwritten;
    // The write replaces the whole file with what could be read of it; the
    // file may have changed since the first change was checked.
    const bool writing = changed || unwritten;
    QString unchecked;
    if (!writing || DamagedStoreCopy::keepIfDamaged(settings.fileName(), report, &unchecked))
        settings.sync();
    // QSettings keeps what it could not write for its next sync, and its first
    // error for good: a write shows as a new file renamed into place.
    synced = FileStamp::of(settings.fileName());
    unwritten = writing && synced == before;
    if (writing && !unwritten)
        DamagedStoreCopy::markWritten(settings.fileName(), synced);
    const bool written = !unwritten && !refused;
    if ((unwritten && changed) || refused)
        reportUnwritten(settings.fileName());
    else if (settings.status() != QSettings::AccessError)
        reportStatus(settings);
    // A file that could not be written says only that.
    if (writing && !unwritten && !unchecked.isEmpty())
        report(unchecked);
    childGroupsOf.clear();
    changed = false;
    refused = false;
    hasSynced = true;
    return written;
}

void ProfileRecordStore::setOtherStoreValue(const QString& application, const QString& key, const QString& value)
{
    QSettings other(QSettings::NativeFormat, QSettings::UserScope, settings.organizationName(), application);
    other.setValue(key, value);
    other.sync();
    reportStatus(other);
}

QString ProfileRecordStore::where(const QString& key) const
{
    const QString group = settings.group();
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}

void ProfileRecordStore::reportWrongType(const QString& key, const QVariant& stored, const char* expected,
                                         const QVariant& used) const
{
    const QString standIn =
        used.isValid() ? QStringLiteral("the default %1").arg(used.toString()) : QStringLiteral("the default");
    report(QStringLiteral("The stored value \"%1\" of %2 in %3 is not %4; %5 is used.")
               .arg(stored.toString(), where(key), settings.fileName(), QLatin1String(expected), standIn));
}

void ProfileRecordStore::reportStatus(const QSettings& store) const
{
    switch (store.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        // QSettings does not say which failed: a file it can open was not written.
        if (QFile file(store.fileName()); !file.exists() || file.open(QIODevice::ReadOnly))
            reportUnwritten(store.fileName());
        else
            report(QStringLiteral("The settings file %1 cannot be read; records keep their defaults.")
                       .arg(store.fileName()));
        return;
    case QSettings::FormatError:
        report(QStringLiteral("The settings file %1 is malformed; what cannot be read keeps its default.")
                   .arg(store.fileName()));
        return;
    }
}

void ProfileRecordStore::reportUnwritten(const QString& fileName) const
{
    report(QStringLiteral("The settings file %1 cannot be written; this program's changes to it are not stored.")
               .arg(fileName));
}
