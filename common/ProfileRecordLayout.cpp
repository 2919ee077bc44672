#include "ProfileRecordLayout.h"

#include <algorithm>
#include <iterator>

namespace ProfileRecord {

namespace {

// The characters that must not reach a group name as they are ("%" so that
// the encoding can be undone), with their codes.
struct Escape {
    QChar character;
    QLatin1String code;
};
const Escape kEscapes[] = {
    {QLatin1Char('%'), QLatin1String("%25")},
    {QLatin1Char('/'), QLatin1String("%2F")},
    {QLatin1Char('\\'), QLatin1String("%5C")},
};

} // namespace

QString escapeDeviceName(const QString& name)
{
    QString group;
    group.reserve(name.size());
    for (const QChar c : name) {
        const auto escape =
            std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const Escape& e) { return e.character == c; });
        if (escape != std::end(kEscapes))
            group += escape->code;
        else
            group += c;
    }
    return group;
}

QString unescapeDeviceName(const QString& group)
{
    // Only the codes that escapeDeviceName writes are undone, so a group
    // written by hand with another "%xx" keeps its text.
    QString name;
    name.reserve(group.size());
    for (int i = 0; i < group.size(); ++i) {
        const QStringRef code = group.midRef(i, 3);
        const auto escape = std::find_if(std::begin(kEscapes), std::end(kEscapes), [&code](const Escape& e) {
            return code.compare(e.code, Qt::CaseInsensitive) == 0;
        });
        if (escape != std::end(kEscapes)) {
            name += escape->character;
            i += 2;
        } else {
            name += group.at(i);
        }
    }
    return name;
}

QString displayGroupPath(const QString& displayName)
{
    if (displayName.isEmpty())
        return QString();
    return QStringLiteral("%1/%2/%3")
        .arg(QLatin1String(kDevicesGroup), QLatin1String(kDisplaysGroup), escapeDeviceName(displayName));
}

QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

bool flagValue(const QVariant& stored)
{
    const QString text = stored.toString().trimmed();
    return !(text.isEmpty() || text == QLatin1String("0")
             || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

QString dateText(const QDateTime& localTime)
{
    return localTime.toLocalTime().toString(Qt::ISODate);
}

QDateTime dateValue(const QVariant& stored)
{
    return QDateTime::fromString(stored.toString(), Qt::ISODate);
}

int reminderDaysForWeeks(int weeks)
{
    return 7 * weeks;
}

bool isProfileDue(const QDateTime& created, int reminderDays, const QDateTime& now)
{
    if (!created.isValid())
        return true;
    if (reminderDays <= 0)
        return false;
    return created < now.addDays(-reminderDays);
}

} // namespace ProfileRecord
