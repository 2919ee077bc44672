/*
 * Reads the kernel's power-supply folder: each subfolder whose type file says Mains is checked,
 * and the first online one decides.
 */
#include "PowerSupplyStatus.h"

#include <QDir>
#include <QFile>

inline namespace HuemaroApp {

namespace {

QString firstLine(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty string, which matches neither Mains nor 1.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromLatin1(file.readLine()).trimmed();
}

} // namespace

std::optional<AcLineStatus> readAcLineStatus(const QString& folder)
{
    const QDir supplies(folder);
    if (!supplies.exists() || !supplies.isReadable())
        return std::nullopt;
    AcLineStatus status = AcLineStatus::Unknown;
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString supply = supplies.filePath(name);
        if (firstLine(supply + QLatin1String("/type")) != QLatin1String("Mains"))
            continue;
        if (firstLine(supply + QLatin1String("/online")) == QLatin1String("1"))
            return AcLineStatus::Online;
        // A mains supply that is not online moves Unknown to Offline, but a later online one still
        // returns Online.
        status = AcLineStatus::Offline;
    }
    return status;
}

} // namespace HuemaroApp
