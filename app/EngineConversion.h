// Conversions between Qt values and the profile-building engine's strings and
// name-value maps, and an owner for engine strings.
#pragma once

#include "EngineStrings.h"

#include <QMap>
#include <QString>

#include "vireon/vireon.h"

inline namespace HuemaroApp {

// Adds key = value to map; true when the engine reports 0.
bool addNameValue(CVNameValueMapRef map, const QString& key, const QString& value);
// Adds every entry of values, in key order. At the first failure errorText
// names the key and the answer is false.
bool toNameValueMap(const QMap<QString, QString>& values, CVNameValueMapRef map, QString& errorText);

} // namespace HuemaroApp
