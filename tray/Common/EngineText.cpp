/*
 * Copies an engine name-value map into a QMap, fetching the names once, converting each value and
 * releasing the name list afterwards.
 */
#include "Common/EngineText.h"

inline namespace HuemaroTray {

QMap<QString, QString> cvNameValueMapToQMap(CVNameValueMapRef map)
{
    QMap<QString, QString> values;
    if (!map)
        return values;
    int count = 0;
    int error = 0;
    CVUniStringRef* names = CVNameValueMapGetNames(map, &count, &error);
    for (int i = 0; error == 0 && i < count; ++i) {
        int valueError = 0;
        const EngineText value(CVNameValueMapGetValue(map, names[i], &valueError));
        // A value that fails to read is skipped, and a repeated name keeps its last value.
        if (valueError == 0)
            values.insert(qStringFromUniString(names[i]), qStringFromUniString(value.get()));
    }
    CVNameValueMapReleaseNames(names, count);
    return values;
}

} // namespace HuemaroTray
