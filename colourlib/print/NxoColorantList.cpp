/*
 * Manages a colorant list: up to ten TColorant channels that point back at the list, a colour
 * space that fixes how many of them are in use, an optional CMYK separation with its own owned
 * settings, an ink-control mode, the paper, and two metamerism lights. setColorSpace resets
 * everything with setDefaults, after which applyColorSpace names the channels and turns separation
 * on or off for the space. The total ink limit is stored raw and read clamped between bounds
 * derived from the separation maxima and the enabled channels' individual limits. Order positions,
 * enabled-channel lookups and the ink-amount and separation-parameter builders all read the same
 * channel array.
 */
#include "print/NxoColorantList.h"

#include "colour/NxoColourErrors.h"
#include "colour/NxoStandardIlluminants.h"
#include "print/NxoDefaultColorants.h"
#include "print/NxoInkFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int defaultPreset = 4; // GCR3, StartK 40, maxima 100
constexpr int tl84Index = 6;     // F11 among the standard illuminants
// The last row of the default colorant table holds the paper that setDefaults installs.
constexpr int paperRow = nxoDefaultColorantCount - 1;

// These spaces take their channel count from nxoColorantChannelCount's own table rather than from
// the signature.
constexpr NxoSignature extendedSpaces[] = {nxoSigVant,   nxoSigCMYKR,  nxoSigCMYKG,  nxoSigCMYKB,
                                           nxoSigCMYKRB, nxoSigCMYKRG, nxoSigCMYKGB, nxoSigCMYKRGB};

// The extra colorants of the CMYK-based extended spaces, channels 4 on.
struct ExtraInks {
    NxoSignature signature;
    // Unused slots are null, which ends the naming loop in applyColorSpace.
    const char* names[3];
};
constexpr ExtraInks extraInks[] = {
    {nxoSigCMYKB, {"Blue"}},
    {nxoSigCMYKG, {"Green"}},
    {nxoSigCMYKR, {"Red"}},
    {nxoSigCMYKGB, {"Green", "Blue"}},
    {nxoSigCMYKRB, {"Red", "Blue"}},
    {nxoSigCMYKRG, {"Red", "Green"}},
    {nxoSigCMYKRGB, {"Red", "Green", "Blue"}},
};

const char* const vantrelInks[] = {"Vantrel Cyan",  "Vantrel Magenta", "Vantrel Yellow",
                                   "Vantrel Black", "Vantrel Orange",  "Vantrel Green"};

double totalMaxima(const NxoSeparationSettings* settings)
{
    // Without settings, the separation contributes 0 to every ink-limit bound.
    return settings ? nxoSeparationTotalMaxima(settings) : 0;
}

} // namespace

void nxoSetCMYKChannelNames(TColorant* channels)
{
    // Sets the first four channels, so the array must hold at least four.
    const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i)
        channels[i].setDefaultColorant(names[i]);
}

bool nxoIsColorantListSpace(NxoSignature signature)
{
    // Accepted are Gray, the three process spaces, the extended spaces, and N-colour signatures of
    // at most ten channels.
    if (signature == nxoSigRGB || signature == nxoSigCMY || signature == nxoSigCMYK || signature == nxoSigGray)
        return true;
    if (std::find(std::begin(extendedSpaces), std::end(extendedSpaces), signature) != std::end(extendedSpaces))
        return true;
    return nxoIsNColorSignature(signature) && nxoChannelCount(signature) <= nxoColorantMaxChannels;
}

bool nxoCompareLightness(const TColorant& a, const TColorant& b)
{
    double labA[nxoColorantLabSize];
    double labB[nxoColorantLabSize];
    a.fullToneLab(labA, 0);
    b.fullToneLab(labB, 0);
    // Compares the L* of the full tone as fullToneLab reports it (the sample's Lab where there is
    // one); the strict less-than keeps it usable as a sort order.
    return labA[0] < labB[0];
}

bool nxoIsFiveToEightChannels(int count)
{
    return count >= 5 && count <= 8;
}

TColorantList::TColorantList()
{
    // Channels are tied to this list before the defaults are set; from then on their limit,
    // ink-control and name-persistence queries read this list.
    for (TColorant& channel : channels_)
        channel.setList(this);
    setDefaults();
}

TColorantList::~TColorantList()
{
    // settings_ is owned by the list, and each replacement disposes the old clone.
    nxoSeparationSettingsDispose(settings_);
}

