/*
 * Implements one ink channel on top of its spectral-ink base: setters that mark the channel as
 * touched, a full tone that gives way to a measured ink sample, and queries that defer to the
 * owning list when one is set. Persistence has two routes that share readValues. One is a
 * parameter-tree group named by keywordName. The other is a one-line text for a data-set keyword,
 * built by channelText and read back by parseChannelText. The free helpers convert between a tree
 * and that one-line text, and between Lab values and blank-separated number text.
 */
#include "print/NxoColorant.h"

#include "colour/NxoColourErrors.h"
#include "foundation/NxoCLocale.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoParamValues.h"
#include "print/NxoDefaultColorants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Lets a scratch tree from nxoParamTreeNew be disposed on every return path of channelText and
// parseChannelText.
struct TreeDeleter {
    void operator()(NxoParamTree* tree) const { nxoParamTreeDispose(tree, 1); }
};
using TreePtr = std::unique_ptr<NxoParamTree, TreeDeleter>;

// Toward zero to a whole multiple of the precision; the small allowance
// keeps a value that lies on a multiple from dropping below it.
double truncateTo(double value, double precision)
{
    // Example: 12.34 at precision 0.01 may divide to just below 1234 steps, and the allowance
    // lifts it so that truncation keeps 12.34. In the other direction, -5.678 gives -567.8 steps,
    // truncates to -567 and returns -5.67.
    const double steps = value / precision;
    return std::trunc(steps + (steps < 0 ? -1e-9 : 1e-9)) * precision;
}

} // namespace

TColorant::TColorant()
{
    // The gradation is initialised here and again by reset; index_ is still 0 at this point, so
    // the order position starts at 0.
    gradation_.init();
    reset();
}

void TColorant::reset()
{
    // All ten full-tone values are zeroed before L* is set to 50, matching what fullToneLab
    // reports for an unset channel.
    std::memset(fullTone_, 0, sizeof fullTone_);
    fullTone_[0] = 50;
    priority_ = 0;
    limit_ = 100;
    orderPosition_ = index_;
    enabled_ = 1;
    // With the ink cleared, this makes isUnset true until a setter clears untouched_.
    untouched_ = 1;
    clearInk(0);
    gradation_.init();
}

void TColorant::setEnabled(int flag)
{
    enabled_ = flag;
    // A changed flag counts as an edit, so isUnset turns false even while the ink stays empty.
    untouched_ = 0;
}

void TColorant::setFullToneLab(const double* lab)
{
    // Copies all ten values; the caller's array must hold nxoColorantLabSize doubles.
    std::memcpy(fullTone_, lab, sizeof fullTone_);
    nxoClampColor(nxoSigLab, fullTone_);
    // A typed colour supersedes a measured ink: the sample is cleared, so fullToneLab then returns
    // these values rather than a sample's Lab.
    if (hasInkSample())
        clearInk(1);
    untouched_ = 0;
}

void TColorant::fullToneLab(double* lab, double precision) const
{
    if (hasInkSample()) {
        // All ten entries are zeroed first, so entries that inkLab leaves alone come back as 0.
        std::memset(lab, 0, sizeof(double) * nxoColorantLabSize);
        inkLab(lab);
        // Only L*, a* and b* are truncated; precision 0, as copyFrom passes, leaves the sample's
        // values unrounded.
        if (precision > 1e-9 && precision < 0.1)
            for (int k = 0; k < 3; ++k)
                lab[k] = truncateTo(lab[k], precision);
        return;
    }
    if (isUnset()) {
        std::memset(lab, 0, sizeof(double) * nxoColorantLabSize);
        lab[0] = 50;
        return;
    }
    std::memcpy(lab, fullTone_, sizeof fullTone_);
}

void TColorant::setIndividualInkLimit(double value)
{
    limit_ = value;
    untouched_ = 0;
}

double TColorant::individualInkLimit() const
{
    // Example: a stored 120 reads as 100 and a stored -5 as 0; the stored value stays unclamped
    // and is what gets persisted.
    return limit_ < 0 ? 0 : limit_ > 100 ? 100 : limit_;
}

void TColorant::setOrderPosition(int position)
{
    orderPosition_ = std::int16_t(position);
    untouched_ = 0;
}

