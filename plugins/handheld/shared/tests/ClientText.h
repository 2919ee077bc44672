#pragma once

// Strings between a handheld plug-in's test and the device framework.
#include <cvdevice/CVDeviceFramework.h>

#include <string>

// A framework string for the length of one call.
class Text {
public:
    explicit Text(const std::string& value)
        : mRef(CVStringCreateWithCString(value.c_str()))
    {
    }
    ~Text() { CVRelease(mRef); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator CVStringRef() const { return mRef; }

private:
    CVStringRef mRef;
};

// The text of a framework string; "" for null or an object that is no string.
inline std::string text(CVTypeRef object)
{
    if (!object || CVGetTypeID(object) != kCVTypeIDString)
        return std::string();
    return CVStringGetCString(object);
}
