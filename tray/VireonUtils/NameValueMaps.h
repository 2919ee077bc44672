// The engine's name-value maps to and from Qt maps, with the error text of
// the first entry that did not convert.
#pragma once

#include <QMap>
#include <QString>

#include "vireon/vireon.h"

inline namespace HuemaroTray {

// Entries read before a failing one stay in values.
bool cvNameValueMapToQMap(CVNameValueMapRef map, QMap<QString, QString>& values, QString& errorText);
// Adds every entry in key order; stops at the first that the engine refuses.
bool qMapToCVNameValueMap(CVNameValueMapRef map, const QMap<QString, QString>& values, QString& errorText);

} // namespace HuemaroTray
