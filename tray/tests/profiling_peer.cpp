// The calibration program's profiling run on the simulated display, in a
// process of its own: builds a profile, saves it in the colour directory,
// makes it the display's profile and prints its path. Exit code 0 on success.
#include "DisplayProfileUtil.h"
#include "SimulatedProfiling.h"

#include <QTextStream>

int main()
{
    SimulatedProfiling::start();
    int error = 0;
    const EngineString folder(CVCopyColorDirectory(&error));
    const QString name = QLatin1String(SimulatedProfiling::kDisplayName);
    const QString path = fromEngineString(folder.get()) + name + QStringLiteral("_D65.icm");
    Profile profile;
    profile.setDisplayName(name);
    profile.setPath(path);
    if (SimulatedProfiling::measureAndBuild(profile) == 0 || !profile.save())
        return 1;
    QString installError;
    if (!DisplayProfileUtil::installProfile(path, SimulatedProfiling::kDisplay, installError))
        return 2;
    QTextStream(stdout) << path << '\n';
    return 0;
}