void TColorantList::setDefaults()
{
    // The stored total limit starts at 600; totalInkLimit clamps it to what the current channels
    // allow.
    totalInkLimit_ = 600;
    // Turning separation off with setNames set resets the first four channels.
    setUseCMYKSeparation(0, 1);
    inkControl_ = nxoInkControlNone;
    // The preset is applied to a temporary and cloned into settings_; if an allocation fails, the
    // previous settings stay.
    if (NxoSeparationSettings* settings = nxoSeparationSettingsNew()) {
        nxoSeparationSettingsPreset(settings, defaultPreset);
        setSeparation(settings);
        nxoSeparationSettingsDispose(settings);
    }
    for (int i = 0; i < nxoColorantMaxChannels; ++i) {
        // setIndex runs before reset so that reset's order position equals the index; colorSpace_
        // is left as it was.
        channels_[i].setIndex(i);
        channels_[i].reset();
    }
    paper_.clearPaper();
    paper_.setPaper(nxoDefaultColorants[paperRow].spectrum, nxoSpectrumBands);
    paper_.setPaperName(nxoDefaultColorants[paperRow].name);
    lights_[0].clearInk(0);
    lights_[0].setInkSample(nxoD50Spectrum, nxoSpectrumBands);
    lights_[0].setInkName("D50");
    lights_[1].clearInk(0);
    lights_[1].setInkSample(nxoStandardIlluminantSpectra[tl84Index], nxoSpectrumBands);
    lights_[1].setInkName("TL84");
}

int TColorantList::channelCount() const
{
    return nxoColorantChannelCount(colorSpace_);
}

int nxoColorantChannelCount(NxoSignature signature)
{
    // Example: CMYKRG gives 6 (four process inks plus two). An N-colour signature of twelve
    // channels is capped at 10, and a negative count from nxoChannelCount gives 0.
    switch (signature) {
    case nxoSigVant:
        return 6;
    case nxoSigCMYKR:
    case nxoSigCMYKG:
    case nxoSigCMYKB:
        return 5;
    case nxoSigCMYKRG:
    case nxoSigCMYKRB:
    case nxoSigCMYKGB:
        return 6;
    case nxoSigCMYKRGB:
        return 7;
    default:
        break;
    }
    const int n = nxoChannelCount(signature);
    return n < 0 ? 0 : std::min(n, nxoColorantMaxChannels);
}

void TColorantList::setUseCMYKSeparation(int flag, int setNames)
{
    useSeparation_ = flag;
    // With separation on, channels 1 to 3 take channel 0's priority, so the four separated
    // channels share one value.
    if (flag) {
        if (setNames)
            nxoSetCMYKChannelNames(channels_);
        spreadBlackPriority();
    } else if (setNames) {
        for (int i = 0; i < 4; ++i)
            channels_[i].reset();
    }
}

void TColorantList::spreadBlackPriority()
{
    // Copies channel 0's priority to channels 1 to 3; setInkPriority relies on this to keep the
    // separated group uniform.
    for (int i = 1; i < 4; ++i)
        channels_[i].setInkPriority(channels_[0].inkPriority());
}

double TColorantList::maximumTotalInkLimit() const
{
    // With separation, the first four channels count as the separation's total maxima, and only
    // channels from 4 on add their limits; disabled channels add nothing. Example: a maxima total
    // of 300 with channels 4 and 5 enabled at 100 and 80 gives 480.
    double sum = useSeparation_ ? totalMaxima(settings_) : 0;
    for (int i = useSeparation_ ? 4 : 0; i < channelCount(); ++i)
        if (channels_[i].isEnabled())
            sum += channels_[i].individualInkLimit();
    return sum;
}

double TColorantList::minimumTotalInkLimit() const
{
    // Without separation the floor is 200, lowered to the maximum when the inks cannot reach it.
    // With separation it is the separation's total maxima, which never exceeds the maximum.
    return useSeparation_ ? totalMaxima(settings_) : std::min(200.0, maximumTotalInkLimit());
}

double TColorantList::totalInkLimit() const
{
    // Example without separation and three enabled channels at limit 100: the bounds are 200 and
    // 300, so a stored 600 reads as 300 and a stored 150 as 200.
    double limit = std::max(totalInkLimit_, minimumTotalInkLimit());
    return std::min(limit, maximumTotalInkLimit());
}

