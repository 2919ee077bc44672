// Cross-check of the colour science against independent implementations.
// In process: LittleCMS (XYZ <-> Lab, LCh, xyY and CIECAM02; Bradford
// adaptation, daylight whites and colour temperature, delta E*ab and CMC).
// Written to the folder given as the argument, for crosscheck.py
// (colorspacious, the CIE tables) and crosscheck.mjs (Color.js): random
// colours with the library's conversions, random spectra with their
// integrations, adaptation matrices, black-body and daylight whites, and
// colour differences.
#include "colour_crosscheck_adaptation.h"

#include "colour/NxoCiecam02.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectral.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int colourCount = 20000;
constexpr int spectrumCount = 10000;
const double W[3] = {96.42, 100, 82.49};
// Color.js's whites (from the chromaticities 0.3457, 0.3585 and 0.3127, 0.3290).
const double jsD50[3] = {100 * 0.3457 / 0.3585, 100, 100 * (1 - 0.3457 - 0.3585) / 0.3585};
const double jsD65[3] = {100 * 0.3127 / 0.3290, 100, 100 * (1 - 0.3127 - 0.3290) / 0.3290};

struct Worst {
    const char* what;
    double value = 0;
    int index = -1;
    void take(double d, int i)
    {
        if (d > value) {
            value = d;
            index = i;
        }
    }
};

