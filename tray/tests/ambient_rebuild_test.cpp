// The rebuild for a new ambient level on the simulated display and its card.
#include "AmbientRebuildChecks.h"
#include "TestApplication.h"

namespace {

TEST(AmbientRebuild, AProfilingRunsProfileIsRebuiltFor250LuxAndItsCurvesLoaded)
{
    qputenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
    ensureTestApplication();
    AmbientRebuildChecks::rebuildFor250Lux();
}

} // namespace
