// The rebuild for a new ambient level with the curves loaded into Xvfb's
// CRTC through XRandR (no simulation in this process).
#include "AmbientRebuildChecks.h"
#include "TestApplication.h"

namespace {

TEST(AmbientRebuildXRandR, AProfilingRunsProfileIsRebuiltFor250LuxAndItsCurvesLoaded)
{
    qunsetenv("HUEMARO_SIMULATION");
    ensureTestApplication();
    AmbientRebuildChecks::rebuildFor250Lux();
}

} // namespace
