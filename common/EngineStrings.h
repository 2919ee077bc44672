// Qt texts to and from the profile-building engine's strings, and an owner
// that releases an engine string. Both programs name these in their own words
// over this one implementation.
#pragma once

#include <QString>

#include <memory>

#include "vireon/vireon.h"

// A new engine string with a UTF-16 copy of text; null when the engine
// cannot make one. The caller releases it (CVUniStringRelease).
CVUniStringRef toEngineString(const QString& text);
// A copy of the engine string's text; empty for null.
QString fromEngineString(CVUniStringRef string);

// Releases an engine string when it goes out of scope.
struct EngineStringRelease {
    void operator()(CVUniStringRef string) const { CVUniStringRelease(string); }
};
using EngineString = std::unique_ptr<CVUniString, EngineStringRelease>;
