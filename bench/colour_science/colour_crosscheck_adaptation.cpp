#include "colour_crosscheck_adaptation.h"

#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourDifference.h"
#include "colour/NxoIlluminantSpectra.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int pairCount = 20000;

struct Worst {
    const char* what;
    double value = 0;
    double at = 0;
    void take(double d, double where)
    {
        if (d > value) {
            value = d;
            at = where;
        }
    }
    void print(const char* unit) const { std::printf("  %-52s %.3g (%s %g)\n", what, value, unit, at); }
};

void write(std::FILE* file, const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        std::fprintf(file, "%.17g ", v[i]);
}

double maxAbs3(const double* a, const double* b)
{
    return std::max({std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])});
}

// A white near the daylight and black-body loci, Y = 100: a temperature
// of 2500..15000 K moved a little off the locus.
std::array<double, 3> randomWhite(std::mt19937& random)
{
    std::uniform_int_distribution<int> kelvin(2500, 15000);
    std::uniform_real_distribution<double> off(-0.01, 0.01);
    double white[3];
    nxoIlluminantWhiteForCCT(white, kelvin(random));
    double x = white[0] / (white[0] + white[1] + white[2]) + off(random);
    double y = white[1] / (white[0] + white[1] + white[2]) + off(random);
    return {100 * x / y, 100, 100 * (1 - x - y) / y};
}

void checkAdaptation(std::mt19937& random, std::FILE* dump)
{
    Worst bradford{"Bradford adaptation X, Y, Z (cmsAdaptToIlluminant)"};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < pairCount; ++i) {
        const auto source = randomWhite(random);
        const auto destination = randomWhite(random);
        // A colour under the source white: a fraction of it, tinted.
        const double xyz[3] = {source[0] * unit(random), source[1] * unit(random), source[2] * unit(random)};
        double ours[3];
        nxoAdaptBetweenWhites(nxoSigXYZ, nxoSigXYZ, source.data(), destination.data(), xyz, ours, nxoAdaptBradford);
        const cmsCIEXYZ s = {source[0] / 100, source[1] / 100, source[2] / 100};
        const cmsCIEXYZ d = {destination[0] / 100, destination[1] / 100, destination[2] / 100};
        const cmsCIEXYZ v = {xyz[0] / 100, xyz[1] / 100, xyz[2] / 100};
        cmsCIEXYZ theirs;
        cmsAdaptToIlluminant(&theirs, &s, &d, &v);
        const double theirs100[3] = {100 * theirs.X, 100 * theirs.Y, 100 * theirs.Z};
        bradford.take(maxAbs3(ours, theirs100), i);

        // Per line: source white, destination white, the Bradford and the
        // CAT02 matrices (rows), the von Kries type's matrix.
        write(dump, source.data(), 3);
        write(dump, destination.data(), 3);
        for (int type : {nxoAdaptBradford, nxoAdaptCat02, nxoAdaptVonKries}) {
            double s3[3] = {source[0], source[1], source[2]};
            double d3[3] = {destination[0], destination[1], destination[2]};
            NxoChromaticAdaptation adaptation;
            adaptation.setTransform(type, s3, d3, 1.0);
            double m[9];
            adaptation.matrix(m);
            write(dump, m, 9);
        }
        std::fprintf(dump, "\n");
    }
    std::printf("LittleCMS, %d random whites and colours (largest absolute difference, Y = 100):\n", pairCount);
    bradford.print("pair");
}

