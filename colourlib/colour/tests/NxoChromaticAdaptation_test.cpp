// Chromatic adaptation: the matrices of every type (against Eigen), the
// dirty state, standard-illuminant and type recognition, spectra and the
// conversion between whites.
#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoIlluminantSpectra.h"
#include "colour/NxoStandardIlluminants.h"
#include "colour/NxoWhitePoints.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using Mat = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;

Mat toEigen(const double* m)
{
    return Mat(m);
}

// The von Kries transform written out with Eigen: Minv diag(Md / Ms) M,
// with the degree mixing each gain with 1.
Mat oracle(int type, const double* source, const double* destination, double degree)
{
    const Mat m = toEigen(nxoAdaptationConeMatrix(type));
    const Eigen::Vector3d s = m * (Eigen::Vector3d(source) * 100.0 / source[1]);
    const Eigen::Vector3d d = m * (Eigen::Vector3d(destination) * 100.0 / destination[1]);
    const Eigen::Vector3d gain = (degree * d.array() / s.array() + (1 - degree)).matrix();
    return m.inverse() * gain.asDiagonal() * m;
}

Mat matrixOf(int type, const double* source, const double* destination, double degree = 1.0)
{
    double s[3] = {source[0], source[1], source[2]};
    double d[3] = {destination[0], destination[1], destination[2]};
    NxoChromaticAdaptation adaptation;
    EXPECT_EQ(adaptation.setTransform(type, s, d, degree), 0);
    double m[9];
    adaptation.matrix(m);
    return toEigen(m);
}

TEST(NxoChromaticAdaptation, FreshAdaptationIsTheIdentity)
{
    NxoChromaticAdaptation adaptation;
    double xyz[3] = {41.2, 21.3, 1.9};
    EXPECT_EQ(adaptation.adaptXYZ(xyz), 0);
    EXPECT_NEAR(xyz[0], 41.2, 1e-12);
    EXPECT_NEAR(xyz[1], 21.3, 1e-12);
    EXPECT_NEAR(xyz[2], 1.9, 1e-12);
    EXPECT_TRUE(adaptation.hasSourceSpectrum());
    EXPECT_EQ(adaptation.sourceWhite()[2], 82.49);
}

TEST(NxoChromaticAdaptation, MatricesOfEveryType)
{
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7}) {
        for (double degree : {1.0, 0.5, 0.0}) {
            const Mat ours = matrixOf(type, nxoWhiteD65, nxoWhiteD50, degree);
            EXPECT_LT((ours - oracle(type, nxoWhiteD65, nxoWhiteD50, degree)).cwiseAbs().maxCoeff(), 1e-12)
                << type << " " << degree;
            if (degree == 0.0) {
                EXPECT_LT((ours - Mat::Identity()).cwiseAbs().maxCoeff(), 1e-12) << type;
            }
        }
    }
    // The published Bradford D65 to D50 matrix (its D50 has Z = 82.521,
    // hence the tolerance).
    const double published[9] = {1.0478112,  0.0228866,  -0.0501270, 0.0295424, 0.9904844,
                                 -0.0170491, -0.0092345, 0.0150436,  0.7521316};
    EXPECT_LT((matrixOf(3, nxoWhiteD65, nxoWhiteD50) - toEigen(published)).cwiseAbs().maxCoeff(), 5e-4);
    // XYZ scaling is the diagonal of the white ratios.
    const Mat scaling = matrixOf(6, nxoWhiteD65, nxoWhiteD50);
    EXPECT_NEAR(scaling(0, 0), 96.42 / 95.04, 1e-14);
    EXPECT_NEAR(scaling(1, 1), 1.0, 1e-14);
    EXPECT_NEAR(scaling(2, 2), 82.49 / 108.89, 1e-14);
    EXPECT_EQ(scaling(0, 1), 0.0);
    // The exact inverse is used: every type maps the source white onto the destination.
    for (int type = 0; type <= 6; ++type) {
        const Eigen::Vector3d mapped = matrixOf(type, nxoWhiteA, nxoWhiteD50) * Eigen::Vector3d(nxoWhiteA);
        EXPECT_LT((mapped - Eigen::Vector3d(nxoWhiteD50)).cwiseAbs().maxCoeff(), 1e-11) << type;
    }
}

