// The colorant list: the inks of a printing condition. Up to ten ink
// channels (TColorant), the paper, two lights against which metamerism is
// minimised, the total ink limit, the ink-control mode, the colour space of
// the channel set and, for CMYK-based sets, the CMYK separation settings.
// The separation engine's parameters are filled from a list.
//
// Colour spaces of a list: the process spaces 'RGB ', 'CMY ', 'CMYK'; the
// extended spaces 'Vant' (six inks), 'C*R ', 'C*G ', 'C*B ' (CMYK and one of
// red, green, blue), 'C*RG', 'C*RB', 'C*GB' (two of them), 'C*R*' (all
// three); the n-colour spaces '2CLR'..'ACLR' and 'GRAY'. A list holds ten
// channels, so n-colour spaces beyond ten channels are refused.
//
// Persistence (NxoColorantListPersistence.cpp): the parameter-tree form,
// parameter files, the data-set keywords "NXOMCOPTIONS",
// "NXOMCCMYKSEPARATION" and "NXOMCCHANNEL01".."NXOMCCHANNEL10", and the
// small data sets of the solids made from a list. Every reader checks what
// it reads before it changes the list: a failed read leaves it as it was.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoColorant.h"
#include "print/NxoSeparationParams.h"
#include "print/NxoSeparationSettings.h"

#include <memory>
#include <string>

constexpr NxoErr nxoErrColorantListIntegerType = 5010; // "ColorDataType" stored as an integer

constexpr NxoSignature nxoSigVant = nxoFourCC("Vant");
constexpr NxoSignature nxoSigCMYKR = nxoFourCC("C*R ");
constexpr NxoSignature nxoSigCMYKG = nxoFourCC("C*G ");
constexpr NxoSignature nxoSigCMYKB = nxoFourCC("C*B ");
constexpr NxoSignature nxoSigCMYKRG = nxoFourCC("C*RG");
constexpr NxoSignature nxoSigCMYKRB = nxoFourCC("C*RB");
constexpr NxoSignature nxoSigCMYKGB = nxoFourCC("C*GB");
constexpr NxoSignature nxoSigCMYKRGB = nxoFourCC("C*R*");

class TColorantListInterface : public TColorantListBaseInfos {
public:
    virtual int channelCount() const = 0;
    virtual void setUseCMYKSeparation(int flag, int setNames) = 0;
    virtual double minimumTotalInkLimit() const = 0;
    virtual double maximumTotalInkLimit() const = 0;
    virtual void setInkControl(int mode) = 0;
    virtual bool isNColorSpace() const = 0;
    virtual void setSeparation(const NxoSeparationSettings* settings) = 0;
    virtual void getSeparation(NxoSeparationSettings** settings) const = 0;
    virtual void separationName(char* text, int length, int detailed) const = 0;
    // 20704 for a signature a list cannot hold; the list is then unchanged.
    virtual NxoErr setColorSpace(NxoSignature signature) = 0;
    virtual bool isExtendedSpace() const = 0;
    virtual NxoErr setMetamerismLight(int n, const double* spectrum, const char* name) = 0;
    virtual NxoErr getMetamerismLight(int n, double* spectrum, char* name, int length) const = 0;
    virtual int allEnabledHaveInkSamples() const = 0;
    virtual int enabledChannelCount() const = 0;
    virtual void saveCopy() = 0;
    virtual void restoreCopy() = 0;
    // The channel operations below answer 20003 (or do nothing) for a
    // channel index outside 0..9.
    virtual NxoErr setFullToneLab(int i, const double* lab) = 0;
    virtual NxoErr fullToneLab(int i, double* lab, double precision) const = 0;
    virtual NxoErr paperLab(int i, double* lab) const = 0;
    virtual NxoErr setInkSample(int i, const double* spectrum) = 0;
    virtual NxoErr getInkSample(int i, double* spectrum) const = 0;
    virtual NxoErr setPaperSample(int i, const double* spectrum) = 0;
    virtual bool hasInkSample(int i) const = 0;
    virtual NxoErr setChannelName(int i, const char* name) = 0;
    virtual NxoErr channelName(int i, char* text, int length) const = 0;
    virtual NxoErr setInkPriority(int i, double value) = 0;
    virtual double inkPriority(int i) const = 0;
    virtual NxoErr setIndividualInkLimit(int i, double value) = 0;
    virtual double individualInkLimit(int i) const = 0;
    virtual NxoErr setChannelEnabled(int i, int flag) = 0;
    virtual int isChannelEnabled(int i) const = 0;
    virtual bool isSeparatedChannel(int i) const = 0;
    virtual NxoErr loadInkFile(int i, const char* path) = 0;
    virtual int orderPosition(int i) const = 0;
    virtual NxoErr swapOrderPositions(int a, int b) = 0;
    virtual int channelAtOrderPosition(int position) const = 0;
    virtual bool isFixedInkSpace() const = 0;
    virtual int separatesCMYK() const = 0;
    virtual int alwaysTrue() const = 0;
};