double hueDifference(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

void print(const Worst& w)
{
    std::printf("  %-44s %.3g (colour %d)\n", w.what, w.value, w.index);
}

void write(std::FILE* file, const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        std::fprintf(file, "%.17g ", v[i]);
}

// Physical colours: mixtures of the display primaries with gamma 2, so that
// many are dark (the linear part of CIELAB) and many saturated.
std::vector<std::array<double, 3>> randomColours(std::mt19937& random)
{
    const double m[9] = {0.40130692, 0.33720568, 0.2614874, 0.2073, 0.6805, 0.1122, 0.01515519, 0.10160039, 0.88324442};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<double, 3>> colours(colourCount);
    for (auto& xyz : colours) {
        const double rgb[3] = {unit(random), unit(random), unit(random)};
        for (int k = 0; k < 3; ++k)
            xyz[k] =
                W[k] * (m[3 * k] * rgb[0] * rgb[0] + m[3 * k + 1] * rgb[1] * rgb[1] + m[3 * k + 2] * rgb[2] * rgb[2]);
    }
    return colours;
}

void checkLittleCms(const std::vector<std::array<double, 3>>& colours, std::mt19937& random)
{
    const cmsCIEXYZ white = {W[0] / 100, W[1] / 100, W[2] / 100};
    cmsViewingConditions vc;
    vc.whitePoint = {W[0], W[1], W[2]};
    vc.Yb = 20;
    vc.La = 31.83;
    vc.surround = AVG_SURROUND;
    vc.D_value = 1.0;
    cmsHANDLE cam = cmsCIECAM02Init(nullptr, &vc);
    const NxoCiecam02& model = nxoDefaultCiecam02();

    Worst lab{"XYZ -> Lab (L, a, b)"}, labBack{"Lab -> XYZ (X, Y, Z)"}, lch{"Lab -> LCh (C, h)"},
        lchBack{"LCh -> Lab (a, b)"}, yxy{"XYZ -> Yxy (x, y)"}, yxyBack{"Yxy -> XYZ (X, Z)"},
        camOutside{"CIECAM02 J, C, h, responses >= 20"}, camInside{"CIECAM02 J, C, h, some response < 20"},
        camBack{"CIECAM02 inverse X, Y, Z, responses >= 20"};
    int bent = 0;
    std::uniform_real_distribution<double> lightness(0.0, 100.0), opponent(-100.0, 100.0);
    for (int i = 0; i < colourCount; ++i) {
        const double* xyz = colours[i].data();
        double ours[3];
        nxoConvertColorimetric(nxoSigXYZ, xyz, nxoSigLab, ours);
        const cmsCIEXYZ in = {xyz[0] / 100, xyz[1] / 100, xyz[2] / 100};
        cmsCIELab theirs;
        cmsXYZ2Lab(&white, &theirs, &in);
        lab.take(
            std::max({std::fabs(ours[0] - theirs.L), std::fabs(ours[1] - theirs.a), std::fabs(ours[2] - theirs.b)}), i);

        const double labIn[3] = {lightness(random), opponent(random), opponent(random)};
        nxoConvertColorimetric(nxoSigLab, labIn, nxoSigXYZ, ours);
        const cmsCIELab theirLab = {labIn[0], labIn[1], labIn[2]};
        cmsCIEXYZ back;
        cmsLab2XYZ(&white, &back, &theirLab);
        labBack.take(std::max({std::fabs(ours[0] - 100 * back.X), std::fabs(ours[1] - 100 * back.Y),
                               std::fabs(ours[2] - 100 * back.Z)}),
                     i);

        nxoConvertColorimetric(nxoSigLab, labIn, nxoSigLCh, ours);
        cmsCIELCh theirLch;
        cmsLab2LCh(&theirLch, &theirLab);
        lch.take(std::max(std::fabs(ours[1] - theirLch.C), hueDifference(ours[2], theirLch.h)), i);
        double labAgain[3];
        nxoConvertColorimetric(nxoSigLCh, ours, nxoSigLab, labAgain);
        const cmsCIELCh lchIn = {ours[0], ours[1], ours[2]};
        cmsCIELab theirLabAgain;
        cmsLCh2Lab(&theirLabAgain, &lchIn);
        lchBack.take(std::max(std::fabs(labAgain[1] - theirLabAgain.a), std::fabs(labAgain[2] - theirLabAgain.b)), i);

        nxoConvertColorimetric(nxoSigXYZ, xyz, nxoSigYxy, ours);
        cmsCIExyY theirYxy;
        cmsXYZ2xyY(&theirYxy, &in);
        yxy.take(std::max(std::fabs(ours[1] - theirYxy.x), std::fabs(ours[2] - theirYxy.y)), i);
        double xyzAgain[3];
        nxoConvertColorimetric(nxoSigYxy, ours, nxoSigXYZ, xyzAgain);
        const cmsCIExyY yxyIn = {ours[1], ours[2], ours[0] / 100};
        cmsCIEXYZ theirXyzAgain;
        cmsxyY2XYZ(&theirXyzAgain, &yxyIn);
        yxyBack.take(
            std::max(std::fabs(xyzAgain[0] - 100 * theirXyzAgain.X), std::fabs(xyzAgain[2] - 100 * theirXyzAgain.Z)),
            i);

        // CIECAM02: the library bends adapted responses below 20; outside
        // that region both follow CIE 159.
        double jmh[3];
        model.forward(xyz, jmh);
        const cmsCIEXYZ camIn = {xyz[0], xyz[1], xyz[2]};
        cmsJCh jch;
        cmsCIECAM02Forward(cam, &camIn, &jch);
        double cone[3];
        nxoCat02FromXYZ(xyz, cone);
        const bool bend = cone[0] * model.DR < 20 || cone[1] * model.DG < 20 || cone[2] * model.DB < 20;
        const double d = std::max({std::fabs(jmh[0] - jch.J), std::fabs(jmh[1] * model.inverseFL4 - jch.C),
                                   jmh[1] * model.inverseFL4 > 0.05 ? hueDifference(jmh[2], jch.h) : 0.0});
        if (bend) {
            ++bent;
            camInside.take(d, i);
        } else {
            camOutside.take(d, i);
            const cmsJCh jchIn = {jmh[0], jmh[1] * model.inverseFL4, jmh[2]};
            cmsCIEXYZ camBackTheirs;
            cmsCIECAM02Reverse(cam, &jchIn, &camBackTheirs);
            double camBackOurs[3];
            model.inverse(jmh, camBackOurs);
            camBack.take(
                std::max({std::fabs(camBackOurs[0] - camBackTheirs.X), std::fabs(camBackOurs[1] - camBackTheirs.Y),
                          std::fabs(camBackOurs[2] - camBackTheirs.Z)}),
                i);
        }
    }
    cmsCIECAM02Done(cam);
    std::printf("LittleCMS %d, %d colours (largest absolute differences):\n", cmsGetEncodedCMMversion(), colourCount);
    for (const Worst* w : {&lab, &labBack, &lch, &lchBack, &yxy, &yxyBack, &camOutside, &camBack, &camInside})
        print(*w);
    std::printf("  (%d colours have an adapted response below 20)\n", bent);
}

void dumpColours(const std::vector<std::array<double, 3>>& colours, std::mt19937& random, const std::string& folder)
{
    std::FILE* file = std::fopen((folder + "/colours.txt").c_str(), "w");
    if (!file) {
        std::perror("colours.txt");
        return;
    }
    const NxoCiecam02& model = nxoDefaultCiecam02();
    std::uniform_real_distribution<double> lightness(0.5, 100.0), opponent(-100.0, 100.0);
    // Per line: XYZ; hub Lab, LCh, Luv, LChu, Yxy, JMh; CIECAM02 C; Lab against
    // Color.js's D50, Luv against its D65; then random Lab and Luv
    // inputs each with the hub's XYZ; the Lab input's XYZ against Color.js's
    // D50 and the XYZ back from the Luv against its D65.
    for (const auto& c : colours) {
        const double* xyz = c.data();
        write(file, xyz, 3);
        double out[3];
        for (NxoSignature s : {nxoSigLab, nxoSigLCh, nxoSigLuv, nxoSigLChu, nxoSigYxy, nxoSigJMh2}) {
            nxoConvertColorimetric(nxoSigXYZ, xyz, s, out);
            write(file, out, 3);
        }
        nxoConvertColorimetric(nxoSigXYZ, xyz, nxoSigJMh2, out);
        const double chroma = out[1] * model.inverseFL4;
        write(file, &chroma, 1);
        nxoXYZToLab(xyz[0], xyz[1], xyz[2], out, jsD50[0], jsD50[1], jsD50[2]);
        write(file, out, 3);
        nxoXYZToLuv(xyz[0], xyz[1], xyz[2], out, jsD65[0], jsD65[1], jsD65[2]);
        write(file, out, 3);

        const double labIn[3] = {lightness(random), opponent(random), opponent(random)};
        write(file, labIn, 3);
        nxoConvertColorimetric(nxoSigLab, labIn, nxoSigXYZ, out);
        write(file, out, 3);
        // Luv of a real colour keeps the inverse away from v' <= 0.
        double luvIn[3];
        nxoConvertColorimetric(nxoSigXYZ, xyz, nxoSigLuv, luvIn);
        luvIn[1] += opponent(random) * 0.05;
        luvIn[2] += opponent(random) * 0.05;
        write(file, luvIn, 3);
        nxoConvertColorimetric(nxoSigLuv, luvIn, nxoSigXYZ, out);
        write(file, out, 3);
        // The building blocks' inverses against Color.js's whites.
        nxoLabToXYZ(labIn[0], labIn[1], labIn[2], out, jsD50[0], jsD50[1], jsD50[2]);
        write(file, out, 3);
        double luvJs[3];
        nxoXYZToLuv(xyz[0], xyz[1], xyz[2], luvJs, jsD65[0], jsD65[1], jsD65[2]);
        nxoLuvToXYZ(luvJs[0], luvJs[1], luvJs[2], out, jsD65[0], jsD65[1], jsD65[2]);
        write(file, out, 3);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

void dumpSpectra(std::mt19937& random, const std::string& folder)
{
    std::FILE* tables = std::fopen((folder + "/tables.txt").c_str(), "w");
    std::FILE* file = std::fopen((folder + "/spectra.txt").c_str(), "w");
    if (!tables || !file) {
        std::perror("spectra");
        if (tables)
            std::fclose(tables);
        if (file)
            std::fclose(file);
        return;
    }
    for (const double* table : {nxoD50Spectrum, nxoDefaultWeightsX, nxoDefaultWeightsY, nxoDefaultWeightsZ}) {
        write(tables, table, nxoSpectrumBands);
        std::fprintf(tables, "\n");
    }
    std::fclose(tables);

    // Smooth reflectances: a base plus three bumps, within 0..1.
    std::uniform_real_distribution<double> unit(0.0, 1.0), centre(380.0, 730.0), width(15.0, 120.0);
    for (int s = 0; s < spectrumCount; ++s) {
        double base = 0.05 + 0.3 * unit(random);
        double bumps[3][3];
        for (auto& b : bumps) {
            b[0] = centre(random);
            b[1] = width(random);
            b[2] = unit(random) * (1 - base) / 1.5;
        }
        double r[nxoSpectrumBands];
        for (int i = 0; i < nxoSpectrumBands; ++i) {
            const double nm = nxoSpectrumFirstNm + nxoSpectrumStepNm * i;
            double v = base;
            for (const auto& b : bumps)
                v += b[2] * std::exp(-0.5 * (nm - b[0]) * (nm - b[0]) / (b[1] * b[1]));
            r[i] = std::min(v, 1.0);
        }
        write(file, r, nxoSpectrumBands);
        double xyz[3];
        nxoSpectrumToXYZ(r, nullptr, nullptr, xyz, nullptr);
        write(file, xyz, 3);
        double white[3];
        nxoSpectrumToXYZ(r, nxoEqualEnergySpectrum, nullptr, xyz, white);
        write(file, xyz, 3);
        write(file, white, 3);
        nxoSpectrumToColorAdapted(r, nxoEqualEnergySpectrum, &nxoDefaultWeightSet, nxoSigXYZ, xyz);
        write(file, xyz, 3);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder for the dumps>\n", argv[0]);
        return 2;
    }
    std::mt19937 random(20261210);
    const auto colours = randomColours(random);
    checkLittleCms(colours, random);
    dumpColours(colours, random, argv[1]);
    dumpSpectra(random, argv[1]);
    checkAdaptationTemperatureDifferences(random, argv[1]);
    std::printf("dumps written to %s\n", argv[1]);
    return 0;
}
