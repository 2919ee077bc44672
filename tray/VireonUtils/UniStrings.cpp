/*
 * Converts between QString, raw UTF-16 buffers and engine strings, and keeps a text together with
 * an engine string made on request and owned by the holder.
 */
#include "VireonUtils/UniStrings.h"

#include "Common/EngineText.h"

#include <algorithm>

inline namespace HuemaroTray {

QString qStringFromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

char16_t* wideCopy(const QString& text)
{
    // One extra element holds the terminator; an empty text gives a one-element buffer that holds
    // only the zero.
    auto* copy = new char16_t[size_t(text.size()) + 1];
    std::copy(text.utf16(), text.utf16() + text.size(), copy);
    copy[text.size()] = u'\0';
    return copy;
}

CVUniStringRef uniStringFromQString(const QString& text)
{
    return toEngineText(text);
}

UniStringHolder::UniStringHolder(const QString& text)
    : value(text)
{
}

UniStringHolder::UniStringHolder(CVUniStringRef engineText)
    : value(qStringFromUniString(engineText))
{
}

UniStringHolder::~UniStringHolder()
{
    CVUniStringRelease(string);
}

CVUniStringRef UniStringHolder::engineString()
{
    // Each call makes a new engine string and releases the one returned before, so a pointer from
    // an earlier call becomes invalid.
    CVUniStringRelease(string);
    string = toEngineText(value);
    return string;
}

ColorDirectory& ColorDirectory::instance()
{
    static ColorDirectory directory;
    return directory;
}

QString ColorDirectory::path() const
{
    int error = 0;
    const EngineText folder(CVCopyColorDirectory(&error));
    return error == 0 ? qStringFromUniString(folder.get()) : QString();
}

} // namespace HuemaroTray
