// The tray's conversions between Qt texts and the profile-building engine's
// strings and name-value maps, and owners that release engine values.
#pragma once

#include <QMap>
#include <QString>

#include <memory>

#include "vireon/vireon.h"

struct EngineTextRelease {
    void operator()(CVUniStringRef text) const { CVUniStringRelease(text); }
};
using EngineText = std::unique_ptr<CVUniString, EngineTextRelease>;

struct EngineProfileRelease {
    void operator()(CVProfileRef profile) const { CVProfileRelease(profile); }
};
using EngineProfile = std::unique_ptr<CVProfile, EngineProfileRelease>;

// A new engine string with a copy of text; null when the engine cannot make one.
CVUniStringRef toEngineText(const QString& text);
// A copy of the engine string's text; empty for null.
QString qStringFromUniString(CVUniStringRef text);
// Every entry of the engine map; empty for null.
QMap<QString, QString> cvNameValueMapToQMap(CVNameValueMapRef map);