void TColorantList::setSeparation(const NxoSeparationSettings* settings)
{
    if (!settings)
        return;
    // A null argument or a failed clone keeps the current settings.
    if (NxoSeparationSettings* clone = nxoSeparationSettingsClone(settings)) {
        nxoSeparationSettingsDispose(settings_);
        settings_ = clone;
    }
}

void TColorantList::getSeparation(NxoSeparationSettings** settings) const
{
    // Hands out a new clone; *settings is left untouched when the list has no settings.
    if (settings && settings_)
        *settings = nxoSeparationSettingsClone(settings_);
}

void TColorantList::separationName(char* text, int length, int detailed) const
{
    if (!settings_ || !text || length < 1)
        return;
    std::string name;
    nxoSeparationName(settings_, &name, detailed);
    // Truncated to length - 1 characters.
    std::snprintf(text, std::size_t(length), "%s", name.c_str());
}

NxoErr TColorantList::setColorSpace(NxoSignature signature)
{
    if (!nxoIsColorantListSpace(signature))
        return nxoErrUnknownSignature;
    // Every channel, both lights, the paper and the separation are reset first, so a change of
    // space discards earlier edits.
    setDefaults();
    applyColorSpace(signature);
    return nxoNoErr;
}

void TColorantList::applyColorSpace(NxoSignature signature)
{
    colorSpace_ = signature;
    // The checks run in a fixed order. N-colour spaces of five to eight channels get CMYK
    // separation and CMYK names on channels 0 to 3. The CMYK-based extended spaces get the same
    // plus their extra inks from channel 4. The remaining spaces are handled one by one.
    if (nxoIsNColorSignature(signature) && nxoIsFiveToEightChannels(nxoChannelCount(signature))) {
        setUseCMYKSeparation(1, 1);
        return;
    }
    for (const ExtraInks& extra : extraInks) {
        if (extra.signature != signature)
            continue;
        setUseCMYKSeparation(1, 1);
        // Example: CMYKRB names channel 4 Red and channel 5 Blue, then stops at the null third
        // slot.
        for (int k = 0; k < 3 && extra.names[k]; ++k)
            channels_[4 + k].setDefaultColorant(extra.names[k]);
        return;
    }
    if (signature == nxoSigCMYK) {
        setUseCMYKSeparation(1, 1);
        // Stores the clamped limit. After setDefaults both bounds equal the separation maxima
        // total, since CMYK has no channel beyond 3.
        totalInkLimit_ = totalInkLimit();
    } else if (signature == nxoSigVant) {
        for (int i = 0; i < 6; ++i)
            channels_[i].setDefaultColorant(vantrelInks[i]);
        // Vant is an extended space but has no entry in extraInks, so it arrives here. Separation
        // is switched on without CMYK names, so the Vantrel names stay.
        setUseCMYKSeparation(1, 0);
    } else if (signature == nxoSigRGB) {
        const char* names[] = {"Red", "Green", "Blue"};
        for (int i = 0; i < 3; ++i)
            channels_[i].setDefaultColorant(names[i]);
        // Channels are not reset, which keeps the names just set. The stored limit becomes 300 for
        // three enabled channels at 100 (bounds 200 and 300).
        setUseCMYKSeparation(0, 0);
        totalInkLimit_ = totalInkLimit();
    } else {
        setUseCMYKSeparation(0, 0);
    }
}

bool TColorantList::isExtendedSpace() const
{
    return std::find(std::begin(extendedSpaces), std::end(extendedSpaces), colorSpace_) != std::end(extendedSpaces);
}

bool TColorantList::isProcessSpace() const
{
    return colorSpace_ == nxoSigRGB || colorSpace_ == nxoSigCMY || colorSpace_ == nxoSigCMYK;
}

bool TColorantList::isFixedInkSpace() const
{
    // The process spaces plus Vant, CMYKRG and CMYKRB; the other extended spaces and N-colour
    // spaces answer false.
    return isProcessSpace() || colorSpace_ == nxoSigVant || colorSpace_ == nxoSigCMYKRG || colorSpace_ == nxoSigCMYKRB;
}

NxoErr TColorantList::setMetamerismLight(int n, const double* spectrum, const char* name)
{
    spectralInk& light = lights_[clampLight(n)];
    // The name changes only after the sample has been accepted.
    if (const NxoErr err = light.setInkSample(spectrum, nxoSpectrumBands))
        return err;
    light.setInkName(name);
    return nxoNoErr;
}