void TColorant::setIndex(int index)
{
    index_ = std::int16_t(index);
    // Changing the index resets the order position to match, so a caller that keeps a separate
    // position must set it after setIndex, as copyFrom does; unlike the other setters this leaves
    // untouched_ alone.
    orderPosition_ = index_;
}

bool TColorant::hasIndividualLimit() const
{
    // A channel outside a list has its own limit. Inside a list, the process spaces have none, and
    // with CMYK separation the first four channels are governed by the separation instead.
    if (!list_)
        return true;
    const NxoSignature space = list_->colorSpace();
    if (space == nxoSigCMY || space == nxoSigCMYK || space == nxoSigRGB)
        return false;
    return !(index_ < 4 && list_->useCMYKSeparation());
}

bool TColorant::usesWeightedInkSum() const
{
    // Without a list, both ink-control queries answer true.
    return !list_ || list_->inkControl() == nxoInkControlWeightedSum;
}

bool TColorant::usesInkPriority() const
{
    return !list_ || list_->inkControl() == nxoInkControlPriorities;
}

bool TColorant::persistsInkName() const
{
    // RGB and CMYK lists leave the ink name out of persistence; every other space, and a channel
    // outside a list, keep it.
    return !list_ || (list_->colorSpace() != nxoSigRGB && list_->colorSpace() != nxoSigCMYK);
}

void TColorant::setDefaultColorant(const char* name)
{
    const NxoDefaultColorant& row = nxoDefaultColorants[nxoFindDefaultColorant(name)];
    setInkName(row.name);
    setInkSample(row.spectrum, nxoSpectrumBands);
}

void TColorant::channelName(char* text, int length) const
{
    if (!text || length < 1)
        return;
    // snprintf truncates to length - 1 characters and always terminates, so a length of 1 yields
    // an empty string.
    std::snprintf(text, std::size_t(length), "%s", channelName().c_str());
}

std::string TColorant::channelName() const
{
    // Example: index 2 with no ink name gives "Channel 3".
    return inkName_[0] ? std::string(inkName_) : "Channel " + std::to_string(index_ + 1);
}

NxoErr TColorant::copyFrom(const TColorant& other)
{
    double lab[nxoColorantLabSize];
    // The other's full tone is taken as fullToneLab reports it, so a channel with a sample passes
    // on the sample's Lab and an unset one passes 50, 0, 0.
    other.fullToneLab(lab, 0);
    setFullToneLab(lab);
    // setIndex also overwrites the order position, hence the explicit copy of the position right
    // after it.
    setIndex(other.index_);
    orderPosition_ = other.orderPosition_;
    enabled_ = other.enabled_;
    priority_ = other.priority_;
    limit_ = other.limit_;
    // Copied after the setters above, each of which clears untouched_, so the copy ends up exactly
    // as untouched as its source.
    untouched_ = other.untouched_;
    gradation_.copyFrom(other.gradation_);
    // The ink comes last: setFullToneLab may have cleared this channel's sample, and copyInk then
    // brings over the other's ink; its result is the result of the whole copy.
    return copyInk(other);
}

bool TColorant::equals(const TColorant& other) const
{
    // Compares ink and paper entries one by one, then the priority and the gradation points and
    // coverages; the enable flag, full tone, order position, limit and name take no part.
    if (other.ink_.count() < ink_.count() || other.paper_.count() != paper_.count())
        return false;
    for (int i = 0; i < ink_.count(); ++i)
        if (*ink_.at(i) != *other.ink_.at(i))
            return false;
    for (int i = 0; i < paper_.count(); ++i)
        if (*paper_.at(i) != *other.paper_.at(i))
            return false;
    if (priority_ != other.priority_ || gradation_.pointCount != other.gradation_.pointCount)
        return false;
    for (int i = 0; i < gradation_.pointCount; ++i)
        if (gradation_.points[i] != other.gradation_.points[i]
            || gradation_.coverages[i] != other.gradation_.coverages[i])
            return false;
    return true;
}

std::string TColorant::keywordName() const
{
    char name[32];
    // %.2d pads to two digits: index 0 gives NXOMCCHANNEL01 and index 9 gives NXOMCCHANNEL10.
    std::snprintf(name, sizeof name, "NXOMCCHANNEL%.2d", index_ + 1);
    return name;
}

