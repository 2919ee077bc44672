/*
 * Keeps spectral measurements of a paper and of an ink printed on it, each as a pair of spectra
 * (one plain, one UV) with a name, and reads and writes them as parameter tree entries.
 * spectralInk builds on spectralPaper: clearing, writing, reading and copying an ink first handle
 * the paper part through the paper methods. Reading checks every spectrum entry before anything is
 * stored, so a malformed entry leaves the record's spectra as they were. Decoded names pass
 * through one process-wide buffer, which each nxoDecodeName call overwrites.
 */
#include "print/NxoSpectralInk.h"

#include "colour/NxoSpectral.h"
#include "foundation/NxoCharSets.h"
#include "foundation/NxoParamValues.h"

#include <cstring>

namespace {

// Shared by every nxoDecodeName call. The returned pointer is valid only until the next call, so
// callers copy the text at once, as readName's callers do through storeName.
char decodedName[2048];

bool hasHighByte(const char* text)
{
    // Any byte outside 7-bit ASCII makes writeName record "WinAnsi" as the name's encoding.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p > 126)
            return true;
    return false;
}

// Copies at most 79 bytes of name, without double quotes and apostrophes.
void storeName(char* field, const char* name)
{
    int n = 0;
    // Characters are dropped rather than replaced, so a name of "a'b" is stored as "ab"; a null
    // name stores an empty one.
    for (const char* p = name ? name : ""; *p && n < nxoInkNameSize - 1; ++p)
        if (*p != '"' && *p != '\'')
            field[n++] = *p;
    field[n] = '\0';
}

void copyName(const char* field, char* text, int length)
{
    if (!text || length < 1)
        return;
    // strncpy stops at length − 1 bytes and the next line terminates the text, so a short buffer
    // receives a truncated but terminated name.
    std::strncpy(text, field, std::size_t(length) - 1);
    text[length - 1] = '\0';
}

NxoErr setVector(NxoSpectrumVector& vector, const double* values, int count)
{
    // Counts from 1 up to nxoSpectrumBands are accepted; 0 clears the vector, and then values may
    // be null.
    if (count < 0 || count > nxoSpectrumBands || (count > 0 && !values))
        return nxoErrBadArgument;
    if (count == 0) {
        nxoClearVector(vector);
        return nxoNoErr;
    }
    return vector.assign(values, 1, count);
}

NxoErr getVector(const NxoSpectrumVector& vector, double* values, int count)
{
    if (vector.count() == 0)
        return nxoErrNoSpectrum;
    // Copies min(count, stored) values and leaves the rest of the caller's array untouched. An
    // empty vector returns nxoErrNoSpectrum and copies nothing.
    const int n = count < vector.count() ? count : vector.count();
    for (int i = 0; i < n; ++i)
        values[i] = *vector.at(i);
    return nxoNoErr;
}

NxoErr copyVector(NxoSpectrumVector& target, const NxoSpectrumVector& source)
{
    if (source.count() == 0) {
        nxoClearVector(target);
        return nxoNoErr;
    }
    return target.assign(source.data(), 1, source.count());
}

void labOf(const NxoSpectrumVector& vector, double* lab)
{
    lab[0] = lab[1] = lab[2] = 0;
    if (vector.count() == 0)
        return;
    // The zeroed array pads a vector shorter than nxoSpectrumBands before conversion.
    double spectrum[nxoSpectrumBands] = {};
    getVector(vector, spectrum, nxoSpectrumBands);
    NxoColorValues out{};
    // A failed conversion leaves Lab at 0, 0, 0, as an empty vector does.
    if (nxoSpectrumToColor(spectrum, nxoSigLab, &out) == nxoNoErr)
        for (int k = 0; k < 3; ++k)
            lab[k] = out.v[k];
}

NxoErr writeVector(NxoParamTree* tree, const char* key, const NxoSpectrumVector& vector, int shortFormat)
{
    // An empty vector writes nothing; it does not delete an entry that is already in the tree.
    return vector.count() > 0 ? nxoParamSetDoubleList(tree, key, vector.data(), vector.count(), shortFormat) : nxoNoErr;
}

// A spectrum entry of exactly count numbers. found is false for an absent
// entry; 20203 for one that does not read as count numbers.
NxoErr readVector(const NxoParamTree* tree, const char* key, int count, double* values, bool* found)
{
    *found = nxoParamExists(tree, key) != 0;
    if (!*found)
        return nxoNoErr;
    // A requested count outside the list limit counts as bad data, but only for an entry that
    // exists.
    if (count < 1 || count > nxoParamListMax)
        return nxoErrInkDataBad;
    // n goes in as room and comes back as the number read, so a list with more or fewer numbers
    // than count is refused.
    int n = count;
    if (nxoParamGetDoubleList(tree, key, &n, values) != nxoNoErr || n != count)
        return nxoErrInkDataBad;
    return nxoNoErr;
}

NxoErr writeName(NxoParamTree* tree, const char* key, const char* encodingKey, const char* name)
{
    // An empty name writes no text entry, yet the encoding call still runs, and it removes any
    // stale encoding entry, because an empty name has no high byte.
    if (name[0]) {
        if (const NxoErr err = nxoParamSetText(tree, key, name))
            return err;
    }
    return nxoWriteNameEncoding(tree, encodingKey, name);
}

// The stored name decoded with its encoding; null when absent or empty, since
// an empty name is written as no name: read back, it keeps the name there was.
const char* readName(const NxoParamTree* tree, const char* key, const char* encodingKey)
{
    const char* name = nxoParamGetText(tree, key, nullptr);
    if (!name || !name[0])
        return nullptr;
    // A missing encoding entry passes an empty encoding, which leaves the text undecoded.
    const char* decoded = nxoDecodeName(name, nxoParamGetText(tree, encodingKey, ""));
    return decoded && decoded[0] ? decoded : nullptr;
}

// Two spectra read together: both or neither are stored.
struct SpectrumPair {
    double first[nxoSpectrumBands] = {};
    double second[nxoSpectrumBands] = {};
    bool hasFirst = false;
    bool hasSecond = false;

