// Bridges between Qt texts and the engine's unicode strings, beside
// toEngineText and qStringFromUniString of EngineText.h.
#pragma once

#include <QString>

#include "vireon/vireon.h"

inline namespace HuemaroTray {

// The text of a zero-terminated UTF-16 string; empty for null.
QString qStringFromWide(const char16_t* text);
// A new zero-terminated UTF-16 copy of the text; the caller delete[]s it.
char16_t* wideCopy(const QString& text);
// A new engine string of the text; the caller releases it.
CVUniStringRef uniStringFromQString(const QString& text);

// A text and, once asked for, its engine string; owns what it made.
class UniStringHolder {
public:
    explicit UniStringHolder(const QString& text);
    // The text of an engine string, which stays with the caller.
    explicit UniStringHolder(CVUniStringRef string);
    ~UniStringHolder();

    UniStringHolder(const UniStringHolder&) = delete;
    UniStringHolder& operator=(const UniStringHolder&) = delete;

    const QString& text() const { return value; }
    // A fresh engine string of the text (a previous one is released); owned here.
    CVUniStringRef engineString();

private:
    QString value;
    CVUniStringRef string = nullptr;
};

// The system colour directory, with a trailing "/".
class ColorDirectory {
public:
    static ColorDirectory& instance();
    // Empty when the engine cannot answer.
    QString path() const;

private:
    ColorDirectory() = default;
};

} // namespace HuemaroTray
