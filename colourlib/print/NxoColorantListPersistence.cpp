// The colorant list's persistence: the parameter-tree form and parameter
// files, the data-set keywords, and the small data sets made from a list.
#include "colour/NxoColourErrors.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoParamValues.h"
#include "print/NxoColorantList.h"

#include "charts/NxoChartTextReader.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

// Frees a parameter tree held by a TreePtr, so every early return in the writers and readers below
// releases the scratch tree it built.
struct TreeDeleter {
    void operator()(NxoParamTree* tree) const { nxoParamTreeDispose(tree, 1); }
};
using TreePtr = std::unique_ptr<NxoParamTree, TreeDeleter>;

// Frees a chart data set held by a SetPtr. The makers below release the pointer into *out only
// after every patch is written, so a failed setValues frees the set and leaves *out null.
struct SetDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// Index k names the group of light k, both when reading and when writing.
const char* const lightGroups[2] = {"MinMetamerismLight01", "MinMetamerismLight02"};

bool validInkControl(int mode)
{
    // Accepts only modes from nxoInkControlNone to nxoInkControlMetamerism inclusive.
    return mode >= nxoInkControlNone && mode <= nxoInkControlMetamerism;
}

// Reads the ink control and, present, the two light groups into the list.
NxoErr readInkControlAndLights(TColorantList& list, const NxoParamTree* tree)
{
    // The current mode is the default, so a tree without "InkControl" keeps it. An out-of-range
    // value fails with the data-conversion error before anything is set.
    const int mode = nxoParamGetInt(tree, "InkControl", list.inkControl());
    if (!validInkControl(mode))
        return nxoErrDataConversion;
    list.setInkControl(mode);
    // A missing group is skipped and that light keeps its value. A group that reads but gives no
    // sample36 spectrum is also skipped, not reported.
    for (int k = 0; k < 2; ++k) {
        const NxoParamTree* group = nxoParamTreeFindGroup(tree, lightGroups[k]);
        if (!group)
            continue;
        spectralInk light;
        if (const NxoErr err = light.readInk(group, nxoSpectrumBands, 1, 1))
            return err;
        double spectrum[nxoSpectrumBands];
        if (light.sample36(spectrum) == nxoNoErr)
            if (const NxoErr err = list.setMetamerismLight(k, spectrum, light.inkName()))
                return err;
    }
    return nxoNoErr;
}

// Both lights are always written. shortFormat is 1 for the one-line options text and 0 for the
// parameter tree, and a group that cannot be created counts as out of memory.
NxoErr writeLights(const TColorantList& list, NxoParamTree* tree, int shortFormat)
{
    for (int k = 0; k < 2; ++k) {
        NxoParamTree* group = nxoParamTreeGroup(tree, lightGroups[k]);
        if (!group)
            return nxoErrNoMemory;
        if (const NxoErr err = list.metamerismLight(k).writeInk(group, 1, 1, shortFormat, 0))
            return err;
    }
    return nxoNoErr;
}

// "UseCMYKSep" the same way from either stored form: switched off, channels
// 1 to 4 lose the CMYK colorants, so that the channel entries read after it
// give back exactly what they store; switched on, they take them.
void readSeparationSwitch(TColorantList& list, const NxoParamTree* tree)
{
    // Even with no "UseCMYKSep" key, the current switch is applied again with setNames 1, so the
    // channel names are rewritten either way.
    list.setUseCMYKSeparation(nxoParamGetBool(tree, "UseCMYKSep", list.useCMYKSeparation()), 1);
}

NxoErr readTotalInkLimit(TColorantList& list, const NxoParamTree* tree)
{
    // A missing limit is not an error and keeps the stored value. A present value that does not
    // parse gives the data-conversion error. No range is checked here, because totalInkLimit()
    // clamps on read.
    if (!nxoParamExists(tree, "TotalInkLimit"))
        return nxoNoErr;
    double limit = 0;
    if (!nxoParamReadDouble(tree, "TotalInkLimit", &limit))
        return nxoErrDataConversion;
    list.setTotalInkLimit(limit);
    return nxoNoErr;
}