TEST(NxoChromaticAdaptation, WhitesAreNormalisedInPlace)
{
    NxoChromaticAdaptation adaptation;
    double big[3] = {9642, 10000, 8249};
    double d50[3] = {96.42, 100, 82.49};
    ASSERT_EQ(adaptation.setTransform(3, big, d50, 1.0), 0);
    EXPECT_NEAR(big[0], 96.42, 1e-12);
    double m[9];
    adaptation.matrix(m);
    EXPECT_LT((toEigen(m) - Mat::Identity()).cwiseAbs().maxCoeff(), 1e-12);

    double bright[3] = {600, 100, 10};
    double d50Again[3] = {96.42, 100, 82.49};
    EXPECT_EQ(adaptation.setTransform(0, bright, d50Again, 1.0), nxoErrAdaptation);
    EXPECT_NEAR(bright[0], 500, 1e-12);
    EXPECT_NEAR(bright[1], 83.3333333, 1e-6);
    EXPECT_NEAR(bright[2], 8.3333333, 1e-6);
    EXPECT_FALSE(adaptation.isDirty()); // the matrix was still made
}

TEST(NxoChromaticAdaptation, DegenerateWhitesChangeNothing)
{
    NxoChromaticAdaptation adaptation;
    double before[9];
    double s[3] = {95.04, 100, 108.89};
    double d[3] = {96.42, 100, 82.49};
    ASSERT_EQ(adaptation.setTransform(3, s, d, 1.0), 0);
    adaptation.matrix(before);
    struct Case {
        double source[3];
        double destination[3];
        int type;
        double degree;
    };
    const Case cases[] = {
        {{95, 0, 100}, {96.42, 100, 82.49}, 3, 1.0},      // Y = 0
        {{95, 100, 100}, {96.42, 0, 82.49}, 3, 1.0},      // Y = 0 at the destination
        {{NAN, 100, 100}, {96.42, 100, 82.49}, 3, 1.0},   // NaN
        {{95, 100, 100}, {96.42, 100, INFINITY}, 3, 1.0}, // infinite
        {{95, 100, 100}, {96.42, 100, 82.49}, 3, NAN},    // NaN degree
        {{0, 100, 50}, {96.42, 100, 82.49}, 6, 1.0},      // zero cone response
        {{1e-320, 100, 50}, {96.42, 100, 82.49}, 6, 1.0}, // a gain that overflows
    };
    for (const Case& c : cases) {
        double source[3] = {c.source[0], c.source[1], c.source[2]};
        double destination[3] = {c.destination[0], c.destination[1], c.destination[2]};
        EXPECT_EQ(adaptation.setTransform(c.type, source, destination, c.degree), nxoErrAdaptation);
        double after[9];
        adaptation.matrix(after);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(after[i], before[i]);
    }
}