NxoErr TColorant::channelText(std::string* text) const
{
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    // Each later entry is written only while no earlier call has failed; the first error is
    // returned and no line is produced.
    NxoErr err = writeInk(tree.get(), persistsInkName(), 1, 1, 0);
    // The full tone is stored only without an ink sample, since a sample defines the colour
    // itself.
    if (!err && !hasInkSample())
        err = nxoParamSetText(tree.get(), "LabFullToneColor", nxoFormatValues(fullTone_, nxoSigLab).c_str());
    if (!err)
        err = nxoParamSetDouble(tree.get(), "InkPriority", priority_);
    if (!err && hasIndividualLimit())
        err = nxoParamSetDouble(tree.get(), "IndividualInkLimit", limit_);
    return err ? err : nxoParamTreeToLine(tree.get(), text);
}

NxoErr TColorant::parseChannelText(const char* text)
{
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    const NxoErr err = nxoParamTreeFromLine(tree.get(), text);
    // Read with withGroupEntries false, because the one-line form carries no enable flag, order
    // position or gradation.
    return err ? err : readValues(tree.get(), false);
}

NxoErr TColorant::writeChannelGroup(NxoParamTree* tree) const
{
    // The group is named after the channel's index, so channels written into one tree need
    // distinct indices.
    NxoParamTree* group = nxoParamTreeGroup(tree, keywordName().c_str());
    if (!group)
        return nxoErrNoMemory;
    NxoErr err = nxoParamSetBool(group, "IsEnabled", enabled_ != 0);
    if (!err)
        err = nxoParamSetInt(group, "ColorantOrderPosition", orderPosition_);
    if (!err && !hasInkSample())
        err = nxoParamSetText(group, "LabFullToneColor", nxoFormatValues(fullTone_, nxoSigLab).c_str());
    if (!err)
        err = nxoParamSetDouble(group, "InkPriority", priority_);
    if (!err && hasIndividualLimit())
        err = nxoParamSetDouble(group, "IndividualInkLimit", limit_);
    if (!err)
        err = gradation_.write(group);
    return err ? err : writeInk(group, persistsInkName(), 1, 1, 0);
}

NxoErr TColorant::readChannelGroup(const NxoParamTree* tree)
{
    const NxoParamTree* group = nxoParamTreeFindGroup(tree, keywordName().c_str());
    // A missing group leaves the channel untouched and counts as success.
    return group ? readValues(group, true) : nxoNoErr;
}

// Everything that can fail is checked before the channel changes.
NxoErr TColorant::readValues(const NxoParamTree* tree, bool withGroupEntries)
{
    // The ink entries are first read into a throwaway spectralInk, so a malformed ink fails before
    // any field of this channel changes.
    spectralInk probe;
    if (const NxoErr err = probe.readInk(tree, nxoSpectrumBands, persistsInkName(), 1))
        return err;
    double lab[nxoColorantLabSize] = {};
    const char* labText = nxoParamGetText(tree, "LabFullToneColor", nullptr);
    if (labText)
        if (const NxoErr err = nxoParseValues(labText, nxoSigLab, lab))
            return err;
    // Priority and limit are parsed into locals seeded with the current values; they are committed
    // only after both reads succeed.
    double priority = priority_;
    double limit = limit_;
    // The limit is read only where the channel has one and the entry exists, while InkPriority is
    // read in every case.
    const bool readsLimit = hasIndividualLimit() && nxoParamExists(tree, "IndividualInkLimit");
    if (!nxoParamReadDouble(tree, "InkPriority", &priority)
        || (readsLimit && !nxoParamReadDouble(tree, "IndividualInkLimit", &limit)))
        return nxoErrDataConversion;
    if (withGroupEntries) {
        if (nxoParamExists(tree, "IsEnabled"))
            setEnabled(nxoParamGetBool(tree, "IsEnabled", enabled_));
        if (nxoParamExists(tree, "ColorantOrderPosition"))
            setOrderPosition(nxoParamGetInt(tree, "ColorantOrderPosition", orderPosition_));
        // In the group form the full tone is set before the ink is read, so the sample clearing
        // inside setFullToneLab cannot remove a sample read below.
        if (labText)
            setFullToneLab(lab);
    }
    priority_ = priority;
    if (readsLimit)
        setIndividualInkLimit(limit);
    if (withGroupEntries)
        gradation_.read(tree); // a channel without gradation keeps its own
    const NxoErr err = readInk(tree, nxoSpectrumBands, persistsInkName(), 1);
    // In the one-line form the Lab entry is applied only when the ink just read has no sample, so
    // a sample takes precedence over a stored Lab.
    if (!err && !withGroupEntries && labText && !hasInkSample())
        setFullToneLab(lab);
    return err;
}

