// Colours as objects: a colour-space signature, a fixed array of channel
// values and an optional converter that turns colours of other signatures
// into this one. Plain value objects with virtual operations; nothing
// allocates except clone. The converter is never owned by the colour.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

#include <cstdint>

class NxoChromaticAdaptation;

namespace nxo {

class ColorSpaceConverter;

class nxoColorBase {
public:
    virtual double* data() = 0;
    virtual const double* data() const = 0;
    virtual NxoSignature signature() const = 0;
    virtual ~nxoColorBase() = default;
    // Copies nxoChannelCount(signature) doubles into the channels.
    virtual void setValues(const double* values) = 0;
    // Sets the channels from source converted into this signature (see the
    // .cpp for who converts); the converter's code.
    virtual NxoErr convertFrom(const nxoColorBase& source);
    virtual std::int16_t channelCount() const = 0;
    // The channel at index; no bounds check.
    virtual double* value(std::int16_t index) = 0;
    virtual const double* value(std::int16_t index) const = 0;
    // False for different signatures, else lexicographic on the channels.
    virtual bool operator<(const nxoColorBase& other) const;
    virtual bool isSpectral() const;
    virtual void setConverter(ColorSpaceConverter* converter);
    // The stored converter, or the library's default converter.
    virtual ColorSpaceConverter* converter() const;
    // A heap copy of the same class, or null when memory is short.
    virtual nxoColorBase* clone() const = 0;
    // How many doubles the channel array holds.
    virtual int capacity() const = 0;

    double* values() { return data(); }
    const double* constValues() const { return data(); }

    // Converts the channels into signature and takes it. 20003 when the
    // array cannot hold that many channels (nothing changes); otherwise the
    // converter's code (the colour changes only on success).
    NxoErr convertToSignature(NxoSignature signature);

protected:
    // Adapting a spectrum into a colour relabels it as XYZ.
    friend class ::NxoChromaticAdaptation;

    nxoColorBase() = default;
    nxoColorBase(const nxoColorBase&) = default;
    nxoColorBase& operator=(const nxoColorBase&) = default;

    NxoSignature mSignature = 0;
    ColorSpaceConverter* mConverter = nullptr;
};

// Signature value and number of doubles; only the three instances below
// exist.
template <NxoSignature InitialSignature, int Count>
class nxoColorTemplate : public nxoColorBase {
public:
    double* data() override { return mChannels; }
    const double* data() const override { return mChannels; }
    NxoSignature signature() const override { return mSignature; }
    void setValues(const double* values) override
    {
        const int n = channelCount();
        for (int i = 0; i < n && i < Count; ++i)
            mChannels[i] = values[i];
    }
    std::int16_t channelCount() const override { return nxoChannelCount(mSignature); }
    double* value(std::int16_t index) override { return &mChannels[index]; }
    const double* value(std::int16_t index) const override { return &mChannels[index]; }
    int capacity() const override { return Count; }

protected:
    nxoColorTemplate() { mSignature = InitialSignature; }

    double mChannels[Count] = {};
};

// A colour of any signature with up to 36 channels.
class FixedColor : public nxoColorTemplate<0, 36> {
public:
    explicit FixedColor(NxoSignature signature) { mSignature = signature; }
    nxoColorBase* clone() const override;
};

// A colour that starts as 'Lab ' and may change its signature.
class nxoColor : public nxoColorTemplate<0, 36> {
public:
    nxoColor() { mSignature = nxoSigLab; }
    virtual void setSignature(NxoSignature signature) { mSignature = signature; }
    // Channels 0..2 and the signature 'XYZ '.
    virtual void setXYZ(double X, double Y, double Z);
    nxoColorBase* clone() const override;
};

class SpectralColor : public nxoColorTemplate<nxoSigSpectrum, 36> {
public:
    SpectralColor() = default;
    virtual bool isSpectralType() const { return true; }
    nxoColorBase* clone() const override;
};

// XYZ with room for ten channels; the first three start at 0.
class XYZColor : public nxoColorTemplate<nxoSigXYZ, 10> {
public:
    XYZColor() = default;
    virtual void setXYZ(double X, double Y, double Z);
    nxoColorBase* clone() const override;
};

} // namespace nxo