class TColorantList : public TColorantListInterface {
public:
    TColorantList();
    TColorantList(const TColorantList&) = delete;
    TColorantList& operator=(const TColorantList&) = delete;
    ~TColorantList() override;

    int useCMYKSeparation() const override { return useSeparation_; }
    NxoSignature colorSpace() const override { return colorSpace_; }
    int inkControl() const override { return inkControl_; }
    int channelCount() const override;
    void setUseCMYKSeparation(int flag, int setNames) override;
    double minimumTotalInkLimit() const override;
    double maximumTotalInkLimit() const override;
    void setInkControl(int mode) override { inkControl_ = mode; }
    bool isNColorSpace() const override { return nxoIsNColorSignature(colorSpace_); }
    void setSeparation(const NxoSeparationSettings* settings) override;
    void getSeparation(NxoSeparationSettings** settings) const override;
    void separationName(char* text, int length, int detailed) const override;
    NxoErr setColorSpace(NxoSignature signature) override;
    bool isExtendedSpace() const override;
    NxoErr setMetamerismLight(int n, const double* spectrum, const char* name) override;
    NxoErr getMetamerismLight(int n, double* spectrum, char* name, int length) const override;
    int allEnabledHaveInkSamples() const override;
    int enabledChannelCount() const override;
    void saveCopy() override;
    void restoreCopy() override;
    NxoErr setFullToneLab(int i, const double* lab) override;
    NxoErr fullToneLab(int i, double* lab, double precision) const override;
    NxoErr paperLab(int i, double* lab) const override;
    NxoErr setInkSample(int i, const double* spectrum) override;
    NxoErr getInkSample(int i, double* spectrum) const override;
    NxoErr setPaperSample(int i, const double* spectrum) override;
    bool hasInkSample(int i) const override;
    NxoErr setChannelName(int i, const char* name) override;
    NxoErr channelName(int i, char* text, int length) const override;
    NxoErr setInkPriority(int i, double value) override;
    double inkPriority(int i) const override;
    NxoErr setIndividualInkLimit(int i, double value) override;
    double individualInkLimit(int i) const override;
    NxoErr setChannelEnabled(int i, int flag) override;
    int isChannelEnabled(int i) const override;
    bool isSeparatedChannel(int i) const override;
    NxoErr loadInkFile(int i, const char* path) override;
    int orderPosition(int i) const override;
    NxoErr swapOrderPositions(int a, int b) override;
    int channelAtOrderPosition(int position) const override;
    bool isFixedInkSpace() const override;
    int separatesCMYK() const override { return useSeparation_; }
    int alwaysTrue() const override { return 1; }

    // Total ink limit 600, separation off, no ink control, settings of
    // preset 4, every channel reset, the paper "ShinyWhite", the lights D50
    // and TL84. No colour space is set.
    void setDefaults();
    NxoErr copyFrom(const TColorantList& other);
    TColorantList& assign(const TColorantList& other);

