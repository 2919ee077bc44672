#include "ProfileRecordStore.h"

#include "ProfileRecordLayout.h"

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

bool ProfileRecordStore::beginGroup(const QString& name)
{
    const bool exists = settings.childGroups().contains(name, Qt::CaseSensitive);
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

void ProfileRecordStore::setValue(const QString& key, const QVariant& value)
{
    settings.setValue(key, value);
}

void ProfileRecordStore::setFlag(const QString& key, bool value)
{
    settings.setValue(key, ProfileRecord::flagText(value));
}

void ProfileRecordStore::setDateTime(const QString& key, const QDateTime& value)
{
    settings.setValue(key, ProfileRecord::dateText(value));
}

void ProfileRecordStore::remove(const QString& key)
{
    settings.remove(key);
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
    if (!stored.isValid())
        return QDateTime();
    const QDateTime value = ProfileRecord::dateValue(stored);
    if (!value.isValid())
        reportWrongType(key, stored, "an ISO 8601 date");
    return value;
}

bool ProfileRecordStore::boolean(const QString& key, bool defaultValue) const
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    if (stored.type() == QVariant::Bool)
        return stored.toBool();
    bool value = defaultValue;
    if (!boolText(stored.toString().trimmed(), value)) {
        reportWrongType(key, stored, "a boolean");
        return defaultValue;
    }
    return value;
}

bool ProfileRecordStore::flag(const QString& key, bool defaultValue) const
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    const QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return false;
    bool value = defaultValue;
    if (!boolText(text, value)) {
        reportWrongType(key, stored, "a flag (\"1\" or \"0\")");
        return defaultValue;
    }
    return value;
}

int ProfileRecordStore::integer(const QString& key, int defaultValue) const
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    bool ok = false;
    const int value = stored.toString().trimmed().toInt(&ok);
    if (!ok) {
        reportWrongType(key, stored, "an integer");
        return defaultValue;
    }
    return value;
}

double ProfileRecordStore::number(const QString& key, double defaultValue) const
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    bool ok = false;
    // Numbers are written in the "C" locale whatever the user's locale.
    const double value = stored.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        reportWrongType(key, stored, "a number");
        return defaultValue;
    }
    return value;
}

int ProfileRecordStore::wholeNumber(const QString& key) const
{
    const double value = std::trunc(number(key, 0.0));
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        reportWrongType(key, settings.value(key), "a number in the integer range");
        return 0;
    }
    return int(value);
}

void ProfileRecordStore::sync()
{
    settings.sync();
    reportStatus(settings);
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

void ProfileRecordStore::reportWrongType(const QString& key, const QVariant& stored, const char* expected) const
{
    report(QStringLiteral("The stored value \"%1\" of %2 in %3 is not %4; the default is used.")
               .arg(stored.toString(), where(key), settings.fileName(), QLatin1String(expected)));
}

void ProfileRecordStore::reportStatus(const QSettings& store) const
{
    switch (store.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        report(QStringLiteral("The settings file %1 cannot be read or written; records keep their defaults.")
                   .arg(store.fileName()));
        return;
    case QSettings::FormatError:
        report(QStringLiteral("The settings file %1 is malformed; what cannot be read keeps its default.")
                   .arg(store.fileName()));
        return;
    }
}
