#include "colour/NxoColorObjects.h"

#include "colour/NxoColorSpaceConverter.h"

#include <new>

namespace nxo {

// With C the source's converter and D this colour's: one converter does the
// whole work when they are the same, or when D is the default (this colour
// then keeps C from now on); otherwise C takes the source to D's
// intermediate signature and D takes it from there.
NxoErr nxoColorBase::convertFrom(const nxoColorBase& source)
{
    ColorSpaceConverter* c = source.converter();
    ColorSpaceConverter* d = converter();
    if (c == d)
        return d->convert(*this, source);
    if (d == nxoDefaultColorConverter()) {
        setConverter(c);
        return c->convert(*this, source);
    }
    FixedColor intermediate(d->intermediateSignature(source.signature()));
    const NxoErr err = c->convert(intermediate, source);
    return err ? err : d->convert(*this, intermediate);
}

bool nxoColorBase::operator<(const nxoColorBase& other) const
{
    if (signature() != other.signature())
        return false;
    const int n = channelCount();
    for (int i = 0; i < n; ++i) {
        const double a = *value(std::int16_t(i));
        const double b = *other.value(std::int16_t(i));
        if (a < b)
            return true;
        if (a > b)
            return false;
    }
    return false;
}

bool nxoColorBase::isSpectral() const
{
    return signature() == nxoSigSpectrum;
}

void nxoColorBase::setConverter(ColorSpaceConverter* converter)
{
    mConverter = converter;
}

ColorSpaceConverter* nxoColorBase::converter() const
{
    return mConverter ? mConverter : nxoDefaultColorConverter();
}

NxoErr nxoColorBase::convertToSignature(NxoSignature signature)
{
    if (nxoChannelCount(signature) > capacity())
        return nxoErrBadArgument;
    FixedColor converted(signature);
    converted.setConverter(mConverter);
    const NxoErr err = converted.convertFrom(*this);
    if (err)
        return err;
    mSignature = signature;
    setValues(converted.data());
    return nxoNoErr;
}

nxoColorBase* FixedColor::clone() const
{
    return new (std::nothrow) FixedColor(*this);
}

void nxoColor::setXYZ(double X, double Y, double Z)
{
    mChannels[0] = X;
    mChannels[1] = Y;
    mChannels[2] = Z;
    mSignature = nxoSigXYZ;
}

nxoColorBase* nxoColor::clone() const
{
    return new (std::nothrow) nxoColor(*this);
}

nxoColorBase* SpectralColor::clone() const
{
    return new (std::nothrow) SpectralColor(*this);
}

void XYZColor::setXYZ(double X, double Y, double Z)
{
    mChannels[0] = X;
    mChannels[1] = Y;
    mChannels[2] = Z;
}

nxoColorBase* XYZColor::clone() const
{
    return new (std::nothrow) XYZColor(*this);
}

} // namespace nxo
