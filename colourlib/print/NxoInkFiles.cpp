/*
 * Loads an ink description into a spectralInk, either through the CxF adapter or by parsing the
 * ink measurement text, chosen by the detected file type. The text path reads the whole file,
 * splits it into lines at CR or LF and feeds each line to an InkTextReader. The reader tracks the
 * current section and block kind, sets ink and paper names as blocks start, and keeps the
 * highest-ranked ink spectrum and the last paper spectrum. Only after every line is read are the
 * spectra handed to the ink, the ink's before the paper's.
 */
#include "print/NxoInkFiles.h"

#include "charts/NxoCxfChartAdapter.h"
#include "foundation/NxoCLocale.h"
#include "foundation/NxoFileTypeDetect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The type code from nxoDetectFileType that routes a file to the CxF reader; every other type is
// read as text.
constexpr int cxfFileType = 32;

// Block kinds of the text format.
constexpr int kindInk = 1;
constexpr int kindTargetOnBlack = 2;
constexpr int kindMeasuredRecipe = 3;
constexpr int kindMeasuredOnBlack = 4;
// A block without recipe text that follows a block of kind 4 or lower: the first block, a target
// or a measured recipe.
constexpr int kindLaterBlock = 5;
constexpr int kindCalculatedOnBlack = 6;
constexpr int kindPaper = 7;
// A paper-section block right after a paper block: it gets no name and take() drops its spectra.
// So in a run of paper-section blocks the first, third and so on are paper, and each of them
// replaces the paper name and spectrum.
constexpr int kindFurtherPaper = 8;
// Any other block without recipe text outside the paper section, one following a later, calculated
// or paper block; its spectra are dropped.
constexpr int kindIgnored = 1000;

constexpr int sectionMeasValue = 0;
constexpr int sectionPaper = 1;
constexpr int sectionOther = 2;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isNumberSeparator(char c)
{
    return isBlank(c) || c == ',' || c == ';';
}

std::size_t skipBlanks(const std::string& text, std::size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// A line "key=value": the key is the text before the line's first "=",
// without the blanks around it, and the value the text after that "=";
// false for a line without "=".
bool readKeyValue(const std::string& line, std::string* key, std::string* value)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    std::size_t end = equals;
    while (end > 0 && isBlank(line[end - 1]))
        --end;
    // The min keeps begin at or before end when the key is all blanks: for "  =x" end falls back
    // to 0 while skipBlanks gives 2, so the key is empty.
    const std::size_t begin = std::min(skipBlanks(line, 0), end);
    *key = line.substr(begin, end - begin);
    *value = line.substr(equals + 1);
    return true;
}

bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The recipe texts are searched in the whole line first, so they win even for the file's first
// block. "Recipe on black substrate: measured" does not contain "Recipe: measured", so the order
// of the tests keeps them apart.
int blockKind(const std::string& line, bool firstBlock, int section, int previousKind)
{
    if (line.find("Target color on black substrate") != std::string::npos)
        return kindTargetOnBlack;
    if (line.find("Recipe: measured") != std::string::npos)
        return kindMeasuredRecipe;
    if (line.find("Recipe on black substrate: measured") != std::string::npos)
        return kindMeasuredOnBlack;
    if (line.find("Recipe on black substrate: calculated") != std::string::npos)
        return kindCalculatedOnBlack;
    if (firstBlock)
        return kindInk;
    if (section == sectionPaper)
        return previousKind == kindPaper ? kindFurtherPaper : kindPaper;
    return previousKind > kindMeasuredOnBlack ? kindIgnored : kindLaterBlock;
}

// A value from its opening quote: the text after the quote up to the one
// before the last character; empty for two characters or fewer.
std::string blockName(const std::string& quoted)
{
    return quoted.size() > 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
}

struct InkTextReader {
    int section = sectionOther;
    int kind = 0;
    bool firstBlock = true;
    // Rank of the ink spectrum held: 0 none, 1 the first block's, 10 a later block's, 100 a
    // measured recipe's.
    int priority = 0;
    bool hasInk = false;
    bool hasPaper = false;
    double ink[nxoSpectrumBands] = {};
    double paper[nxoSpectrumBands] = {};

    void line(const std::string& text, spectralInk* target)
    {
        std::string key;
        std::string value;
        if (readKeyValue(text, &key, &value)) {
            // A Remission line is handled before the ID and section tests and never changes the
            // section; one that does not parse is dropped without an error.
            if (endsWith(key, "Remission")) {
                double spectrum[nxoSpectrumBands];
                if (nxoParseRemission(value.c_str(), spectrum))
                    take(spectrum);
                return;
            }
            // Only an ID of its own with a quoted value starts a block, not a
            // key such as DeviceID= or GUID= that ends in it.
            const std::size_t quote = skipBlanks(value, 0);
            if (key == "ID" && quote < value.size() && value[quote] == '"') {
                startBlock(text, value.substr(quote), target);
                return;
            }
        }
        // Any line that is neither a Remission nor a block ID, with or without "=", can switch the
        // section; a bracketed line naming neither section resets it to other.
        if ((!text.empty() && text[0] == '[') || (text.size() > 1 && text[1] == '[')) {
            section = text.find("[MeasValuePaper]") != std::string::npos ? sectionPaper
                      : text.find("[MeasValue]") != std::string::npos    ? sectionMeasValue
                                                                         : sectionOther;
        }
    }

