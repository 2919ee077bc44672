/*
 * Finds which OpenGL versions the machine offers and writes them to the log. versionFlags turns a
 * major and minor version into a bit set with one bit per version, and OpenGL ES gets bits of its
 * own. currentVersionFlags and currentRenderer each open a short-lived context on an offscreen
 * surface to read the version or the renderer name. hasOpenGLVersion tests the required bits
 * against that set and, when none of them is present, logs the text of every bit that is.
 * isSoftwareRasteriser matches the renderer name against a list of software rasteriser names.
 */
#include "MonitorModelOpenGL.h"

#include "Logger.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <array>

inline namespace HuemaroApp {

namespace MonitorModelOpenGL {

namespace {

// Entry k+1 describes bit k.
const std::array<const char*, 18> kVersionTexts = {
    "No OpenGL is present.",
    "OpenGL Version 1.1 or higher is present.",
    "OpenGL Version 1.2 or higher is present.",
    "OpenGL Version 1.3 or higher is present.",
    "OpenGL Version 1.4 or higher is present.",
    "OpenGL Version 1.5 or higher is present.",
    "OpenGL Version 2.0 or higher is present.",
    "OpenGL Version 2.1 or higher is present.",
    "OpenGL ES version 1.0 Common or higher is present. The Common profile supports all the features of Common "
    "Lite.",
    "OpenGL ES version 1.0 Common Lite or higher is present.",
    "OpenGL ES version 1.1 Common or higher is present.",
    "OpenGL ES version 1.1 Common Lite or higher is present.",
    "OpenGL ES version 2.0 or higher is present. Note that OpenGL ES version 2.0 does not support all the "
    "features of OpenGL ES 1.x.",
    "OpenGL version 3.0 or higher is present.",
    "OpenGL version 3.1 or higher is present. Note that OpenGL version 3.1 or higher does not necessarily support "
    "all the features of version 3.0 and lower.",
    "OpenGL version 3.2 or higher is present.",
    "OpenGL version 3.3 or higher is present.",
    "OpenGL version 4.0 or higher is present.",
};

struct Version {
    int major;
    int minor;
    int bit;
};

// Bits 7 to 11 belong to OpenGL ES, so desktop versions from 3.0 on continue at bit 12.
constexpr std::array<Version, 12> kDesktopVersions = {{{1, 1, 0},
                                                       {1, 2, 1},
                                                       {1, 3, 2},
                                                       {1, 4, 3},
                                                       {1, 5, 4},
                                                       {2, 0, 5},
                                                       {2, 1, 6},
                                                       {3, 0, 12},
                                                       {3, 1, 13},
                                                       {3, 2, 14},
                                                       {3, 3, 15},
                                                       {4, 0, 16}}};

// ES 1.x sets both its Common and its Common Lite bit.
constexpr int kEs1_0Flags = 0x80 | 0x100;
constexpr int kEs1_1Flags = 0x200 | 0x400;
constexpr int kEs2_0Flag = 0x800;

} // namespace

int versionFlags(int major, int minor, bool openGLES)
{
    if (openGLES) {
        // ES 2 and later set only the ES 2.0 bit, not the 1.x bits. ES 1.1 also sets the 1.0 bits,
        // and any major below 1 gives 0.
        if (major >= 2)
            return kEs2_0Flag;
        if (major == 1)
            return minor >= 1 ? kEs1_0Flags | kEs1_1Flags : kEs1_0Flags;
        return 0;
    }
    int flags = 0;
    // Each listed version at or below the given one sets its bit. Example: 3.1 gives bits 0 to 6
    // plus 12 and 13, that is 0x307F.
    for (const Version& version : kDesktopVersions) {
        if (major > version.major || (major == version.major && minor >= version.minor))
            flags |= 1 << version.bit;
    }
    return flags;
}

int currentVersionFlags()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // An invalid surface or a context that fails gives 0, the same as a machine with no OpenGL.
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return 0;
    // After makeCurrent the format holds the version actually provided.
    const QSurfaceFormat format = context.format();
    const int flags = versionFlags(format.majorVersion(), format.minorVersion(), context.isOpenGLES());
    context.doneCurrent();
    return flags;
}

QStringList versionTexts(int flags)
{
    QStringList texts;
    // bit + 1 stays below 18, so bits 0 to 16 are read and any higher bit is ignored.
    for (int bit = 0; bit + 1 < int(kVersionTexts.size()); ++bit) {
        if (flags & (1 << bit))
            texts << QLatin1String(kVersionTexts[bit + 1]);
    }
    // With no bit set, including flags 0 from a failed context, the only text is the "No OpenGL"
    // entry.
    if (texts.isEmpty())
        texts << QLatin1String(kVersionTexts[0]);
    return texts;
}

bool hasOpenGLVersion(int required)
{
    // Opens a new context on every call.
    return hasOpenGLVersion(required, currentVersionFlags());
}

bool hasOpenGLVersion(int required, int presentFlags)
{
    // Any one of the required bits is enough: required 0x3000 passes on a machine that has 3.0 but
    // not 3.1.
    if (presentFlags & required)
        return true;
    appLog()->info(QStringLiteral("The machine doesn't support the required OpenGL version!"));
    appLog()->info(QStringLiteral("The OpenGL versions supported on this machine:"));
    for (const QString& text : versionTexts(presentFlags))
        appLog()->info(text);
    return false;
}

QString currentRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return QString();
    // glGetString can return null, which is read as an empty name.
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(text ? text : "");
    context.doneCurrent();
    return renderer;
}

bool isSoftwareRasteriser(const QString& renderer)
{
    // Case-insensitive substring match, so "LLVMPIPE" anywhere in the renderer name counts.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace MonitorModelOpenGL

} // namespace HuemaroApp