TEST(NxoChromaticAdaptation, DirtyState)
{
    NxoChromaticAdaptation adaptation;
    adaptation.setType(3);
    EXPECT_TRUE(adaptation.isDirty());
    adaptation.setSourceWhite(nxoWhiteD65, false);
    adaptation.setDegree(0.5);
    double xyz[3] = {50, 50, 50};
    double out[3];
    EXPECT_EQ(adaptation.apply(xyz, out), nxoErrAdaptationStale);
    EXPECT_EQ(out[0], 50); // the stale identity, applied all the same

    // matrix() recomputes with degree 1 and leaves the adaptation clean.
    double m[9];
    EXPECT_EQ(adaptation.matrix(m), 0);
    EXPECT_FALSE(adaptation.isDirty());
    EXPECT_LT((toEigen(m) - oracle(3, nxoWhiteD65, nxoWhiteD50, 1.0)).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_EQ(adaptation.degree(), 0.5);

    adaptation.setDegree(1.7);
    EXPECT_EQ(adaptation.degree(), 1.0);
    adaptation.setDegree(NAN);
    EXPECT_EQ(adaptation.degree(), 1.0);
    adaptation.setDegree(-3);
    EXPECT_EQ(adaptation.degree(), 0.0);
    EXPECT_EQ(adaptation.adaptXYZ(xyz), 0); // degree 0: unchanged
    EXPECT_NEAR(xyz[0], 50, 1e-12);

    // An unchanged type or degree leaves it clean; setFixedMatrix is clean.
    adaptation.setType(3);
    adaptation.setDegree(0.0);
    EXPECT_FALSE(adaptation.isDirty());
    const double fixed[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(adaptation.setFixedMatrix(fixed), 0);
    EXPECT_FALSE(adaptation.isDirty());
    EXPECT_FALSE(adaptation.hasSourceSpectrum());
    EXPECT_EQ(adaptation.apply(xyz, out), 0);
    EXPECT_NEAR(out[0], 100, 1e-12);
}

TEST(NxoChromaticAdaptation, StandardIlluminants)
{
    struct Case {
        double white[3];
        int expected;
    };
    const Case cases[] =
        {
            {{95.04, 100, 108.89}, 1},   {{95.05, 100, 108.89}, 1}, // squared distance 0.0001
            {{96.42, 100, 82.49}, 0},    {{109.85, 100, 35.58}, 2}, {{100, 100, 100}, 3},
            {{98.07, 100, 118.23}, 4},   {{99.03, 100, 66.88}, 5},  {{100.79, 100, 63.85}, 6},
            {{95.1, 100, 108.89}, 6500}, // squared distance 0.0036: a temperature
        };
    for (const Case& c : cases)
        EXPECT_EQ(nxoNearestStandardIlluminant(c.white), c.expected) << c.white[0];
    // The whites of the spectra are those white points.
    for (int i = 0; i < nxoStandardIlluminantCount; ++i) {
        double X, Y, Z;
        ASSERT_EQ(nxoIlluminantWhitePoint(nxoStandardIlluminantSpectra[i], nullptr, &X, &Y, &Z), 0);
        EXPECT_NEAR(X, nxoReferenceWhites[i][0], 0.6) << i;
        EXPECT_NEAR(Z, nxoReferenceWhites[i][2], 0.6) << i;
    }
}

TEST(NxoChromaticAdaptation, TypeOfMatrix)
{
    for (int type = 2; type <= 5; ++type) {
        const Mat m = matrixOf(type, nxoWhiteC, nxoWhiteD65);
        EXPECT_EQ(nxoAdaptationTypeOfMatrix(m.data()), type) << type;
    }
    EXPECT_EQ(nxoAdaptationTypeOfMatrix(matrixOf(3, nxoWhiteD65, nxoWhiteD50).data()), 3);
    EXPECT_EQ(nxoAdaptationTypeOfMatrix(matrixOf(0, nxoWhiteD65, nxoWhiteD50).data()), 1);
    const double diagonal[9] = {1.02, 0, 0, 0, 1, 0, 0, 0, 0.75};
    EXPECT_EQ(nxoAdaptationTypeOfMatrix(diagonal), 6);
    double identity[9];
    nxoIdentityMatrix3(identity);
    EXPECT_EQ(nxoAdaptationTypeOfMatrix(identity), 1);
    const double other[9] = {1, 0.3, 0, 0.2, 1, 0.1, 0, 0.4, 1};
    EXPECT_EQ(nxoAdaptationTypeOfMatrix(other), 0);
    const double broken[9] = {NAN, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(nxoAdaptationTypeOfMatrix(broken), 0);
}

TEST(NxoChromaticAdaptation, Spectra)
{
    // The perfect white under D65 adapts to the destination white.
    NxoChromaticAdaptation adaptation;
    ASSERT_EQ(adaptation.setSourceSpectrum(nxoStandardIlluminantSpectra[1]), 0);
    double xyz[3];
    ASSERT_EQ(adaptation.adaptSpectrum(nxoUnitSpectrum, xyz), 0);
    EXPECT_NEAR(xyz[0], 96.42, 1e-9);
    EXPECT_NEAR(xyz[1], 100, 1e-9);
    EXPECT_NEAR(xyz[2], 82.49, 1e-9);

    // Without a source spectrum the light is D50 and the code says so.
    adaptation.setSourceWhite(nxoWhiteD65, false);
    EXPECT_EQ(adaptation.adaptSpectrum(nxoUnitSpectrum, xyz), nxoErrBadArgument);
    EXPECT_TRUE(std::isfinite(xyz[0]));
    // Looked up, the white brings its spectrum back.
    adaptation.setSourceWhite(nxoWhiteD65, true);
    EXPECT_TRUE(adaptation.hasSourceSpectrum());
    EXPECT_EQ(adaptation.adaptSpectrum(nxoUnitSpectrum, xyz), 0);

    double dark[nxoSpectrumBands] = {};
    EXPECT_EQ(adaptation.setSourceSpectrum(dark), nxoErrColorArgument);
    EXPECT_EQ(adaptation.setSourceSpectrum(nullptr), nxoErrColorArgument);
    EXPECT_NEAR(adaptation.sourceWhite()[2], 108.89, 1e-12); // unchanged

    double luminance = 0;
    EXPECT_EQ(nxoSpectrumLuminance500(nxoUnitSpectrum, &luminance), 0);
    EXPECT_NEAR(luminance, 500, 1e-9);
    EXPECT_EQ(nxoSpectrumLuminance500(nullptr, &luminance), nxoErrColorArgument);
    EXPECT_EQ(luminance, 500);
}

TEST(NxoChromaticAdaptation, SpectrumToPCS)
{
    double grey[nxoSpectrumBands];
    for (double& v : grey)
        v = 0.5;
    double xyz[3];
    int illuminant = -1;
    ASSERT_EQ(nxoSpectrumToPCS(grey, nullptr, nullptr, xyz, &illuminant), 0);
    EXPECT_EQ(illuminant, 0);
    EXPECT_NEAR(xyz[1], 50, 1e-9);

    // A Bradford matrix from D65: D65 is recognised, the grey lands on D50's grey.
    const Mat bradford = matrixOf(3, nxoWhiteD65, nxoWhiteD50);
    ASSERT_EQ(nxoSpectrumToPCS(grey, bradford.data(), nullptr, xyz, &illuminant), 0);
    EXPECT_EQ(illuminant, 1);
    EXPECT_NEAR(xyz[0], 0.5 * 96.42, 0.6);
    EXPECT_NEAR(xyz[1], 50, 0.05);

    // A light given by its spectrum only.
    ASSERT_EQ(nxoSpectrumToPCS(grey, nullptr, nxoStandardIlluminantSpectra[2], xyz, &illuminant), 0);
    EXPECT_EQ(illuminant, 2);
    EXPECT_NEAR(xyz[2], 0.5 * 82.49, 1e-9);
    EXPECT_EQ(nxoIlluminantOfAdaptation(nullptr, nxoStandardIlluminantSpectra[2], &illuminant), 0);
    EXPECT_EQ(illuminant, 2);

    // A matrix from a 3000 K black body: recognised as a temperature, the
    // grey ends near D50's grey.
    double body[3];
    ASSERT_EQ(nxoPlanckWhitePoint(body, 3000), 0);
    const Mat fromBody = matrixOf(4, body, nxoWhiteD50);
    ASSERT_EQ(nxoSpectrumToPCS(grey, fromBody.data(), nullptr, xyz, &illuminant), 0);
    EXPECT_EQ(illuminant, 3000);
    EXPECT_NEAR(xyz[0], 0.5 * 96.42, 0.05);
    EXPECT_NEAR(xyz[2], 0.5 * 82.49, 0.05);

    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    EXPECT_NE(nxoSpectrumToPCS(grey, singular, nullptr, xyz, &illuminant), 0);
    EXPECT_EQ(nxoSpectrumToPCS(nullptr, nullptr, nullptr, xyz, nullptr), nxoErrColorArgument);
}

TEST(NxoChromaticAdaptation, BetweenWhites)
{
    // The D65 white in XYZ becomes the connection white in CIELAB; the
    // caller's input and whites stay as they were.
    const double input[3] = {95.04, 100, 108.89};
    double in[3] = {input[0], input[1], input[2]};
    double source[3] = {9504, 10000, 10889};
    double lab[3];
    ASSERT_EQ(nxoAdaptBetweenWhites(nxoSigXYZ, nxoSigLab, source, nxoWhiteD50, in, lab, 3), 0);
    EXPECT_NEAR(lab[0], 100, 1e-9);
    EXPECT_NEAR(lab[1], 0, 1e-9);
    EXPECT_NEAR(lab[2], 0, 1e-9);
    EXPECT_EQ(in[0], input[0]);
    EXPECT_EQ(source[0], 9504);

    // CIELAB is relative to the white: a D65-relative neutral stays neutral.
    const double grey[3] = {50, 0, 0};
    ASSERT_EQ(nxoAdaptBetweenWhites(nxoSigLab, nxoSigLab, nxoWhiteD65, nxoWhiteA, grey, lab, 0), 0);
    EXPECT_NEAR(lab[0], 50, 1e-9);
    EXPECT_NEAR(lab[1], 0, 1e-9);
    EXPECT_NEAR(lab[2], 0, 1e-9);

    const double zeroY[3] = {95, 0, 100};
    EXPECT_EQ(nxoAdaptBetweenWhites(nxoSigXYZ, nxoSigLab, zeroY, nxoWhiteD50, input, lab, 3), nxoErrAdaptation);

    EXPECT_EQ(nxoSignatureWhiteClass(nxoSigLChu), 1);
    EXPECT_EQ(nxoSignatureWhiteClass(nxoSigNxox), 0);
    EXPECT_EQ(nxoSignatureWhiteClass(nxoSigRGB), 2);
}

TEST(NxoChromaticAdaptation, ColourObjects)
{
    NxoChromaticAdaptation adaptation;
    adaptation.setType(3);
    adaptation.setSourceWhite(nxoWhiteD65, false);
    nxo::nxoColor colour;
    const double lab[3] = {60, 20, -30};
    colour.setValues(lab);
    ASSERT_EQ(adaptation.adaptColor(colour), 0);
    EXPECT_EQ(colour.signature(), nxoSigLab);
    // The same through XYZ by hand.
    double xyz[3];
    nxoConvertColorimetric(nxoSigLab, lab, nxoSigXYZ, xyz);
    const Eigen::Vector3d adapted = oracle(3, nxoWhiteD65, nxoWhiteD50, 1.0) * Eigen::Vector3d(xyz);
    double expected[3];
    nxoConvertColorimetric(nxoSigXYZ, adapted.data(), nxoSigLab, expected);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(colour.data()[i], expected[i], 1e-9);

    // A spectrum into a CIELAB colour: the perfect white under D65 adapted
    // to D50 is CIELAB white.
    ASSERT_EQ(adaptation.setSourceSpectrum(nxoStandardIlluminantSpectra[1]), 0);
    ASSERT_EQ(adaptation.adaptSpectrumToColor(nxoUnitSpectrum, colour), 0);
    EXPECT_EQ(colour.signature(), nxoSigLab);
    EXPECT_NEAR(colour.data()[0], 100, 1e-9);
    EXPECT_NEAR(colour.data()[1], 0, 1e-9);
}

} // namespace
