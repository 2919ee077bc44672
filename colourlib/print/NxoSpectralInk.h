// Spectral descriptions of inks: spectralPaper holds a substrate (its
// spectrum, its spectrum under UV light, its name and whether an optical
// brightener may be present); spectralInk adds an ink printed on that paper
// (the ink's spectrum and its spectrum under UV, the ink's name).
//
// Spectra are one-row vectors of reflectance factors 0..1; a full spectrum
// has 36 values, 380 to 730 nm in 10 nm steps. A spectrum is present when its
// vector holds at least one value.
//
// Parameter tree keys: "Paper", "PaperUV", "PaperName", "PaperNameEncoding",
// "InkSample", "InkUVSample", "InkName", "InkNameEncoding",
// "BrightenerMightBePresent". Spectra are stored as one number-list text
// each; names with bytes above 126 carry the encoding "WinAnsi" beside them
// ("MacRoman" names are read as well).
#pragma once

#include "colour/NxoSpectralData.h"
#include "foundation/NxoParamTree.h"
#include "foundation/NxoResult.h"
#include "foundation/numerics/NxoMatrixClasses.h"

constexpr NxoErr nxoErrNoSpectrum = 20001; // a spectrum asked for is absent
constexpr NxoErr nxoErrInkDataBad = 20203; // stored ink data that does not read as such
constexpr int nxoInkNameSize = 80;         // names keep at most 79 bytes

using NxoSpectrumVector = nxoVectorG<double>;

// Empties the vector (its storage stays for reuse).
void nxoClearVector(NxoSpectrumVector& vector);
// The name as the library's 8-bit (Windows-1252) text: "MacRoman" names are
// converted, any other is copied; at most 2047 bytes, in one process-wide
// buffer that the next call overwrites.
const char* nxoDecodeName(const char* text, const char* encoding);
// key = "WinAnsi" for a text with a byte above 126; otherwise an existing
// key is removed.
NxoErr nxoWriteNameEncoding(NxoParamTree* tree, const char* key, const char* text);

class spectralPaper {
public:
    spectralPaper();
    spectralPaper(const spectralPaper&) = delete;
    spectralPaper& operator=(const spectralPaper&) = delete;
    virtual ~spectralPaper();
    // The spectrum that stands for the record: here the paper's.
    virtual const NxoSpectrumVector& sampleVector() const { return paper_; }

    // Both paper spectra and the name go; the brightener flag is set.
    void clearPaper();
    bool hasPaper() const { return paper_.count() > 0; }
    bool hasPaperUV() const { return paperUV_.count() > 0; }
    bool hasFullPaper() const;
    // 1 x count values (count 0..36, else 20003); the vector's resize error.
    NxoErr setPaper(const double* values, int count);
    NxoErr setPaperUV(const double* values, int count);
    NxoErr setPaperVector(const NxoSpectrumVector& vector);
    // Copies min(count, size) values; 20001 without a spectrum.
    NxoErr getPaper(double* values, int count) const;
    NxoErr getPaperUV(double* values, int count) const;
    int paperSize() const { return paper_.count(); }
    // Lab (D50) of the paper spectrum (zeros past its end); 0, 0, 0 without one.
    void paperLab(double* lab) const;
    // Keeps at most 79 bytes; null clears. Double quotes and apostrophes are
    // dropped, so that the name travels inside one-line parameter texts.
    void setPaperName(const char* name);
    void getPaperName(char* text, int length) const;
    const char* paperName() const { return paperName_; }
    bool isPaperEmpty() const { return !hasPaper() && !hasPaperUV(); }
    bool brightenerMightBePresent() const { return brightener_ != 0; }
    void setBrightenerMightBePresent(bool flag) { brightener_ = flag ? 1 : 0; }

    // "PaperName" (when not empty) with its encoding, "Paper" and "PaperUV"
    // (when present; 15 significant digits, or four decimals with
    // shortFormat). The first failure ends the write and is returned.
    NxoErr writePaper(NxoParamTree* tree, int shortFormat) const;
    // "Paper" and "PaperUV" of count values each when they exist, the name
    // decoded with its encoding, the brightener flag (default 1). 20203 for a
    // spectrum that is not count numbers; nothing is changed then.
    NxoErr readPaper(const NxoParamTree* tree, int count);
    // Name, spectra and flag; the first failing vector copy ends it.
    NxoErr copyPaper(const spectralPaper& other);

protected:
    NxoSpectrumVector paper_;
    NxoSpectrumVector paperUV_;
    char paperName_[nxoInkNameSize];
    unsigned char brightener_ = 1;
};

class spectralInk : public spectralPaper {
public:
    spectralInk() = default;
    // The ink sample.
    const NxoSpectrumVector& sampleVector() const override { return ink_; }

    // clearPaper, both ink spectra and, unless keepName, the ink name.
    void clearInk(int keepName);
    bool hasInkSample() const { return ink_.count() > 0; }
    bool hasInkUVSample() const { return inkUV_.count() > 0; }
    bool hasFullInkSample() const;
    NxoErr setInkSample(const double* values, int count);
    NxoErr setInkUVSample(const double* values, int count);
    NxoErr setInkSampleVector(const NxoSpectrumVector& vector);
    // 20001 without a sample.
    NxoErr getInkSample(double* values, int count) const;
    NxoErr getInkUVSample(double* values, int count) const;
    // The 36 values of sampleVector (zeros past its end); 20001 when empty.
    NxoErr sample36(double* values) const;
    // Lab (D50) of the ink sample (zeros past its end); 0, 0, 0 without one.
    void inkLab(double* lab) const;
    // Drops double quotes and apostrophes, keeps at most 79 bytes.
    void setInkName(const char* name);
    void getInkName(char* text, int length) const;
    const char* inkName() const { return inkName_; }
    bool isInkEmpty() const { return !hasInkSample() && !hasInkUVSample(); }

    // "InkName" (withName, when not empty) with its encoding,
    // "BrightenerMightBePresent" (when the flag is 0 or forced), with samples
    // "InkSample" and "InkUVSample", then the paper at full precision.
    NxoErr writeInk(NxoParamTree* tree, int withName, int withSamples, int shortFormat, int forceBrightener) const;
    // readPaper, with samples the two ink spectra, with name the ink name.
    // 20203 for a spectrum that is not count numbers; nothing is changed then.
    NxoErr readInk(const NxoParamTree* tree, int count, int withName, int withSamples);
    NxoErr copyInk(const spectralInk& other);

protected:
    NxoSpectrumVector ink_;
    NxoSpectrumVector inkUV_;
    char inkName_[nxoInkNameSize] = {};
};
