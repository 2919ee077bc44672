// The OpenGL version check of the main view: the version flags of an
// implementation and the report that is logged when 2.0 is missing.
#include "MonitorModelOpenGL.h"
#include "SharedNames.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace MonitorModelOpenGL;

TEST(MonitorOpenGL, AVersionProvidesEveryEarlierOne)
{
    struct Case {
        int major, minor;
        bool es;
        int flags;
    };
    const Case cases[] = {
        {0, 0, false, 0},
        {1, 1, false, 0x1},
        {1, 5, false, 0x1f},
        {2, 0, false, 0x3f},
        {2, 1, false, 0x7f},
        {3, 2, false, 0x7f | 0x1000 | 0x2000 | 0x4000},
        {4, 5, false, 0x7f | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000},
        {1, 0, true, 0x80 | 0x100},
        {1, 1, true, 0x780},
        {3, 0, true, 0x800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionFlags(c.major, c.minor, c.es), c.flags) << c.major << "." << c.minor << (c.es ? " ES" : "");
    EXPECT_TRUE(versionFlags(4, 5, false) & kVersion2_0);
    EXPECT_FALSE(versionFlags(3, 0, true) & kVersion2_0);
}

TEST(MonitorOpenGL, AMissingVersionIsReportedLowestFirst)
{
    TestSupport::application<QGuiApplication>();
    QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));

    EXPECT_TRUE(hasOpenGLVersion(kVersion2_0, versionFlags(2, 1, false)));
    EXPECT_TRUE(TestFiles::contents(TestFiles::programLogPath()).isEmpty());

    EXPECT_FALSE(hasOpenGLVersion(kVersion2_0, versionFlags(1, 2, false)));
    EXPECT_FALSE(hasOpenGLVersion(kVersion2_0, 0));
    const QString log = QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath()));
    const QStringList expected{
        QStringLiteral("The machine doesn't support the required OpenGL version!"),
        QStringLiteral("The OpenGL versions supported on this machine:"),
        QStringLiteral("OpenGL Version 1.1 or higher is present."),
        QStringLiteral("OpenGL Version 1.2 or higher is present."),
        QStringLiteral("The machine doesn't support the required OpenGL version!"),
        QStringLiteral("The OpenGL versions supported on this machine:"),
        QStringLiteral("No OpenGL is present."),
    };
    QStringList written;
    for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        written << line.section(QStringLiteral("]  INFO  "), 1);
    EXPECT_EQ(written, expected);

    EXPECT_EQ(versionTexts(1 << 16), QStringList{QStringLiteral("OpenGL version 4.0 or higher is present.")});
    EXPECT_EQ(versionTexts(1 << 11).value(0),
              QStringLiteral("OpenGL ES version 2.0 or higher is present. Note that OpenGL ES version 2.0 does not "
                             "support all the features of OpenGL ES 1.x."));
}

TEST(MonitorOpenGL, RenderersThatTheProcessorEmulatesAreKnown)
{
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        // A GPU driver built with LLVM is no emulation.
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"", false},
    };
    for (const auto& [renderer, emulated] : cases)
        EXPECT_EQ(isSoftwareRasteriser(QLatin1String(renderer)), emulated) << renderer;
}

} // namespace