// The settings of preset 0 overlaid by the group "Separation" of the tree
// (null: preset 0 alone). 20203 for values the settings refuse.
NxoErr separationFromTree(TColorantList& list, const NxoParamTree* tree)
{
    // Fresh settings start from preset 0, so keys missing from the tree fall back to preset 0, not
    // to the list's current settings. nxoErrNotFound counts as success, and the local settings are
    // disposed on every path after setSeparation.
    NxoSeparationSettings* settings = nxoSeparationSettingsNew();
    if (!settings)
        return nxoErrNoMemory;
    nxoSeparationSettingsPreset(settings, 0);
    const NxoErr err = tree ? nxoSeparationSettingsRead(settings, tree) : nxoNoErr;
    if (err == nxoNoErr || err == nxoErrNotFound)
        list.setSeparation(settings);
    nxoSeparationSettingsDispose(settings);
    return err == nxoNoErr || err == nxoErrNotFound ? nxoNoErr : nxoErrDataConversion;
}

NxoErr keywordToSet(TestChartDataInterface* set, const char* name, NxoErr err, const std::string& text)
{
    // An error from the text builder is passed on and the set is left untouched. text is taken by
    // reference and read only in the body, so it already holds the text that the builder in the
    // same call wrote.
    return err ? err : set->setKeyword(name, text.c_str());
}

} // namespace

int nxoDataSetHasColorantOptions(const TestChartDataInterface* set)
{
    // keyword returns null when the set lacks the keyword.
    if (!set || !set->keyword("NXOMCOPTIONS", nullptr))
        return 0;
    const NxoSignature signature = set->signature();
    return signature == nxoSigRGB || signature == nxoSigSpectrum || nxoIsColorimetricSignature(signature) ? 0 : 1;
}

// Runs read on a copy of the list and takes the copy over when it succeeded
// (or, for 5010, ended in a defined state).
template <typename Read>
NxoErr readIntoCopy(TColorantList& list, Read read)
{
    // The copy starts as a full copy of the list, so fields the source does not mention keep their
    // current values. If the copy cannot be made, the list is not touched.
    std::unique_ptr<TColorantList> copy(new (std::nothrow) TColorantList);
    if (!copy)
        return nxoErrNoMemory;
    NxoErr err = copy->copyFrom(list);
    if (!err)
        err = read(*copy);
    // For 5010 the copy holds the plain '2CLR' list, which is committed while 5010 is still
    // returned. An error from committing the copy takes precedence.
    if (err == nxoNoErr || err == nxoErrColorantListIntegerType) {
        const NxoErr copied = list.copyFrom(*copy);
        return copied ? copied : err;
    }
    return err;
}

// A process space writes only "ColorDataType", plus the separation group for 'CMYK'. Every other
// space also writes the limit, ink control, lights, paper and channels, in the order
// readOptionsInto reads them.
NxoErr TColorantList::writeOptions(NxoParamTree* tree) const
{
    if (!tree)
        return nxoErrBadArgument;
    char space[8];
    NxoErr err = nxoParamSetText(tree, "ColorDataType", nxoSignatureToString(colorSpace_, space));
    const bool process = isProcessSpace();
    if (!err && !process)
        err = nxoParamSetDouble(tree, "TotalInkLimit", totalInkLimit());
    if (!err && !process)
        err = nxoParamSetInt(tree, "InkControl", inkControl_);
    if (!err && (!process || colorSpace_ == nxoSigCMYK)) {
        NxoParamTree* group = nxoParamTreeGroup(tree, "CmykSeparationOptions");
        // The switch is written even when there are no settings, and then the group holds it
        // alone.
        err = group ? nxoParamSetBool(group, "UseCMYKSep", useSeparation_ != 0) : nxoErrNoMemory;
        if (!err && settings_)
            err = nxoSeparationSettingsWrite(settings_, group);
    }
    if (err || process)
        return err;
    // The lights are kept whatever the ink control, so that a change of mode
    // loses neither.
    err = writeLights(*this, tree, 0);
    if (!err)
        err = paper_.writePaper(tree, 0);
    // Only the channels of the colour space are written, not all ten.
    for (int i = 0; i < channelCount() && !err; ++i)
        err = channels_[i].writeChannelGroup(tree);
    return err;
}