void checkTemperatures(std::FILE* dump)
{
    Worst daylight{"daylight white x, y against the CIE formula (cmsWhitePointFromTemp)"};
    Worst onDaylight{"CCT of the CIE daylight white at T, |ours - T| in K"};
    Worst robertsonDaylight{"CCT of our daylight white, |ours - Robertson| in K"};
    Worst robertsonPlanck{"CCT of our black-body white, |ours - Robertson| in K"};
    for (int kelvin = 1000; kelvin <= 25000; kelvin += 50) {
        double planck[3], white[3];
        nxoPlanckWhitePoint(planck, kelvin);
        nxoIlluminantWhiteForCCT(white, kelvin);
        // Per line: T, our black-body white, our white for T (daylight from 4000 K).
        const double t = kelvin;
        write(dump, &t, 1);
        write(dump, planck, 3);
        write(dump, white, 3);
        std::fprintf(dump, "\n");

        NxoColorValues colour{};
        double temperature = 0;
        if (kelvin >= 1667 && kelvin < 4000) {
            const double sum = planck[0] + planck[1] + planck[2];
            const cmsCIExyY xyY = {planck[0] / sum, planck[1] / sum, 1};
            std::copy_n(planck, 3, colour.v);
            if (cmsTempFromWhitePoint(&temperature, &xyY))
                robertsonPlanck.take(std::fabs(nxoCorrelatedColorTemperature(nxoSigXYZ, colour) - temperature), t);
        }
        if (kelvin < 4000)
            continue;
        cmsCIExyY theirs;
        cmsWhitePointFromTemp(&theirs, kelvin);
        const double sum = white[0] + white[1] + white[2];
        daylight.take(std::max(std::fabs(white[0] / sum - theirs.x), std::fabs(white[1] / sum - theirs.y)), t);
        colour.v[0] = 100 * theirs.x / theirs.y;
        colour.v[1] = 100;
        colour.v[2] = 100 * (1 - theirs.x - theirs.y) / theirs.y;
        if (kelvin < 24900)
            onDaylight.take(std::fabs(nxoCorrelatedColorTemperature(nxoSigXYZ, colour) - kelvin), t);
        const cmsCIExyY ours = {white[0] / sum, white[1] / sum, 1};
        std::copy_n(white, 3, colour.v);
        if (cmsTempFromWhitePoint(&temperature, &ours))
            robertsonDaylight.take(std::fabs(nxoCorrelatedColorTemperature(nxoSigXYZ, colour) - temperature), t);
    }
    std::printf("LittleCMS, colour temperature 1000..25000 K in steps of 50 K (largest difference):\n");
    daylight.print("K");
    onDaylight.print("K");
    robertsonDaylight.print("K");
    robertsonPlanck.print("K");
}

void checkDifferences(std::mt19937& random, std::FILE* dump)
{
    Worst cie76{"delta E*ab (cmsDeltaE)"};
    Worst cmc11{"CMC(1:1) (cmsCMCdeltaE)"};
    Worst cmc21{"CMC(2:1) (cmsCMCdeltaE)"};
    std::uniform_real_distribution<double> lightness(1.0, 100.0), opponent(-100.0, 100.0), step(-8.0, 8.0);
    for (int i = 0; i < pairCount; ++i) {
        const double a[3] = {lightness(random), opponent(random), opponent(random)};
        const double b[3] = {std::clamp(a[0] + step(random), 0.0, 100.0), a[1] + step(random), a[2] + step(random)};
        const double ours[4] = {nxoColorDifference(nxoDifferenceCIE76, nxoSigLab, a, b),
                                nxoColorDifference(nxoDifferenceCIE94, nxoSigLab, a, b),
                                nxoColorDifference(nxoDifferenceCMC11, nxoSigLab, a, b),
                                nxoColorDifference(nxoDifferenceCMC21, nxoSigLab, a, b)};
        const cmsCIELab la = {a[0], a[1], a[2]}, lb = {b[0], b[1], b[2]};
        cie76.take(std::fabs(ours[0] - cmsDeltaE(&la, &lb)), i);
        cmc11.take(std::fabs(ours[2] - cmsCMCdeltaE(&la, &lb, 1, 1)), i);
        cmc21.take(std::fabs(ours[3] - cmsCMCdeltaE(&la, &lb, 2, 1)), i);
        // Per line: reference Lab, sample Lab, delta E*ab, CIE94, CMC(1:1), CMC(2:1).
        write(dump, a, 3);
        write(dump, b, 3);
        write(dump, ours, 4);
        std::fprintf(dump, "\n");
    }
    std::printf("LittleCMS, %d random CIELAB pairs (largest absolute difference):\n", pairCount);
    cie76.print("pair");
    cmc11.print("pair");
    cmc21.print("pair");
}

} // namespace

void checkAdaptationTemperatureDifferences(std::mt19937& random, const std::string& folder)
{
    std::FILE* adaptation = std::fopen((folder + "/adaptation.txt").c_str(), "w");
    std::FILE* temperatures = std::fopen((folder + "/temperatures.txt").c_str(), "w");
    std::FILE* differences = std::fopen((folder + "/differences.txt").c_str(), "w");
    if (adaptation && temperatures && differences) {
        checkAdaptation(random, adaptation);
        checkTemperatures(temperatures);
        checkDifferences(random, differences);
    } else {
        std::perror("adaptation dumps");
    }
    for (std::FILE* file : {adaptation, temperatures, differences})
        if (file)
            std::fclose(file);
}