NxoErr TColorantList::getMetamerismLight(int n, double* spectrum, char* name, int length) const
{
    const spectralInk& light = lights_[clampLight(n)];
    // Without a sample nothing is written; null outputs are skipped.
    if (!light.hasInkSample())
        return nxoErrNoSpectrum;
    if (spectrum)
        light.sample36(spectrum);
    if (name)
        light.getInkName(name, length);
    return nxoNoErr;
}

int TColorantList::allEnabledHaveInkSamples() const
{
    // Only channels below channelCount are checked; with none enabled the answer is 1.
    for (int i = 0; i < channelCount(); ++i)
        if (channels_[i].isEnabled() && !channels_[i].hasInkSample())
            return 0;
    return 1;
}

int TColorantList::enabledChannelCount() const
{
    int n = 0;
    for (int i = 0; i < channelCount(); ++i)
        n += channels_[i].isEnabled() ? 1 : 0;
    return n;
}

int TColorantList::enabledChannelIndex(int n) const
{
    for (int i = 0; i < channelCount(); ++i)
        if (channels_[i].isEnabled() && n-- == 0)
            return i;
    return -1;
}

TColorant* TColorantList::channel(int i)
{
    return validChannel(i) ? &channels_[i] : nullptr;
}

const TColorant* TColorantList::channel(int i) const
{
    return validChannel(i) ? &channels_[i] : nullptr;
}

TColorant* TColorantList::enabledChannel(int n)
{
    return channel(enabledChannelIndex(n));
}

const TColorant* TColorantList::enabledChannel(int n) const
{
    return channel(enabledChannelIndex(n));
}

void TColorantList::saveCopy()
{
    // The backup is allocated once, without throwing; if that fails, nothing is saved and
    // restoreCopy does nothing.
    if (!saved_)
        saved_.reset(new (std::nothrow) TColorantList);
    // The backup is a full list whose channels point at the backup itself.
    if (saved_)
        saved_->copyFrom(*this);
}

void TColorantList::restoreCopy()
{
    if (saved_)
        copyFrom(*saved_);
}

NxoErr TColorantList::copyFrom(const TColorantList& other)
{
    if (&other == this)
        return nxoNoErr;
    colorSpace_ = other.colorSpace_;
    // Channel names are left alone here, because the channels themselves are copied below.
    setUseCMYKSeparation(other.useSeparation_, 0);
    inkControl_ = other.inkControl_;
    NxoErr err = nxoNoErr;
    // The light loop and the channel loop stop at the first error; the separation settings are
    // copied regardless, and the paper only when no error occurred.
    for (int k = 0; k < 2 && !err; ++k)
        err = lights_[k].copyInk(other.lights_[k]);
    setSeparation(other.settings_);
    for (int i = 0; i < nxoColorantMaxChannels && !err; ++i)
        err = channels_[i].copyFrom(other.channels_[i]);
    // Takes the other's clamped limit rather than its raw stored value.
    totalInkLimit_ = other.totalInkLimit();
    return err ? err : paper_.copyPaper(other.paper_);
}

TColorantList& TColorantList::assign(const TColorantList& other)
{
    copyFrom(other);
    return *this;
}

NxoErr TColorantList::setFullToneLab(int i, const double* lab)
{
    if (!validChannel(i) || !lab)
        return nxoErrBadArgument;
    channels_[i].setFullToneLab(lab);
    return nxoNoErr;
}

NxoErr TColorantList::fullToneLab(int i, double* lab, double precision) const
{
    if (!validChannel(i) || !lab)
        return nxoErrBadArgument;
    channels_[i].fullToneLab(lab, precision);
    return nxoNoErr;
}

NxoErr TColorantList::paperLab(int i, double* lab) const
{
    if (!validChannel(i) || !lab)
        return nxoErrBadArgument;
    channels_[i].paperLab(lab);
    return nxoNoErr;
}

NxoErr TColorantList::setInkSample(int i, const double* spectrum)
{
    return validChannel(i) ? channels_[i].setInkSample(spectrum, nxoSpectrumBands) : nxoErrBadArgument;
}

NxoErr TColorantList::getInkSample(int i, double* spectrum) const
{
    return validChannel(i) ? channels_[i].getInkSample(spectrum, nxoSpectrumBands) : nxoErrBadArgument;
}

