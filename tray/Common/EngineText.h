// The tray's conversions between Qt texts and the profile-building engine's
// strings and name-value maps, and owners that release engine values. The
// strings are the ones both programs share (EngineStrings.h), in the tray's
// names.
#pragma once

#include "EngineStrings.h"

#include <QMap>
#include <QString>

#include <memory>

#include "vireon/vireon.h"

inline namespace HuemaroTray {

using EngineText = EngineString;

struct EngineProfileRelease {
    void operator()(CVProfileRef profile) const { CVProfileRelease(profile); }
};
using EngineProfile = std::unique_ptr<CVProfile, EngineProfileRelease>;

// A new engine string with a copy of text; null when the engine cannot make one.
inline CVUniStringRef toEngineText(const QString& text)
{
    return toEngineString(text);
}
// A copy of the engine string's text; empty for null.
inline QString qStringFromUniString(CVUniStringRef text)
{
    return fromEngineString(text);
}
// Every entry of the engine map; empty for null.
QMap<QString, QString> cvNameValueMapToQMap(CVNameValueMapRef map);

} // namespace HuemaroTray