NxoErr TColorant::writeToDataSet(TestChartDataInterface* set) const
{
    if (!set)
        return nxoErrBadArgument;
    std::string text;
    const NxoErr err = channelText(&text);
    return err ? err : set->setKeyword(keywordName().c_str(), text.c_str());
}

NxoErr TColorant::readFromDataSet(const TestChartDataInterface* set)
{
    // A null set and a missing keyword both leave the channel unchanged and report success.
    const char* text = set ? set->keyword(keywordName().c_str(), nullptr) : nullptr;
    return text ? parseChannelText(text) : nxoNoErr;
}

NxoErr nxoParamTreeToLine(const NxoParamTree* tree, std::string* line)
{
    char* block = nullptr;
    // The text block comes from nxoParamTreeWriteText and is released with nxoFreePtr once it has
    // been copied into the line.
    if (const NxoErr err = nxoParamTreeWriteText(tree, &block))
        return err;
    line->clear();
    for (const char* p = block; *p; ++p) {
        if (*p == '\t')
            continue;
        // A blank for each line end (LF here, CR LF elsewhere), so that the
        // entries stay apart.
        if (*p == '\n' && p > block && p[-1] == '\r')
            continue;
        // Example: the block A="x" CR LF TAB B=1 LF becomes A='x' B=1 followed by one blank.
        line->push_back(*p == '\r' || *p == '\n' ? ' ' : *p == '"' ? '\'' : *p);
    }
    nxoFreePtr(block);
    return nxoNoErr;
}

NxoErr nxoParamTreeFromLine(NxoParamTree* tree, const char* line)
{
    if (!tree || !line)
        return nxoErrBadArgument;
    std::string text(line);
    for (char& c : text)
        if (c == '\'')
            c = '"';
    // Any failure of the text reader is reported as nxoErrDataConversion instead of its own code.
    return nxoParamTreeReadText(tree, text.data(), text.size()) == nxoNoErr ? nxoNoErr : nxoErrDataConversion;
}

std::string nxoFormatValues(const double* values, NxoSignature signature)
{
    // The C-locale scope keeps the decimal point a period whatever the process locale, matching
    // the strtod_l call in nxoParseValues.
    NxoCLocaleScope cLocale;
    std::string text;
    const int n = nxoChannelCount(signature);
    for (int k = 0; k < n && k < nxoColorantLabSize; ++k) {
        char number[64];
        // %g keeps six significant digits: 12.3456789 is written as 12.3457, and 50 as 50.
        std::snprintf(number, sizeof number, "%g", values[k]);
        if (k > 0)
            text += ' ';
        text += number;
    }
    return text;
}

NxoErr nxoParseValues(const char* text, NxoSignature signature, double* values)
{
    if (!text || !values)
        return nxoErrBadArgument;
    // Zero-filled, so channels beyond the numbers found read as 0; values is written only after
    // the whole text has parsed, so a failure leaves it unchanged.
    double numbers[nxoColorantLabSize] = {};
    int found = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        const double value = strtod_l(p, &end, nxoCLocale());
        // Rejected are: no number at p, an infinity or NaN, a number running straight into a
        // non-blank character (so "50,10" fails at the comma), and an eleventh number.
        if (end == p || !std::isfinite(value) || (*end && *end != ' ' && *end != '\t') || found == nxoColorantLabSize)
            return nxoErrDataConversion;
        numbers[found++] = value;
        p = end;
    }
    const int n = nxoChannelCount(signature);
    // Example: "50 10" for Lab gives 50, 10, 0; numbers beyond the signature's channel count are
    // parsed but dropped.
    for (int k = 0; k < n && k < nxoColorantLabSize; ++k)
        values[k] = numbers[k];
    return nxoNoErr;
}

void nxoSwapTenDoubles(double* a, double* b)
{
    // Both arrays must hold at least ten doubles.
    for (int k = 0; k < 10; ++k) {
        const double t = a[k];
        a[k] = b[k];
        b[k] = t;
    }
}
