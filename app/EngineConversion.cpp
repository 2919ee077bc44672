#include "EngineConversion.h"

inline namespace HuemaroApp {

bool addNameValue(CVNameValueMapRef map, const QString& key, const QString& value)
{
    // Both strings are converted and owned by EngineString before the call. A failed conversion
    // returns false without touching the map.
    const EngineString name(toEngineString(key));
    const EngineString text(toEngineString(value));
    if (!name || !text)
        return false;
    int error = 0;
    CVNameValueMapAddValue(map, name.get(), text.get(), &error);
    return error == 0;
}

bool toNameValueMap(const QMap<QString, QString>& values, CVNameValueMapRef map, QString& errorText)
{
    // QMap walks in key order. On a failure, entries added before the failing key stay in the map.
    for (auto entry = values.cbegin(); entry != values.cend(); ++entry) {
        if (!addNameValue(map, entry.key(), entry.value())) {
            errorText = QStringLiteral("Error converting QMap entry to CVnameValueMap entry. key: %1").arg(entry.key());
            return false;
        }
    }
    return true;
}

} // namespace HuemaroApp
