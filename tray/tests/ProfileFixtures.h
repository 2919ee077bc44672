// Broken and altered copies of a profile the engine built, for the bad-input
// tests: its embedded CxF3 document edited or removed, the file cut short,
// or its 'vcgt' curves made unreadable.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <lcms2.h>

#include <functional>
#include <string>

#include "core/private_tags.h"
#include "vireon/vireon.h"

namespace ProfileFixtures {

inline QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A copy of source at target whose CxF3 document went through edit; an edit
// that clears the text removes the document.
inline bool withDocument(const QString& source, const QString& target, const std::function<void(std::string&)>& edit)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(QFile::encodeName(source).constData(), "r");
    if (!profile)
        return false;
    std::string document = vireon::readCxfTag(profile).value_or(std::string());
    edit(document);
    bool written = true;
    if (document.empty())
        cmsWriteTag(profile, cmsTagSignature(CV_CXF3_TAG_SIGNATURE), nullptr); // removes the tag
    else
        written = vireon::writeCxfTag(profile, document);
    written = written && cmsSaveProfileToFile(profile, QFile::encodeName(target).constData());
    cmsCloseProfile(profile);
    return written;
}

// Replaces every occurrence, or only the last one.
inline void replace(std::string& text, const std::string& from, const std::string& to, bool lastOnly = false)
{
    if (lastOnly) {
        const std::size_t at = text.rfind(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return;
    }
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A copy whose 'vcgt' table claims two channels instead of three.
inline bool withUnreadableCurves(const QString& source, const QString& target)
{
    QByteArray bytes = bytesOf(source);
    if (bytes.size() < 132)
        return false;
    const quint32 count = qFromBigEndian<quint32>(bytes.constData() + 128);
    for (quint32 i = 0; i < count && 132 + 12 * (i + 1) <= quint32(bytes.size()); ++i) {
        const char* entry = bytes.constData() + 132 + 12 * i;
        if (qFromBigEndian<quint32>(entry) != CV_VCGT_TAG_SIGNATURE)
            continue;
        const quint32 offset = qFromBigEndian<quint32>(entry + 4);
        // Type, reserved, gamma type (0: a table), then the channel count.
        if (offset + 14 > quint32(bytes.size()))
            return false;
        qToBigEndian<quint16>(2, bytes.data() + offset + 12);
        return writeBytes(target, bytes);
    }
    return false;
}

} // namespace ProfileFixtures