NxoErr TColorantList::readOptions(const NxoParamTree* tree)
{
    if (!tree)
        return nxoErrBadArgument;
    return readIntoCopy(*this, [tree](TColorantList& list) { return list.readOptionsInto(tree); });
}

NxoErr TColorantList::readOptionsInto(const NxoParamTree* tree)
{
    // An integer "ColorDataType" makes the scratch list '2CLR' and stops there, and readIntoCopy
    // commits that result with 5010.
    if (nxoParamTreeTypeOf(tree, "ColorDataType") == nxoParamInt) {
        setColorSpace(nxoNColorSignature(2));
        return nxoErrColorantListIntegerType;
    }
    // A tree without "ColorDataType" is read as 'CMYK'. A space a list cannot hold fails with
    // 20704 before anything else is read.
    if (const NxoErr err = setColorSpace(nxoStringToSignature(nxoParamGetText(tree, "ColorDataType", "CMYK"))))
        return err;
    const bool process = isProcessSpace();
    if (!process)
        if (const NxoErr err = readInkControlAndLights(*this, tree))
            return err;
    if (!process || colorSpace_ == nxoSigCMYK) {
        // A missing group keeps the current switch and settings. The switch is read first, then
        // the settings, and any settings error other than nxoErrNotFound becomes the
        // data-conversion error.
        if (const NxoParamTree* group = nxoParamTreeFindGroup(tree, "CmykSeparationOptions")) {
            readSeparationSwitch(*this, group);
            const NxoErr err = nxoSeparationSettingsRead(settings_, group);
            if (err != nxoNoErr && err != nxoErrNotFound)
                return nxoErrDataConversion;
        }
    }
    if (process)
        return nxoNoErr;
    // The paper and channels are read only after the colour space is set, because channelCount()
    // depends on it. The limit is read last.
    if (const NxoErr err = paper_.readPaper(tree, nxoSpectrumBands))
        return err;
    for (int i = 0; i < channelCount(); ++i)
        if (const NxoErr err = channels_[i].readChannelGroup(tree))
            return err;
    return readTotalInkLimit(*this, tree);
}

NxoErr TColorantList::writeOptionsFile(const char* path) const
{
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    const NxoErr err = writeOptions(tree.get());
    // The tree is freed by TreePtr whether the write or the file save fails.
    return err ? err : nxoParamTreeWriteFile(tree.get(), path);
}

NxoErr TColorantList::readFile(const char* path)
{
    TestChartDataImplementation* loaded = nullptr;
    // A file that loads as a chart is read only as a data set. If that read then fails, for
    // example with 20704 for a Lab chart, the error is returned with no retry as a parameter file.
    if (nxoLoadChartFile(path, 0, 1, 1, &loaded) == nxoNoErr && loaded) {
        SetPtr set(loaded);
        return readFromDataSet(set.get());
    }
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    const NxoErr err = nxoParamTreeReadFile(tree.get(), path);
    return err ? err : readOptions(tree.get());
}

NxoErr TColorantList::writeToDataSet(TestChartDataInterface* set) const
{
    if (!set)
        return nxoErrBadArgument;
    const bool process = isProcessSpace();
    NxoErr err = nxoNoErr;
    std::string text;
    if (!process)
        err = keywordToSet(set, "NXOMCOPTIONS", optionsText(&text), text);
    if (!err && (!process || colorSpace_ == nxoSigCMYK) && settings_)
        err = keywordToSet(set, "NXOMCCMYKSEPARATION", writeCMYKSeparationText(&text), text);
    for (int i = 0; i < channelCount() && !process && !err; ++i)
        err = channels_[i].writeToDataSet(set);
    return err;
}

