// Writes the library's default CMY separation chart (the resource
// "CMYDefaultSepChart") as chart text: the generated chart of 8 steps with
// its near-neutral grid. The creation date is fixed, so that the build
// writes the same file every time.
//   make_default_sep_chart <output file>

#include "charts/NxoChartTextWriter.h"
#include "print/NxoGeneratedCharts.h"

#include <cstdio>

namespace {

void fixedClock(NxoDateTime* now)
{
    *now = NxoDateTime{2026, 1, 1, 0, 0, 0};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    TestChartDataImplementation* chart = nullptr;
    NxoErr err = nxoBuildSepChart(&chart, 0, nullptr, 0, 1, nxoDefaultSepChartSteps);
    if (!err) {
        nxoSetChartTextClock(fixedClock);
        err = nxoSaveChartText(chart, nullptr, argv[1]);
    }
    nxoDeleteChartData(chart);
    if (err) {
        std::fprintf(stderr, "%s: cannot write the separation chart (%d)\n", argv[0], int(err));
        return 1;
    }
    return 0;
}
