/*
 * Converts between QString and the engine's UTF-16 strings, copying the data in each direction.
 */
#include "EngineStrings.h"

CVUniStringRef toEngineString(const QString& text)
{
    // QString keeps its UTF-16 data zero-terminated; the engine copies it.
    return CVUniStringCreateWithLength(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

QString fromEngineString(CVUniStringRef string)
{
    if (!string)
        return QString();
    char16_t* data = CVUniStringCopyCStringData(string);
    if (!data)
        return QString();
    const QString text = QString::fromUtf16(data, CVUniStringGetLength(string));
    // The engine's copy is released only after QString has made its own.
    CVUniCStringRelease(data);
    return text;
}