NxoErr TColorantList::writeToManyColourDataSet(TestChartDataInterface* set) const
{
    if (!set)
        return nxoErrBadArgument;
    return nxoIsManyColorSignature(set->signature()) ? writeToDataSet(set) : nxoNoErr;
}

NxoErr TColorantList::readFromDataSet(const TestChartDataInterface* set)
{
    if (!set)
        return nxoErrBadArgument;
    const NxoSignature signature = set->signature();
    // Only device spaces pass. For example, an n-colour set of six channels is accepted, while one
    // of twelve channels gives 20704 before a copy is made.
    const bool device = signature == nxoSigRGB || signature == nxoSigCMY || signature == nxoSigCMYK
                        || (nxoIsNColorSignature(signature) && nxoChannelCount(signature) <= nxoColorantMaxChannels);
    if (!device)
        return nxoErrUnknownSignature;
    return readIntoCopy(*this, [set](TColorantList& list) { return list.readFromDataSetInto(set); });
}

NxoErr TColorantList::readFromDataSetInto(const TestChartDataInterface* set)
{
    const NxoSignature signature = set->signature();
    // The space is stored directly. readFromDataSet has already accepted it, and the branches
    // below supply the names and the separation switch.
    colorSpace_ = signature;
    if (signature == nxoSigRGB) {
        const char* names[] = {"Red", "Green", "Blue"};
        for (int i = 0; i < 3; ++i)
            channels_[i].setDefaultColorant(names[i]);
    } else if (const char* options = set->keyword("NXOMCOPTIONS", nullptr)) {
        if (const NxoErr err = parseOptionsInto(options))
            return err;
    } else if (signature == nxoSigCMYK) {
        // A 'CMYK' set without options turns separation on and names the CMYK channels.
        setUseCMYKSeparation(1, 1);
    } else {
        // This covers 'CMY ' and n-colour sets without options. For example, '6CLR' names its
        // first eight channels and turns separation on because 6 > 4, while '3CLR' and 'CMY '
        // leave it off.
        const char* names[] = {"Cyan",      "Magenta",   "Yellow",    "Black",
                               "Channel 5", "Channel 6", "Channel 7", "Channel 8"};
        for (int i = 0; i < 8; ++i)
            channels_[i].setDefaultColorant(names[i]);
        setUseCMYKSeparation(channelCount() > 4, 0);
    }
    const bool process = isProcessSpace();
    // Process spaces other than 'CMYK' ignore the separation keyword, and no process space reads
    // per-channel keywords.
    if (!process || colorSpace_ == nxoSigCMYK)
        if (const char* separation = set->keyword("NXOMCCMYKSEPARATION", nullptr))
            if (const NxoErr err = readSeparationInto(separation))
                return err;
    for (int i = 0; i < channelCount() && !process; ++i)
        if (const NxoErr err = channels_[i].readFromDataSet(set))
            return err;
    return nxoNoErr;
}

NxoErr TColorantList::optionsText(std::string* text) const
{
    TreePtr tree(nxoParamTreeNew());
    // A tree that cannot be created reports no memory, even when text is null.
    if (!tree || !text)
        return tree ? nxoErrBadArgument : nxoErrNoMemory;
    NxoErr err = paper_.writePaper(tree.get(), 0);
    // "ColorDataType" is written only for five to eight channels, the only counts for which
    // parseOptionsInto reads it back.
    if (!err && nxoIsFiveToEightChannels(channelCount())) {
        char space[8];
        err = nxoParamSetText(tree.get(), "ColorDataType", nxoSignatureToString(colorSpace_, space));
    }
    if (!err)
        err = nxoParamSetDouble(tree.get(), "TotalInkLimit", totalInkLimit());
    if (!err)
        err = nxoParamSetInt(tree.get(), "InkControl", inkControl_);
    if (!err)
        err = writeLights(*this, tree.get(), 1);
    return err ? err : nxoParamTreeToLine(tree.get(), text);
}