NxoErr TColorantList::setPaperSample(int i, const double* spectrum)
{
    return validChannel(i) ? channels_[i].setPaper(spectrum, nxoSpectrumBands) : nxoErrBadArgument;
}

bool TColorantList::hasInkSample(int i) const
{
    return validChannel(i) && channels_[i].hasInkSample();
}

NxoErr TColorantList::setChannelName(int i, const char* name)
{
    if (!validChannel(i))
        return nxoErrBadArgument;
    channels_[i].setInkName(name);
    return nxoNoErr;
}

NxoErr TColorantList::channelName(int i, char* text, int length) const
{
    if (!validChannel(i))
        return nxoErrBadArgument;
    channels_[i].channelName(text, length);
    return nxoNoErr;
}

NxoErr TColorantList::setInkPriority(int i, double value)
{
    if (!validChannel(i))
        return nxoErrBadArgument;
    channels_[i].setInkPriority(value);
    // Under separation, any of the first four channels sets the whole group. Example: setting
    // channel 2 to 5 gives channels 0 to 3 a priority of 5.
    if (channels_[i].index() <= 3 && useSeparation_) {
        channels_[0].setInkPriority(value);
        spreadBlackPriority();
    }
    return nxoNoErr;
}

double TColorantList::inkPriority(int i) const
{
    return validChannel(i) ? channels_[i].inkPriority() : 0;
}

NxoErr TColorantList::setIndividualInkLimit(int i, double value)
{
    if (!validChannel(i))
        return nxoErrBadArgument;
    channels_[i].setIndividualInkLimit(value);
    return nxoNoErr;
}

double TColorantList::individualInkLimit(int i) const
{
    return validChannel(i) ? channels_[i].individualInkLimit() : 0;
}

NxoErr TColorantList::setChannelEnabled(int i, int flag)
{
    if (!validChannel(i))
        return nxoErrBadArgument;
    channels_[i].setEnabled(flag);
    return nxoNoErr;
}

int TColorantList::isChannelEnabled(int i) const
{
    return validChannel(i) ? channels_[i].isEnabled() : 0;
}

bool TColorantList::isSeparatedChannel(int i) const
{
    return useSeparation_ && i >= 0 && i <= 3;
}

NxoErr TColorantList::loadInkFile(int i, const char* path)
{
    return validChannel(i) ? nxoLoadInkFile(path, &channels_[i]) : nxoErrBadArgument;
}

int TColorantList::orderPosition(int i) const
{
    // An invalid index reports itself as its own position.
    return validChannel(i) ? channels_[i].orderPosition() : i;
}

NxoErr TColorantList::swapOrderPositions(int a, int b)
{
    const int n = channelCount();
    // a and b are order positions, not channel indices.
    if (a < 0 || b < 0 || a >= n || b >= n)
        return nxoErrBadArgument;
    const int first = channelAtOrderPosition(a);
    const int second = channelAtOrderPosition(b);
    if (!validChannel(first) || !validChannel(second))
        return nxoErrBadArgument;
    // Example: with positions equal to indices, swapping positions 1 and 3 gives channel 1
    // position 3 and channel 3 position 1; both channels become touched.
    const int position = channels_[first].orderPosition();
    channels_[first].setOrderPosition(channels_[second].orderPosition());
    channels_[second].setOrderPosition(position);
    return nxoNoErr;
}

int TColorantList::channelAtOrderPosition(int position) const
{
    for (int i = 0; i < nxoColorantMaxChannels; ++i)
        if (channels_[i].orderPosition() == position)
            return i;
    // Searches all ten channels; when none holds the position, the position itself is returned, as
    // in identity order.
    return position;
}

void TColorantList::setDefaultColorant(int i, const char* name)
{
    if (validChannel(i))
        channels_[i].setDefaultColorant(name);
}

void TColorantList::setOrderPositions(const int* values)
{
    const int n = channelCount();
    for (int i = 0; i < nxoColorantMaxChannels; ++i)
        channels_[i].setOrderPosition(i < n ? values[i] : i);
}

int TColorantList::getOrderPositions(int* values) const
{
    const int n = channelCount();
    for (int i = 0; i < n; ++i)
        values[i] = channels_[i].orderPosition();
    return n;
}

