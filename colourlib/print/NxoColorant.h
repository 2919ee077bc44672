// One ink channel of a colorant list: the ink's spectral description
// (spectralInk) with an enable flag, a full-tone colour, an order position,
// an ink priority, an individual ink limit and the ink's gradation sampling.
// A channel inside a list asks the list (TColorantListBaseInfos) whether it
// separates CMYK, for its colour space and for its ink-control mode.
//
// A channel is stored as the group "NXOMCCHANNEL%.2d" (index + 1) of a
// parameter tree, or as a one-line parameter text in the data-set keyword of
// that name. One-line texts have no TABs or line ends and hold apostrophes
// in place of double quotes, so that they fit in one quoted keyword value.
#pragma once

#include "charts/NxoChartData.h"
#include "colour/NxoSignatures.h"
#include "print/NxoGradationSampling.h"
#include "print/NxoSpectralInk.h"

#include <cstdint>
#include <string>

constexpr int nxoColorantMaxChannels = 10;
constexpr int nxoColorantLabSize = 10;

// Ink-control modes of a colorant list.
constexpr int nxoInkControlNone = 0;
constexpr int nxoInkControlWeightedSum = 1;
constexpr int nxoInkControlPriorities = 2;
constexpr int nxoInkControlMetamerism = 3;

class TColorantListBaseInfos {
public:
    virtual ~TColorantListBaseInfos() = default;
    virtual int useCMYKSeparation() const = 0;
    virtual NxoSignature colorSpace() const = 0;
    virtual int inkControl() const = 0;
};

class TColorant : public spectralInk {
public:
    TColorant();

    // Full tone L* 50, a* 0, b* 0; priority 0; limit 100; order position =
    // index; enabled; untouched; no ink, paper or name; no gradation.
    void reset();
    void setEnabled(int flag);
    int isEnabled() const { return enabled_; }
    // L*, a*, b* clamped to the Lab range; a measured colour replaces the
    // spectra (the ink name stays).
    void setFullToneLab(const double* lab);
    // The sample's Lab when there is a sample (L*, a*, b* truncated toward
    // zero to multiples of precision when 1e-9 < precision < 0.1); else
    // 50, 0, 0 when unset, else the stored ten values.
    void fullToneLab(double* lab, double precision) const;
    bool isUnset() const { return isInkEmpty() && untouched_ != 0; }
    void setInkPriority(double value) { priority_ = value; }
    double inkPriority() const { return priority_; }
    void setIndividualInkLimit(double value);
    // Clamped to 0..100.
    double individualInkLimit() const;
    void setOrderPosition(int position);
    int orderPosition() const { return orderPosition_; }
    // Index and order position.
    void setIndex(int index);
    int index() const { return index_; }
    void setList(const TColorantListBaseInfos* list) { list_ = list; }

    bool hasIndividualLimit() const;
    bool usesWeightedInkSum() const;
    bool usesInkPriority() const;
    bool persistsInkName() const;
    bool persistsSamples() const { return true; }

    // The default colorant's name and spectrum ("Cyan" for an unknown name).
    void setDefaultColorant(const char* name);
    // The ink name, or "Channel %d" with index + 1 when it is empty.
    void channelName(char* text, int length) const;
    std::string channelName() const;
    NxoErr copyFrom(const TColorant& other);
    bool equals(const TColorant& other) const;
    NxoGradationSampling& gradation() { return gradation_; }
    const NxoGradationSampling& gradation() const { return gradation_; }

    // The one-line text of the keyword: ink (short format), full tone without
    // a sample, the priority, and the limit where the channel has one. The
    // priority is kept whatever the ink control, so that a change of mode
    // loses none.
    NxoErr channelText(std::string* text) const;
    // 20203 for a text that does not read; the channel is then unchanged.
    NxoErr parseChannelText(const char* text);
    NxoErr writeChannelGroup(NxoParamTree* tree) const;
    // Nothing without the group; 20203 for values that do not read, numbers
    // that are not finite among them (the channel is then unchanged).
    NxoErr readChannelGroup(const NxoParamTree* tree);
    NxoErr writeToDataSet(TestChartDataInterface* set) const;
    // Nothing without the keyword; else parseChannelText's result.
    NxoErr readFromDataSet(const TestChartDataInterface* set);

    // "NXOMCCHANNEL%.2d" of this channel.
    std::string keywordName() const;

private:
    NxoErr readValues(const NxoParamTree* tree, bool withGroupEntries);

    std::int32_t enabled_ = 1;
    double fullTone_[nxoColorantLabSize] = {};
    std::int16_t orderPosition_ = 0;
    std::int16_t index_ = 0;
    double priority_ = 0;
    double limit_ = 100;
    std::int32_t untouched_ = 1;
    const TColorantListBaseInfos* list_ = nullptr;
    NxoGradationSampling gradation_;
};

// The tree's parameter text as one line: TABs dropped, line ends turned into
// blanks, double quotes into apostrophes.
NxoErr nxoParamTreeToLine(const NxoParamTree* tree, std::string* line);
// A one-line text back into the tree (apostrophes read as double quotes);
// 20203 when it does not read as parameter text.
NxoErr nxoParamTreeFromLine(NxoParamTree* tree, const char* line);
// The signature's channel values, each in the shortest "%g" form, joined by
// single blanks.
std::string nxoFormatValues(const double* values, NxoSignature signature);
// Up to ten numbers separated by blanks; each channel of the signature gets
// its number or 0. 20203 for a word that is not a finite number or more
// than ten.
NxoErr nxoParseValues(const char* text, NxoSignature signature, double* values);
void nxoSwapTenDoubles(double* a, double* b);