NxoErr TColorantList::parseOptionsText(const char* text)
{
    if (!text)
        return nxoErrBadArgument;
    // On any failure the list keeps its old state, because parsing works on the copy.
    return readIntoCopy(*this, [text](TColorantList& list) { return list.parseOptionsInto(text); });
}

NxoErr TColorantList::parseOptionsInto(const char* text)
{
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    if (const NxoErr err = nxoParamTreeFromLine(tree.get(), text))
        return err;
    // The space is considered only for five to eight channels. For example, "Vant" (six inks) in a
    // six-channel set becomes the colour space, while "C*R " (five) there gives the
    // data-conversion error.
    const char* space = nxoParamGetText(tree.get(), "ColorDataType", nullptr);
    if (space && nxoIsFiveToEightChannels(channelCount())) {
        // It names the ink set of the data set's channels, never another count.
        const NxoSignature signature = nxoStringToSignature(space);
        if (!nxoIsColorantListSpace(signature))
            return nxoErrUnknownSignature;
        if (nxoColorantChannelCount(signature) != channelCount())
            return nxoErrDataConversion;
        if (const NxoErr err = setColorSpace(signature))
            return err;
    }
    // Paper, then limit, then ink control and lights, and the first failure ends the parse.
    if (const NxoErr err = paper_.readPaper(tree.get(), nxoSpectrumBands))
        return err;
    if (const NxoErr err = readTotalInkLimit(*this, tree.get()))
        return err;
    return readInkControlAndLights(*this, tree.get());
}

NxoErr TColorantList::writeCMYKSeparationText(std::string* text) const
{
    if (!text)
        return nxoErrBadArgument;
    // The text is cleared first, so a list without settings yields an empty text. writeToDataSet
    // reuses one string for both keywords, and clearing keeps the earlier text out.
    text->clear();
    if (!settings_)
        return nxoNoErr;
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    NxoErr err = nxoParamSetBool(tree.get(), "UseCMYKSep", useSeparation_ != 0);
    if (!err)
        err = nxoSeparationSettingsWrite(settings_, tree.get());
    return err ? err : nxoParamTreeToLine(tree.get(), text);
}

NxoErr TColorantList::readCMYKSeparationText(const char* text)
{
    // Null text is allowed here and handled by readSeparationInto.
    return readIntoCopy(*this, [text](TColorantList& list) { return list.readSeparationInto(text); });
}

NxoErr TColorantList::readSeparationInto(const char* text)
{
    if (!text) {
        // With null, setNames is 0, so the channel names are left as they are.
        setUseCMYKSeparation(0, 0);
        return separationFromTree(*this, nullptr);
    }
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    if (const NxoErr err = nxoParamTreeFromLine(tree.get(), text))
        return err;
    // The switch comes from the line (default: the current switch). The settings become preset 0
    // overlaid by the line, not the current settings overlaid.
    readSeparationSwitch(*this, tree.get());
    return separationFromTree(*this, tree.get());
}

