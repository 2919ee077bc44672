/*
 * Copies entries between the engine's name-value maps and Qt string maps, putting the key of the
 * first entry that fails into errorText. Engine strings are held in EngineText wrappers for the
 * length of each step.
 */
#include "VireonUtils/NameValueMaps.h"

#include "Common/EngineText.h"

inline namespace HuemaroTray {

bool cvNameValueMapToQMap(CVNameValueMapRef map, QMap<QString, QString>& values, QString& errorText)
{
    int count = 0;
    // A null map becomes a bad-argument error, so it takes the same failure path as an error from
    // the engine.
    int error = map ? 0 : int(CV_ERR_BAD_ARGUMENT);
    CVUniStringRef* names = map ? CVNameValueMapGetNames(map, &count, &error) : nullptr;
    if (error != 0) {
        // The names are released on the failure path too, with whatever count the engine reported.
        CVNameValueMapReleaseNames(names, count);
        errorText = QStringLiteral("Error converting CVnameValueMap to QMap.");
        return false;
    }
    bool converted = true;
    for (int i = 0; i < count; ++i) {
        int valueError = 0;
        const EngineText value(CVNameValueMapGetValue(map, names[i], &valueError));
        if (valueError != 0) {
            errorText = QStringLiteral("Error converting CVnameValueMap entry to QMap entry. key: %1")
                            .arg(qStringFromUniString(names[i]));
            converted = false;
            // Stops at the first value that cannot be read; the names are still released below.
            break;
        }
        values.insert(qStringFromUniString(names[i]), qStringFromUniString(value.get()));
    }
    CVNameValueMapReleaseNames(names, count);
    return converted;
}

bool qMapToCVNameValueMap(CVNameValueMapRef map, const QMap<QString, QString>& values, QString& errorText)
{
    for (auto entry = values.cbegin(); entry != values.cend(); ++entry) {
        const EngineText name(toEngineText(entry.key()));
        const EngineText value(toEngineText(entry.value()));
        // A null map, or a name or value that did not convert, is treated as a bad argument for
        // that entry, and the engine is not called.
        int error = map && name && value ? 0 : int(CV_ERR_BAD_ARGUMENT);
        if (error == 0)
            CVNameValueMapAddValue(map, name.get(), value.get(), &error);
        if (error != 0) {
            errorText = QStringLiteral("Error converting QMap entry to CVnameValueMap entry. key: %1").arg(entry.key());
            return false;
        }
    }
    return true;
}

} // namespace HuemaroTray
