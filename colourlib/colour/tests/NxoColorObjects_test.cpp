// Colour objects: signatures, channel counts, ordering, copies, and
// conversion between objects through converters.
#include "colour/NxoColorObjects.h"
#include "colour/NxoColorSpaceConverter.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace nxo;

// Counts its conversions and hands everything to the default converter.
class CountingConverter : public ColorSpaceConverter {
public:
    // XYZ is always the meeting point, so two counting converters are chained through XYZ.
    NxoSignature intermediateSignature(NxoSignature) const override { return nxoSigXYZ; }
    // Counts each call and leaves the conversion itself to the default converter.
    NxoErr convert(nxoColorBase& destination, const nxoColorBase& source) override
    {
        ++calls;
        return nxoDefaultColorConverter()->convert(destination, source);
    }
    int calls = 0;
};

TEST(NxoColorObjects, SignaturesAndChannels)
{
    nxoColor lab;
    EXPECT_EQ(lab.signature(), nxoSigLab);
    EXPECT_EQ(lab.channelCount(), 3);
    SpectralColor spectrum;
    EXPECT_TRUE(spectrum.isSpectral());
    EXPECT_TRUE(spectrum.isSpectralType());
    // A spectral colour has 36 channels.
    EXPECT_EQ(spectrum.channelCount(), 36);
    EXPECT_FALSE(lab.isSpectral());

    XYZColor xyz;
    EXPECT_EQ(xyz.signature(), nxoSigXYZ);
    EXPECT_EQ(xyz.channelCount(), 3);
    // XYZColor stores ten doubles, all zero at first, and setXYZ writes only the first three.
    EXPECT_EQ(*xyz.value(0), 0.0);
    *xyz.value(5) = 7.0;
    xyz.setXYZ(1, 2, 3);
    EXPECT_EQ(*xyz.value(2), 3.0);
    EXPECT_EQ(*xyz.value(5), 7.0); // channels 3..9 are not touched
    EXPECT_EQ(xyz.signature(), nxoSigXYZ);

    FixedColor cmyk(nxoSigCMYK);
    EXPECT_EQ(cmyk.channelCount(), 4);
    const double values[5] = {10, 20, 30, 40, 50};
    *cmyk.value(4) = -1;
    cmyk.setValues(values);
    EXPECT_EQ(cmyk.constValues()[3], 40.0);
    // setValues copies channelCount() doubles, so entry 4 keeps the -1 written before.
    EXPECT_EQ(cmyk.constValues()[4], -1.0); // four doubles only

    lab.setXYZ(96.42, 100, 82.49);
    // setXYZ also switches the signature to XYZ. setSignature keeps the values, so Y 100 remains
    // in channel 1 under LCh.
    EXPECT_EQ(lab.signature(), nxoSigXYZ);
    lab.setSignature(nxoSigLCh);
    EXPECT_EQ(lab.signature(), nxoSigLCh);
    EXPECT_EQ(lab.values()[1], 100.0);
}

TEST(NxoColorObjects, Ordering)
{
    nxoColor a, b, xyz;
    const double v1[3] = {50, 1, 2}, v2[3] = {50, 1, 3};
    a.setValues(v1);
    b.setValues(v2);
    // Colours of the same signature compare value by value: the first two values are equal, and 2
    // < 3 decides on the third.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
    xyz.setValues(v1);
    xyz.setSignature(nxoSigXYZ);
    // Colours of different signatures are ordered neither way.
    EXPECT_FALSE(xyz < b);
    EXPECT_FALSE(b < xyz);
}

TEST(NxoColorObjects, CopiesKeepEverything)
{
    CountingConverter converter;
    XYZColor xyz;
    xyz.setXYZ(1, 2, 3);
    *xyz.value(9) = 9;
    xyz.setConverter(&converter);
    // clone keeps the dynamic type, the signature, the converter and all ten values, including
    // index 9.
    std::unique_ptr<nxoColorBase> copy(xyz.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->signature(), nxoSigXYZ);
    EXPECT_EQ(copy->converter(), &converter);
    EXPECT_EQ(*copy->value(9), 9.0);
    EXPECT_NE(dynamic_cast<XYZColor*>(copy.get()), nullptr);

    XYZColor assigned;
    assigned = xyz;
    EXPECT_EQ(*assigned.value(1), 2.0);
    EXPECT_EQ(assigned.converter(), &converter);

    FixedColor rgb(nxoSigRGB);
    std::unique_ptr<nxoColorBase> rgbCopy(rgb.clone());
    EXPECT_EQ(rgbCopy->signature(), nxoSigRGB);
    // A colour with no converter set reports the default converter.
    EXPECT_EQ(rgb.converter(), nxoDefaultColorConverter());
}