    void startBlock(const std::string& text, const std::string& quoted, spectralInk* target)
    {
        // The previous block's kind decides between a later and an ignored block, so it is read
        // here before being overwritten.
        kind = blockKind(text, firstBlock, section, kind);
        firstBlock = false;
        if (kind == kindInk)
            target->setInkName(blockName(quoted).c_str());
        else if (kind == kindPaper)
            target->setPaperName(blockName(quoted).c_str());
    }

    void take(const double* spectrum)
    {
        bool taken = false;
        // Every measured recipe spectrum is taken, so the last in the file wins. A later block's
        // spectrum is taken only while nothing better than the first block's is held, and the
        // first block's only while nothing is held, so only the first Remission line of those
        // blocks counts.
        if (kind == kindMeasuredRecipe) {
            taken = true;
            priority = 100;
        } else if (kind == kindLaterBlock && priority < 10) {
            taken = true;
            priority = 10;
        } else if (kind == kindInk && priority == 0) {
            taken = true;
            priority = 1;
        } else if (kind == kindPaper) {
            for (int i = 0; i < nxoSpectrumBands; ++i)
                paper[i] = spectrum[i];
            hasPaper = true;
        }
        if (taken) {
            for (int i = 0; i < nxoSpectrumBands; ++i)
                ink[i] = spectrum[i];
            hasInk = true;
        }
    }
};

} // namespace

// A further number after nxoSpectrumBands fails at once. strtod_l with the C locale reads "." as
// the decimal point whatever the process locale. A number must end at a separator or at the text's
// end, so "0.5x" fails. spectrum is written as numbers are read, so after a failure it holds a
// partial prefix.
bool nxoParseRemission(const char* text, double* spectrum)
{
    int n = 0;
    const char* p = text;
    for (;;) {
        while (isNumberSeparator(*p))
            ++p;
        if (!*p)
            return n == nxoSpectrumBands;
        if (n == nxoSpectrumBands)
            return false;
        char* end = nullptr;
        const double value = strtod_l(p, &end, nxoCLocale());
        if (end == p || !std::isfinite(value) || (*end && !isNumberSeparator(*end)))
            return false;
        spectrum[n++] = value;
        p = end;
    }
}

NxoErr nxoParseInkText(const char* text, std::size_t length, spectralInk* ink)
{
    if (!text || !ink)
        return nxoErrBadArgument;
    // Cleared first, so on every later return the ink holds only what this text provided.
    ink->clearInk(0);
    InkTextReader reader;
    // A UTF-8 byte-order mark that opens the text belongs to no line.
    const char byteOrderMark[] = "\xEF\xBB\xBF";
    std::size_t start = length >= 3 && std::memcmp(text, byteOrderMark, 3) == 0 ? 3 : 0;
    while (start < length) {
        std::size_t end = start;
        // CR and LF both end a line; CRLF yields an extra empty line, which matches no rule and
        // changes nothing.
        while (end < length && text[end] != '\n' && text[end] != '\r')
            ++end;
        reader.line(std::string(text + start, end - start), ink);
        start = end + 1;
    }
    // The ink spectrum is set before the paper's. After an ink setter error the paper is not set,
    // and the first setter error is returned.
    NxoErr err = reader.hasInk ? ink->setInkSample(reader.ink, nxoSpectrumBands) : nxoNoErr;
    if (!err && reader.hasPaper)
        err = ink->setPaper(reader.paper, nxoSpectrumBands);
    if (err)
        return err;
    return reader.hasInk && reader.hasPaper ? nxoNoErr : nxoErrInkIncomplete;
}

NxoErr nxoReadInkText(const char* path, spectralInk* ink)
{
    if (!path || !ink)
        return nxoErrBadArgument;
    // Binary mode keeps CR bytes for the parser, which splits lines itself.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nxoErrInkFileOpen;
    std::ostringstream content;
    content << file.rdbuf();
    // bad() reports a read error after opening; an empty file is no error here and ends as an
    // incomplete ink.
    if (file.bad())
        return nxoErrInkFileOpen;
    const std::string text = content.str();
    return nxoParseInkText(text.data(), text.size(), ink);
}

NxoErr nxoReadInkCxF(const char* path, spectralInk* ink)
{
    // A fresh adapter for each call, released whatever readIntoObject returned, and its code
    // passed on.
    CXFInterface* adapter = nxoCreateCXFInterface();
    if (!adapter)
        return nxoErrNoCxfAdapter;
    const NxoErr err = adapter->readIntoObject(path, ink);
    adapter->release();
    return err;
}

NxoErr nxoLoadInkFile(const char* path, spectralInk* ink)
{
    if (!path || !ink)
        return nxoErrBadArgument;
    int type = 0;
    if (const NxoErr err = nxoDetectFileType(path, &type))
        return err;
    return type == cxfFileType ? nxoReadInkCxF(path, ink) : nxoReadInkText(path, ink);
}