    TColorant* channel(int i);
    const TColorant* channel(int i) const;
    // The n-th enabled channel (null past the last).
    TColorant* enabledChannel(int n);
    const TColorant* enabledChannel(int n) const;
    // -1 past the last enabled channel.
    int enabledChannelIndex(int n) const;
    void setTotalInkLimit(double value) { totalInkLimit_ = value; }
    // The stored limit raised to the minimum, then lowered to the maximum.
    double totalInkLimit() const;
    void setDefaultColorant(int i, const char* name);
    void setOrderPositions(const int* values);
    int getOrderPositions(int* values) const;
    int orderPositionOf(int i) const { return orderPosition(i); }
    void compactOrder(int* values, int* count) const;
    void darkestInkAmounts(double* values) const;
    void shadowInkAmounts(double* values) const;
    void fillSeparationParams(NxoSeparationParams* params) const;
    bool isEmpty() const { return enabledChannelCount() == 0; }
    bool isProcessSpace() const;
    bool hasFixedInkSet() const { return isExtendedSpace() || isProcessSpace(); }
    spectralPaper& paper() { return paper_; }
    const spectralPaper& paper() const { return paper_; }
    const spectralInk& metamerismLight(int n) const { return lights_[clampLight(n)]; }
    const NxoSeparationSettings* separation() const { return settings_; }
    // 1 for a process space (nothing done); else the n-colour space of the
    // channel count with the separation off, and 0.
    int makePlainNColor();
    // Channels 1 to 3 take channel 0's priority.
    void spreadBlackPriority();

    // Persistence.
    NxoErr writeOptions(NxoParamTree* tree) const;
    // 5010 for an integer "ColorDataType" (the list is then a plain '2CLR'
    // list); 20704 for a colour space a list cannot hold, 20203 for values
    // that do not read; the list is unchanged then.
    NxoErr readOptions(const NxoParamTree* tree);
    // The file's error when it cannot be written.
    NxoErr writeOptionsFile(const char* path) const;
    // A chart file through readFromDataSet, else a parameter file through readOptions.
    NxoErr readFile(const char* path);
    NxoErr writeToDataSet(TestChartDataInterface* set) const;
    NxoErr writeToManyColourDataSet(TestChartDataInterface* set) const;
    // 20704 for a set that is not a device space a list can hold; 20203 for a
    // keyword that does not read. The list is unchanged then.
    NxoErr readFromDataSet(const TestChartDataInterface* set);
    NxoErr optionsText(std::string* text) const;
    NxoErr parseOptionsText(const char* text);
    // An empty text for a list without settings.
    NxoErr writeCMYKSeparationText(std::string* text) const;
    // Null: separation off with the settings of preset 0.
    NxoErr readCMYKSeparationText(const char* text);
    NxoErr makeSolidsDataSet(TestChartDataImplementation** out) const;
    NxoErr makeLabDataSet(TestChartDataImplementation** out) const;
    NxoErr makeSpectralDataSet(TestChartDataImplementation** out) const;
    NxoErr setFullToneLabsFromDataSet(const TestChartDataInterface* set);

private:
    static int clampLight(int n) { return n < 0 ? 0 : n > 1 ? 1 : n; }
    static bool validChannel(int i) { return i >= 0 && i < nxoColorantMaxChannels; }
    void applyColorSpace(NxoSignature signature);
    void inkAmounts(double* values, double shareCap, double rgbValue, double blackValue) const;
    // The parts of the readers, on a scratch copy.
    NxoErr readOptionsInto(const NxoParamTree* tree);
    NxoErr readFromDataSetInto(const TestChartDataInterface* set);
    NxoErr parseOptionsInto(const char* text);
    NxoErr readSeparationInto(const char* text);

    TColorant channels_[nxoColorantMaxChannels];
    spectralPaper paper_;
    double totalInkLimit_ = 600;
    int useSeparation_ = 0;
    NxoSeparationSettings* settings_ = nullptr;
    int inkControl_ = 0;
    NxoSignature colorSpace_ = 0;
    spectralInk lights_[2];
    std::unique_ptr<TColorantList> saved_;
};

// Channels 0 to 3 get the default colorants "Cyan", "Magenta", "Yellow", "Black".
void nxoSetCMYKChannelNames(TColorant* channels);
// The order of the ink amounts: a before b when its full tone (precision 0)
// is darker.
bool nxoCompareLightness(const TColorant& a, const TColorant& b);
// 1 when the set has the keyword "NXOMCOPTIONS" and a signature other than
// 'RGB ', 'spkt' or a colorimetric one.
int nxoDataSetHasColorantOptions(const TestChartDataInterface* set);
bool nxoIsFiveToEightChannels(int count);
// The channels of a list in that colour space (at most ten).
int nxoColorantChannelCount(NxoSignature signature);
// 1 for a signature a colorant list can hold.
bool nxoIsColorantListSpace(NxoSignature signature);