TEST(NxoColorObjects, ConvertFrom)
{
    // Two colours without converters: the default converter, once.
    nxoColor lab;
    XYZColor xyz;
    xyz.setXYZ(96.42, 100, 82.49);
    ASSERT_EQ(lab.convertFrom(xyz), 0);
    EXPECT_NEAR(lab.data()[0], 100, 1e-9);
    EXPECT_NEAR(lab.data()[1], 0, 1e-9);

    // The source's own converter is adopted by a colour using the default.
    CountingConverter converter;
    xyz.setConverter(&converter);
    ASSERT_EQ(lab.convertFrom(xyz), 0);
    // The single call goes through the source's converter, and lab then adopts that converter.
    EXPECT_EQ(converter.calls, 1);
    EXPECT_EQ(lab.converter(), &converter);

    // Two different converters meet in XYZ: each runs once.
    CountingConverter other;
    FixedColor luv(nxoSigLuv);
    luv.setConverter(&other);
    nxoColor source;
    const double lab50[3] = {50, 10, -20};
    source.setValues(lab50);
    source.setConverter(&converter);
    ASSERT_EQ(luv.convertFrom(source), 0);
    // Each converter handles one leg of the trip through XYZ and is counted once. The result must
    // match a direct colorimetric Lab-to-Luv conversion.
    EXPECT_EQ(converter.calls, 2);
    EXPECT_EQ(other.calls, 1);
    double expected[3];
    nxoConvertColorimetric(nxoSigLab, lab50, nxoSigLuv, expected);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(luv.data()[i], expected[i], 1e-9);

    // convertToSignature: a colour takes a new signature and its values.
    nxoColor colour;
    colour.setValues(lab50);
    ASSERT_EQ(colour.convertToSignature(nxoSigLCh), 0);
    EXPECT_EQ(colour.signature(), nxoSigLCh);
    // C is the hypotenuse of a and b: hypot(10, 20) is about 22.36.
    EXPECT_NEAR(colour.data()[1], std::hypot(10.0, 20.0), 1e-9);
    // Ten doubles cannot hold a spectrum.
    XYZColor small;
    // A 36-band spectrum does not fit in the ten doubles of XYZColor, so the conversion fails and
    // the signature stays XYZ.
    EXPECT_EQ(small.convertToSignature(nxoSigSpectrum), nxoErrBadArgument);
    EXPECT_EQ(small.signature(), nxoSigXYZ);
}

TEST(NxoColorObjects, SpectraThroughTheDefaultConverter)
{
    // A synthetic reference spectrum comes back unchanged (zero correction):
    // the ramp of entry 555 (i = j = k = 5).
    SpectralColor spectrum;
    for (int band = 0; band < nxoSpectrumBands; ++band)
        spectrum.data()[band] = 5.0 / 9.0;
    XYZColor xyz;
    ASSERT_EQ(xyz.convertFrom(spectrum), 0);
    SpectralColor back;
    ASSERT_EQ(back.convertFrom(xyz), 0);
    // The trip to XYZ and back must reproduce every band to 1e-9.
    for (int band = 0; band < nxoSpectrumBands; ++band)
        EXPECT_NEAR(back.data()[band], 5.0 / 9.0, 1e-9) << band;

    // Black gives the all-zero spectrum; everything stays within 0..1.
    xyz.setXYZ(0, 0, 0);
    ASSERT_EQ(back.convertFrom(xyz), 0);
    for (int band = 0; band < nxoSpectrumBands; ++band)
        EXPECT_EQ(back.data()[band], 0.0);
    xyz.setXYZ(70, 20, 5);
    ASSERT_EQ(back.convertFrom(xyz), 0);
    for (int band = 0; band < nxoSpectrumBands; ++band) {
        EXPECT_GE(back.data()[band], 0.0);
        EXPECT_LE(back.data()[band], 1.0);
    }
}

} // namespace
