// A profiling run of the calibration program on the simulated display, in a
// process of its own (tray_profiling_peer): the profile it made, saved in the
// colour directory and made the display's profile.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The profile's path; empty when the run failed.
inline QString profilingRun()
{
    QProcess peer;
    // The peer always measures the simulated display, whatever this test drives.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HUEMARO_SIMULATION"),
                       QStringLiteral(HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json"));
    peer.setProcessEnvironment(environment);
    peer.start(QStringLiteral(TRAY_PROFILING_PEER), QStringList());
    if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
        return QString();
    return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
}
