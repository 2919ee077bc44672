// Profiling on the simulated display for the program's tests: the engine's
// targets measured as the simulated instrument would measure them.
#pragma once

#include "DisplayProfileUtil.h"
#include "EngineConversion.h"
#include "PatchInfo.h"
#include "Profile.h"
#include "SharedNames.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVector>

#include "sim/simulation.h"
#include "vireon/vireon.h"

namespace SimulatedProfiling {

// The one simulated display of the shipped default simulation.
inline constexpr int kDisplay = 0;
inline constexpr char kDisplayName[] = "Luveno L24";

// Names the application, points the engine at the default simulation and
// makes the application object; call before any engine call.
inline QCoreApplication* start()
{
    qputenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
    QCoreApplication* app = TestSupport::application<QCoreApplication>();
    QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
    return app;
}

// The curves now in the display's video card; empty when the engine cannot read them.
inline QVector<quint16> videoCardCurves(int display = kDisplay)
{
    QVector<quint16> curves(DisplayProfileUtil::kLutEntries);
    int count = 0;
    int error = 0;
    CVGetLUTs(display, curves.data(), curves.size(), &count, &error);
    return error == 0 ? curves.mid(0, count) : QVector<quint16>();
}

// The path of the display's active profile as the engine reports it.
inline QString activeProfilePath(int display = kDisplay)
{
    int error = 0;
    const EngineString path(CVGetActiveDisplayProfile(display, &error));
    return fromEngineString(path.get());
}

// What the simulated instrument reads while the display shows the patch.
inline PatchMeasurementData measure(const QColor& shown)
{
    const huemaro::sim::Xyz xyz =
        huemaro::sim::Simulation::fromEnvironment()->xyzForPixel(kDisplay, shown.red(), shown.green(), shown.blue());
    PatchMeasurementData measured;
    measured.X = xyz.X;
    measured.Y = xyz.Y;
    measured.Z = xyz.Z;
    return measured;
}

// The engine's next round of targets, each shown and measured; empty when
// the engine has no more.
inline QList<PatchInfo> measuredRound(CVDisplayProfileObjectRef object)
{
    QList<PatchInfo> patches;
    int count = 0;
    int error = 0;
    CVColorRef* targets = CVDisplayProfileObjectGetNextTarget(object, &count, &error);
    for (int i = 0; error == 0 && i < count; ++i) {
        double rgb[3] = {0, 0, 0};
        CVColorGetCoordinates(targets[i], rgb, 3, &error);
        PatchInfo patch{QColor(int(rgb[0]), int(rgb[1]), int(rgb[2]))};
        patch.measurement = measure(patch.color);
        patches << patch;
    }
    CVReleaseChart(targets, count);
    return patches;
}

// A run as the measurement sequence makes it: linear curves, the first round
// handed over, then both rounds; the profile is built but not saved.
// Answers the number of patches handed over at the end, 0 on failure.
inline int measureAndBuild(Profile& profile)
{
    int error = 0;
    CVSetLinearLUTs(kDisplay, &error);
    CVDisplayProfileObjectRef object = profile.prepareProfileObject();
    if (error != 0 || !object)
        return 0;
    QList<PatchInfo> patches = measuredRound(object);
    if (patches.isEmpty() || !profile.setPatches(patches))
        return 0;
    patches += measuredRound(object);
    if (!profile.setPatches(patches) || !profile.build())
        return 0;
    return patches.size();
}

} // namespace SimulatedProfiling
