// Whether the machine's OpenGL is recent enough for the main view, with the
// version flags of the windowing toolkit: bit 0 version 1.1 up to bit 16
// version 4.0 (the OpenGL ES versions in bits 7 to 11).
#pragma once

#include <QStringList>

inline namespace HuemaroApp {

namespace MonitorModelOpenGL {

inline constexpr int kVersion2_0 = 0x20;

// The flags of every version that an implementation of the given version
// also provides.
int versionFlags(int major, int minor, bool openGLES);
// The flags of the machine's OpenGL; 0 when no context can be made.
int currentVersionFlags();
// One text per set flag, lowest bit first; "No OpenGL is present." for none.
QStringList versionTexts(int flags);
// True when required is among the flags; otherwise logs what is there.
bool hasOpenGLVersion(int required);
bool hasOpenGLVersion(int required, int presentFlags);

// The machine's OpenGL renderer (GL_RENDERER); empty when no context can be made.
QString currentRenderer();
// True for a renderer that the processor emulates (Mesa's llvmpipe, softpipe,
// swrast): flat full-screen patches draw many times faster with Qt Quick's own
// software renderer than through such an OpenGL.
bool isSoftwareRasteriser(const QString& renderer);

} // namespace MonitorModelOpenGL

} // namespace HuemaroApp