void TColorantList::compactOrder(int* values, int* count) const
{
    const int n = channelCount();
    int rank[nxoColorantMaxChannels];
    // A rank of -1 marks a channel that receives no rank.
    std::fill(std::begin(rank), std::end(rank), -1);
    int next = 0;
    // Ranks follow order positions 0 to n - 1, and each rank goes to the channel found at that
    // position.
    for (int j = 0; j < n; ++j) {
        const int p = channelAtOrderPosition(j);
        if (channels_[j].isEnabled() && validChannel(p))
            rank[p] = next++;
    }
    int k = 0;
    // The ranks are then written out in channel-index order. Example: channels 0, 1 and 2 at
    // positions 2, 0 and 1, all enabled, give values 2, 0, 1.
    for (int i = 0; i < nxoColorantMaxChannels; ++i)
        if (rank[i] >= 0)
            values[k++] = rank[i];
    *count = enabledChannelCount();
}

void TColorantList::inkAmounts(double* values, double shareCap, double rgbValue, double blackValue) const
{
    // All ten entries are zeroed, so the caller's array needs room for ten.
    std::fill_n(values, nxoColorantMaxChannels, 0.0);
    if (colorSpace_ == nxoSigRGB) {
        // RGB gets rgbValue in each of its three channels and nothing else.
        std::fill_n(values, 3, rgbValue);
        return;
    }
    if (useSeparation_) {
        // With separation, only the black channel (index 3) is set.
        values[3] = blackValue;
        return;
    }
    const int n = channelCount();
    int order[nxoColorantMaxChannels];
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // Channels are ordered darkest first by full-tone L*, and the stable sort keeps index order
    // among channels of equal lightness.
    std::stable_sort(order, order + n,
                     [this](int a, int b) { return nxoCompareLightness(channels_[a], channels_[b]); });
    // The total limit is shared out: each channel takes its limit capped at shareCap, cut to what
    // remains. Example: a total of 250, a cap of 100 and limits of 100 give 100, 100, 50, and 0
    // for a fourth channel.
    double remaining = totalInkLimit();
    for (int k = 0; k < n && remaining > 0; ++k) {
        const int i = order[k];
        const double share = std::min(channels_[i].individualInkLimit(), shareCap);
        values[i] = std::min(share, remaining);
        remaining -= share;
    }
}

void TColorantList::darkestInkAmounts(double* values) const
{
    // Uses a cap of 100, an RGB value of 0, and the fourth separation maximum (0 without settings)
    // as black.
    inkAmounts(values, 100, 0, settings_ ? settings_->maxima[3] : 0);
}

void TColorantList::shadowInkAmounts(double* values) const
{
    // Each ink is capped at 30, RGB channels get 210 and black gets 30.
    inkAmounts(values, 30, 210, 30);
}

void TColorantList::fillSeparationParams(NxoSeparationParams* params) const
{
    nxoSeparationParamsInit(params);
    // params receives the list's own settings pointer, so it stays valid only until setSeparation
    // replaces those settings or the list is destroyed.
    params->settings = settings_;
    params->totalInkLimit = totalInkLimit();
    params->useSeparation = useSeparation_;
    params->solver.fixedInkSet = hasFixedInkSet() ? 1 : 0;
    // Entries follow enabled-channel order, up to nxoSeparationChannels of them.
    for (int n = 0; n < enabledChannelCount() && n < nxoSeparationChannels; ++n) {
        const TColorant& channel = channels_[enabledChannelIndex(n)];
        params->solver.preferredOffsets[n] = channel.inkPriority();
        params->channelMaxima[n] = channel.individualInkLimit();
    }
    params->solver.weightedInkSum = inkControl_ == nxoInkControlWeightedSum;
    params->solver.preferredOffset = inkControl_ == nxoInkControlPriorities;
    params->solver.illuminants = inkControl_ == nxoInkControlMetamerism;
    // Illuminant spectra are filled only in metamerism mode.
    if (inkControl_ == nxoInkControlMetamerism) {
        lights_[0].sample36(params->solver.firstIlluminant);
        lights_[1].sample36(params->solver.secondIlluminant);
    }
}

int TColorantList::makePlainNColor()
{
    // Process spaces are left as they are and report 1; every other space reports 0 after the
    // change.
    if (isProcessSpace())
        return 1;
    // The channel count is taken from the extended space before it is replaced, so CMYKRG, for
    // example, becomes a six-channel N-colour signature.
    if (isExtendedSpace())
        colorSpace_ = nxoNColorSignature(channelCount());
    // Separation is switched off without touching channel names or data.
    if (useSeparation_)
        setUseCMYKSeparation(0, 0);
    return 0;
}
