#include "VideoCardCurves.h"

#include <QFileInfo>

#include "vireon/vireon.h"

namespace VideoCardCurves {

bool extract(const QString& profilePath, QVector<quint16>& entries)
{
    if (!QFileInfo(profilePath).isFile())
        return false;
    CVUniStringRef path =
        CVUniStringCreateWithLength(reinterpret_cast<const char16_t*>(profilePath.utf16()), profilePath.size());
    QVector<quint16> buffer(kEntries);
    int count = 0;
    int error = 0;
    CVProfileExtractLutData(path, buffer.data(), buffer.size(), &count, &error);
    CVUniStringRelease(path);
    if (error != 0 || count != kEntries)
        return false;
    entries = buffer;
    return true;
}

bool load(int displayIndex, const QVector<quint16>& entries)
{
    if (entries.size() < kEntries)
        return false;
    int error = 0;
    CVSetLUTs(displayIndex, entries.constData(), entries.size(), &error);
    return error == 0;
}

} // namespace VideoCardCurves