// Makes n+1 patches for n enabled channels, where patch i sets slot i to full tone. For example,
// 'Vant' with six enabled channels gives a six-channel n-colour set of seven patches with 100 in
// one slot each. RGB uses 255, and the last patch is not written here.
NxoErr TColorantList::makeSolidsDataSet(TestChartDataImplementation** out) const
{
    if (!out)
        return nxoErrBadArgument;
    *out = nullptr;
    const int n = enabledChannelCount();
    const NxoSignature signature = isExtendedSpace() ? nxoNColorSignature(n) : colorSpace_;
    // A list with no colour space set, as after setDefaults, gives 20704.
    if (signature == 0)
        return nxoErrUnknownSignature;
    SetPtr set(nxoCreateChartData(signature, n + 1, 1));
    if (!set)
        return nxoErrNoMemory;
    for (int i = 0; i < n; ++i) {
        double values[nxoColorantLabSize] = {};
        values[i] = colorSpace_ == nxoSigRGB ? 255 : 100;
        if (const NxoErr err = set->setValues(std::int16_t(i), values))
            return err;
    }
    *out = set.release();
    return nxoNoErr;
}

NxoErr TColorantList::makeLabDataSet(TestChartDataImplementation** out) const
{
    if (!out)
        return nxoErrBadArgument;
    *out = nullptr;
    const int n = enabledChannelCount();
    SetPtr set(nxoCreateChartData(nxoSigLab, n + 1, 1));
    if (!set)
        return nxoErrNoMemory;
    double lab[nxoColorantLabSize] = {};
    for (int i = 0; i < n; ++i) {
        // Full tones use precision 0, and the result code of fullToneLab is not checked. lab is
        // reused for each patch.
        enabledChannel(i)->fullToneLab(lab, 0);
        if (const NxoErr err = set->setValues(std::int16_t(i), lab))
            return err;
    }
    double paperValues[nxoColorantLabSize] = {};
    // For RGB the last patch stays at zero. Otherwise it holds the paper's Lab values.
    if (colorSpace_ != nxoSigRGB)
        paper_.paperLab(paperValues);
    if (const NxoErr err = set->setValues(std::int16_t(n), paperValues))
        return err;
    *out = set.release();
    return nxoNoErr;
}

NxoErr TColorantList::makeSpectralDataSet(TestChartDataImplementation** out) const
{
    if (!out)
        return nxoErrBadArgument;
    *out = nullptr;
    // Every enabled channel must have an ink sample, or nothing is made.
    if (!allEnabledHaveInkSamples())
        return nxoErrNoSpectrum;
    const int n = enabledChannelCount();
    SetPtr set(nxoCreateChartData(nxoSigSpectrum, n + 1, 1));
    if (!set)
        return nxoErrNoMemory;
    double spectrum[nxoSpectrumBands];
    for (int i = 0; i < n; ++i) {
        enabledChannel(i)->sample36(spectrum);
        if (const NxoErr err = set->setValuesAny(std::int16_t(i), spectrum))
            return err;
    }
    // Bands that getPaper does not fill stay at zero.
    std::fill_n(spectrum, nxoSpectrumBands, 0.0);
    paper_.getPaper(spectrum, nxoSpectrumBands);
    if (const NxoErr err = set->setValuesAny(std::int16_t(n), spectrum))
        return err;
    *out = set.release();
    return nxoNoErr;
}

NxoErr TColorantList::setFullToneLabsFromDataSet(const TestChartDataInterface* set)
{
    // A null set is accepted and changes nothing.
    if (!set)
        return nxoNoErr;
    const NxoSignature signature = set->signature();
    if (!nxoIsColorimetricSignature(signature))
        return nxoErrUnknownSignature;
    const int n = enabledChannelCount();
    // The set needs at least one patch per enabled channel. Extra patches are ignored.
    if (set->count() < n)
        return nxoErrBadArgument;
    // Patch i is converted to Lab and stored in the i-th enabled channel. Channels before a
    // failing patch keep their new values, since this runs on the list itself, not on a copy.
    for (int i = 0; i < n; ++i) {
        NxoColorValues values{};
        NxoColorValues lab{};
        if (const NxoErr err = set->getValues(std::int16_t(i), values.v))
            return err;
        if (const NxoErr err = nxoConvertColor(signature, values, nxoSigLab, &lab))
            return err;
        enabledChannel(i)->setFullToneLab(lab.v);
    }
    return nxoNoErr;
}