    NxoErr read(const NxoParamTree* tree, const char* firstKey, const char* secondKey, int count)
    {
        const NxoErr err = readVector(tree, firstKey, count, first, &hasFirst);
        // The second entry is read only when the first succeeded; an absent entry is not an error.
        return err ? err : readVector(tree, secondKey, count, second, &hasSecond);
    }
    NxoErr store(NxoSpectrumVector& a, NxoSpectrumVector& b, int count) const
    {
        // An absent spectrum keeps the vector's current contents rather than clearing it.
        NxoErr err = hasFirst ? setVector(a, first, count) : nxoNoErr;
        if (!err && hasSecond)
            err = setVector(b, second, count);
        return err;
    }
};

} // namespace

void nxoClearVector(NxoSpectrumVector& vector)
{
    vector.resize(0);
}

const char* nxoDecodeName(const char* text, const char* encoding)
{
    const char* source = text ? text : "";
    char converted[sizeof decodedName];
    // Only "MacRoman" is converted. If the conversion fails, or the encoding is anything else, the
    // raw text is used.
    if (encoding && std::strcmp(encoding, "MacRoman") == 0
        && nxoConvertMacRomanInto(source, 0, converted, sizeof converted) == nxoNoErr)
        source = converted;
    // Text longer than 2047 bytes is cut to fit the shared buffer.
    std::strncpy(decodedName, source, sizeof decodedName - 1);
    decodedName[sizeof decodedName - 1] = '\0';
    return decodedName;
}

NxoErr nxoWriteNameEncoding(NxoParamTree* tree, const char* key, const char* text)
{
    if (hasHighByte(text ? text : ""))
        return nxoParamSetText(tree, key, "WinAnsi");
    // Deleting the key keeps a pure-ASCII name from inheriting an encoding left by an earlier
    // name.
    if (nxoParamExists(tree, key))
        return nxoParamTreeDelete(tree, key);
    return nxoNoErr;
}

spectralPaper::spectralPaper()
{
    paperName_[0] = '\0';
}

spectralPaper::~spectralPaper() = default;

void spectralPaper::clearPaper()
{
    nxoClearVector(paper_);
    nxoClearVector(paperUV_);
    paperName_[0] = '\0';
    // 1 is also what readPaper assumes when "BrightenerMightBePresent" is absent.
    brightener_ = 1;
}

bool spectralPaper::hasFullPaper() const
{
    // Both spectra must have exactly nxoSpectrumBands values; a shorter one counts as incomplete.
    return paper_.count() == nxoSpectrumBands && paperUV_.count() == nxoSpectrumBands;
}

NxoErr spectralPaper::setPaper(const double* values, int count)
{
    return setVector(paper_, values, count);
}

NxoErr spectralPaper::setPaperUV(const double* values, int count)
{
    return setVector(paperUV_, values, count);
}

NxoErr spectralPaper::setPaperVector(const NxoSpectrumVector& vector)
{
    // A count of 0 clears paper_ through copyVector.
    return vector.count() > nxoSpectrumBands ? nxoErrBadArgument : copyVector(paper_, vector);
}

NxoErr spectralPaper::getPaper(double* values, int count) const
{
    return getVector(paper_, values, count);
}

NxoErr spectralPaper::getPaperUV(double* values, int count) const
{
    return getVector(paperUV_, values, count);
}

void spectralPaper::paperLab(double* lab) const
{
    labOf(paper_, lab);
}

void spectralPaper::setPaperName(const char* name)
{
    storeName(paperName_, name);
}

void spectralPaper::getPaperName(char* text, int length) const
{
    copyName(paperName_, text, length);
}

NxoErr spectralPaper::writePaper(NxoParamTree* tree, int shortFormat) const
{
    NxoErr err = writeName(tree, "PaperName", "PaperNameEncoding", paperName_);
    if (!err)
        err = writeVector(tree, "Paper", paper_, shortFormat);
    if (!err)
        err = writeVector(tree, "PaperUV", paperUV_, shortFormat);
    return err;
}

