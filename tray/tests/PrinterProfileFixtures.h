// Printer profiles for the colour directory of a test: our own (creator
// "CVCM") or another maker's, of any device class, with a description.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <lcms2.h>

namespace PrinterProfileFixtures {

// Header bytes of the profile's creator.
constexpr int kCreatorOffset = 80;

inline bool writeProfile(const QString& path, const QString& description, cmsProfileClassSignature deviceClass,
                         cmsColorSpaceSignature colorSpace, const char creator[4])
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile)
        return false;
    cmsSetDeviceClass(profile, deviceClass);
    cmsSetColorSpace(profile, colorSpace);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    const QByteArray utf8 = description.toUtf8();
    cmsMLUsetASCII(text, "en", "US", utf8.constData());
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    const bool saved = cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    if (!saved)
        return false;
    bytes.replace(kCreatorOffset, 4, creator, 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace PrinterProfileFixtures