NxoErr spectralPaper::readPaper(const NxoParamTree* tree, int count)
{
    SpectrumPair spectra;
    // Both spectra are read into locals first, so a malformed one leaves paper_ and paperUV_
    // unchanged.
    if (const NxoErr err = spectra.read(tree, "Paper", "PaperUV", count))
        return err;
    if (const NxoErr err = spectra.store(paper_, paperUV_, count))
        return err;
    // A missing or empty name keeps the current one.
    if (const char* name = readName(tree, "PaperName", "PaperNameEncoding"))
        setPaperName(name);
    // Set on every successful read, so the flag defaults to 1 when the entry is absent.
    brightener_ = nxoParamGetBool(tree, "BrightenerMightBePresent", 1) ? 1 : 0;
    return nxoNoErr;
}

NxoErr spectralPaper::copyPaper(const spectralPaper& other)
{
    // The name and the brightener flag are copied before the spectra. If a vector copy fails,
    // these fields are already replaced.
    std::memcpy(paperName_, other.paperName_, sizeof paperName_);
    brightener_ = other.brightener_;
    const NxoErr err = copyVector(paper_, other.paper_);
    return err ? err : copyVector(paperUV_, other.paperUV_);
}

void spectralInk::clearInk(int keepName)
{
    // Clearing the paper too resets the brightener flag to 1.
    clearPaper();
    nxoClearVector(ink_);
    nxoClearVector(inkUV_);
    if (!keepName)
        inkName_[0] = '\0';
}

bool spectralInk::hasFullInkSample() const
{
    return ink_.count() == nxoSpectrumBands && inkUV_.count() == nxoSpectrumBands;
}

NxoErr spectralInk::setInkSample(const double* values, int count)
{
    return setVector(ink_, values, count);
}

NxoErr spectralInk::setInkUVSample(const double* values, int count)
{
    return setVector(inkUV_, values, count);
}

NxoErr spectralInk::setInkSampleVector(const NxoSpectrumVector& vector)
{
    return vector.count() > nxoSpectrumBands ? nxoErrBadArgument : copyVector(ink_, vector);
}

NxoErr spectralInk::getInkSample(double* values, int count) const
{
    return getVector(ink_, values, count);
}

NxoErr spectralInk::getInkUVSample(double* values, int count) const
{
    return getVector(inkUV_, values, count);
}

NxoErr spectralInk::sample36(double* values) const
{
    // Zeroing first means that a sample with fewer bands returns zeros in the remaining places.
    for (int i = 0; i < nxoSpectrumBands; ++i)
        values[i] = 0;
    return getVector(sampleVector(), values, nxoSpectrumBands);
}

void spectralInk::inkLab(double* lab) const
{
    labOf(ink_, lab);
}

void spectralInk::setInkName(const char* name)
{
    storeName(inkName_, name);
}

void spectralInk::getInkName(char* text, int length) const
{
    copyName(inkName_, text, length);
}

NxoErr spectralInk::writeInk(NxoParamTree* tree, int withName, int withSamples, int shortFormat,
                             int forceBrightener) const
{
    NxoErr err = writeName(tree, "InkName", "InkNameEncoding", withName ? inkName_ : "");
    // Only a flag of 0 is written unless forced, because reading treats an absent entry as 1.
    if (!err && (brightener_ == 0 || forceBrightener))
        err = nxoParamSetBool(tree, "BrightenerMightBePresent", brightener_);
    if (!err && withSamples)
        err = writeVector(tree, "InkSample", ink_, shortFormat);
    if (!err && withSamples)
        err = writeVector(tree, "InkUVSample", inkUV_, shortFormat);
    // The paper spectra are always written in the long format, whatever shortFormat says.
    return err ? err : writePaper(tree, 0);
}

NxoErr spectralInk::readInk(const NxoParamTree* tree, int count, int withName, int withSamples)
{
    SpectrumPair paper;
    SpectrumPair ink;
    // The paper pair is read here only to check it; readPaper below reads it again and stores it.
    // Together with the ink pair read next, this means any malformed entry is found before
    // anything changes.
    NxoErr err = paper.read(tree, "Paper", "PaperUV", count);
    if (!err && withSamples)
        err = ink.read(tree, "InkSample", "InkUVSample", count);
    if (err)
        return err;
    // The paper is stored before the ink spectra, so the ink name is read only after both have
    // succeeded.
    if ((err = readPaper(tree, count)) != nxoNoErr || (err = ink.store(ink_, inkUV_, count)) != nxoNoErr)
        return err;
    if (withName)
        if (const char* name = readName(tree, "InkName", "InkNameEncoding"))
            setInkName(name);
    return nxoNoErr;
}

NxoErr spectralInk::copyInk(const spectralInk& other)
{
    // The ink name is copied before the paper, which replaces the paper name and the brightener
    // flag next.
    std::memcpy(inkName_, other.inkName_, sizeof inkName_);
    NxoErr err = copyPaper(other);
    if (!err)
        err = copyVector(ink_, other.ink_);
    return err ? err : copyVector(inkUV_, other.inkUV_);
}
