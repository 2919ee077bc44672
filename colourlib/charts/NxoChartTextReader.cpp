/*
 * Turns a keyword text of charts into a colour data set by tokenising the same buffer twice with
 * ChartTextParser. The first pass learns the fields, counts rows and checks device values against
 * the reference layouts. createSet then builds an empty set of that size, and the second pass
 * fills in values, ids, names and stored keywords. parseChart wraps the parser: it descrambles
 * non-text input first when that is allowed and can run nxoFinishChartData, which trims, narrows
 * or converts the set. The exported functions build on it by reading whole files, sending CxF
 * documents elsewhere and retrying under each device signature until one parse succeeds.
 */
#include "charts/NxoChartTextReader.h"

#include "charts/NxoChartAnalysis.h"
#include "charts/NxoChartCxf.h"
#include "charts/NxoChartReferenceTables.h"
#include "colour/NxoColourErrors.h"
#include "foundation/NxoCLocale.h"
#include "foundation/NxoFileTypeDetect.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoScramble.h"
#include "foundation/NxoText.h"
#include "foundation/NxoWholeFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The file-type code of CxF documents (foundation/NxoFileTypes.h, whose
// four-character helper clashes with the colour signatures' one).
constexpr int cxfFileType = 32;

// Longer tokens are cut to this many characters, though the tokenizer still consumes all of their
// bytes.
constexpr std::size_t maxTokenLength = 2047;
// Recognised columns beyond this count make offerColumn fail with nxoErrBadArgument; unrecognised
// field names do not count.
constexpr int maxRecognisedColumns = 20;
// Emission blocks nest; a text cannot make the reader recurse without end.
constexpr int maxEmissionNesting = 8;

// A keyword matched here without regard to case is stored under the spelling in this table, with
// the single token after it as its value, and only in the second pass.
constexpr const char* storedKeywords[] = {
    "NXOMCSEPARATION",
    "INSTRUMENTATION",
    "MEASUREMENT_SOURCE",
    "ILLUMINATION_NAME",
    "OBSERVER_ANGLE",
    "ORIGINATOR",
    "DESCRIPTOR",
    "PRINT_CONDITIONS",
    "NumberOfStrips",
    "Paperwhite",
    "Mean_dE",
    "Max_dE",
    "Primaries",
    "Measurement_mode",
    "CORR_COLORANTS_COUNT",
    "ICCOLOR_CSV",
    "Kadra_INFO",
    "TAVRO70_TDL",
    "GAPTOPATCHRATIO",
    "NXOMCCHANNEL01",
    "NXOMCCHANNEL02",
    "NXOMCCHANNEL03",
    "NXOMCCHANNEL04",
    "NXOMCCHANNEL05",
    "NXOMCCHANNEL06",
    "NXOMCCHANNEL07",
    "NXOMCCHANNEL08",
    "NXOMCCHANNEL09",
    "NXOMCCHANNEL10",
    "NXOMCCMYKSEPARATION",
    "NXOMCOPTIONS",
    "NXOTAVRO41_51PATCHHEIGHT",
    "NXOTAVRO41_51GAPHEIGHT",
    "DCTC-ID",
    // The writers write these too; reading them keeps a round trip whole.
    "DENSITY_FILTER_STANDARD",
    "DENSITY_WHITE_REFERENCE",
    "DENSITY_OFFSET_DATA",
};

// Each suffix pairs a BEGIN_FOGRA_INFO and an END_FOGRA_INFO marker; for example
// BEGIN_FOGRA_INFO1_EN ends at END_FOGRA_INFO1_EN, and the text between them is stored as
// FOGRA_INFO1_EN.
constexpr const char* fograInfoSuffixes[] = {"1_DE", "2_DE", "1_EN", "2_EN"};

// Media wedge names: list 1 (rows of 1) and list 2 (rows of 2).
std::string wedgeName(int list, int k)
{
    // Suffixes of the K and G patches, one per tint step.
    static const char* const tail[] = {"10", "20", "40", "60", "80", "100"};
    // List 1 runs A1..A17 (k 0-16), K10..K100 (k 17-22), B1..B17 (k 23-39) and G10..G100 (k
    // 40-45).
    if (list == 1) {
        if (k < 17)
            return "A" + std::to_string(k + 1);
        if (k < 23)
            return std::string("K") + tail[k - 17];
        if (k < 40)
            return "B" + std::to_string(k - 23 + 1);
        return std::string("G") + tail[k - 40];
    }
    // List 2 interleaves pairs. Below k 34, even k gives A and odd k gives B, so k 0 is A1, k 1 is
    // B1 and k 33 is B17. From k 34, even gives K and odd gives G, so k 44 is K100 and k 45 is
    // G100.
    if (k < 34)
        return std::string(k % 2 ? "B" : "A") + std::to_string(k / 2 + 1);
    return std::string(k % 2 ? "G" : "K") + tail[(k - 34) / 2];
}

// Chart family taken from the text's first token; it stays None when the first token matches no
// entry of firstWords.
enum class Chart {
    None,
    Eci2002,
    Is12642,
    Is126422,
    Wedge,
    NexoIs12642,
    NexoEci2002,
    NexoIs126422
};

struct FirstWord {
    const char* word;
    Chart chart;
};
// Compared exactly, with case; IT8.7/3 is treated as the IS12642 chart.
constexpr FirstWord firstWords[] = {
    {"ECI2002", Chart::Eci2002},          {"IS12642", Chart::Is12642},
    {"IT8.7/3", Chart::Is12642},          {"IS126422", Chart::Is126422},
    {"FOGRA_MEDIA_WEDGE", Chart::Wedge},  {"NEXO_IS12642", Chart::NexoIs12642},
    {"NEXO_ECI2002", Chart::NexoEci2002}, {"NEXO_IS126422", Chart::NexoIs126422},
};

// A chart recognised by its device values: when the row count equals patches and the values
// matched reference layout table, FORMAT is set to format.
struct Recognition {
    const char* format;
    int patches;
    int table;
};
// Rules are tried in order and the first hit wins, so with 1485 rows a text matching both tables 0
// and 1 is taken as table 0.
constexpr Recognition recognitionRules[] = {
    {"NEXO_ECI2002", 1485, 0}, {"NEXO_ECI2002", 1485, 1}, {"NEXO_ECI2002", 1488, 2},  {"NEXO_ECI2002", 1496, 3},
    {"NEXO_ECI2002", 1494, 4}, {"NEXO_ECI2002", 1512, 4}, {"NEXO_IS12642", 936, 5},   {"NEXO_IS12642", 928, 5},
    {"NEXO_IS12642", 972, 5},  {"NEXO_IS12642", 946, 6},  {"NEXO_IS126422", 1617, 7}, {"NEXO_IS126422", 1617, 8},
};

struct GroupName {
    const char* name;
    NxoSignature signature;
};
// The first field name of each colour group, matched without case; the group's remaining channels
// follow it in the fields.
const GroupName groupNames[] = {
    {"XYZ_X", nxoSigXYZ},
    {"LAB_L", nxoSigLab},
    {"LCH_L", nxoSigLCh},
    {"deltaE", nxoSigGray},
    {"deltaD", nxoSigGray},
    {"delta", nxoSigGray},
    {"RGB_R", nxoSigRGB},
    {"HSV_H", nxoSigHSV},
    {"HLS_H", nxoSigHLS},
    {"CMY_C", nxoSigCMY},
    {"CMYK_C", nxoSigCMYK},
    {"LabK_L", nxoSigLabK},
    {"densC", nxoSigDensity},
    {"GRAY", nxoSigGray},
    {"nm380", nxoSigSpectrum},
    {"SPECTRAL_380", nxoSigSpectrum},
    {"SPECTRAL_NM_380", nxoSigSpectrum},
};

// NUL counts as a separator, so embedded zero bytes split tokens rather than ending the text.
bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

struct Token {
    std::string text;
    std::size_t end = 0; // just after the token in the text
};

// Tokens of [text, text + length); never reads past the end.
class Tokenizer {
public:
    Tokenizer(const char* text, std::size_t length, std::size_t position = 0)
        : text_(text)
        , length_(length)
        , position_(position)
    {
    }

    // Skips separators and any line whose first token starts with '#', then collects characters up
    // to an unquoted separator. With quotes on, double quotes are dropped and toggle a stretch in
    // which separators, even line ends, belong to the token. A '#' inside a token does not start a
    // comment. Returns false only at the end of the text.
    bool next(Token& token, bool quotes = true)
    {
        for (;;) {
            while (position_ < length_ && isSeparator(text_[position_]))
                ++position_;
            if (position_ >= length_)
                return false;
            if (text_[position_] != '#')
                break;
            // Skips to the end of the comment line; the outer loop then skips the line break and
            // looks again.
            while (position_ < length_ && text_[position_] != '\r' && text_[position_] != '\n')
                ++position_;
        }
        token.text.clear();
        bool quoted = false;
        while (position_ < length_) {
            const char c = text_[position_];
            if (quotes && c == '"') {
                quoted = !quoted;
            } else {
                if (!quoted && isSeparator(c))
                    break;
                // Overlong tokens are truncated, but their remaining characters are still
                // consumed, so the next token starts after them.
                if (token.text.size() < maxTokenLength)
                    token.text.push_back(c);
            }
            ++position_;
        }
        token.end = position_;
        return true;
    }

    std::size_t position() const { return position_; }

private:
    const char* text_;
    std::size_t length_;
    std::size_t position_;
};

// Reads a decimal in the C locale, so a process running under a comma locale still reads 1.5. A
// blank, possible only inside a quoted token, becomes a decimal point, so "12 5" reads as 12.5.
// Trailing characters are ignored; no digits, infinity or NaN fail.
bool parseNumber(const std::string& token, double* out)
{
    std::string copy = token;
    for (char& c : copy)
        if (c == ' ')
            c = '.';
    const char* begin = copy.c_str();
    char* end = nullptr;
    const double value = strtod_l(begin, &end, nxoCLocale());
    if (end == begin || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// Accepts only values within the 32-bit signed range; leading digits suffice, so 12abc reads as
// 12.
bool parseInteger(const std::string& token, long* out)
{
    const char* begin = token.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = value;
    return true;
}

// A recognised field: index is its position among the field names, sampleName marks the exact name
// Sample_Name, and signature is set only for kind 3.
struct Column {
    int kind; // 1 id, 2 name, 3 first column of a colour group
    int index;
    bool sampleName;
    NxoSignature signature;
};

// Returns 0 for a name that starts no known group. Besides the table, a name of the form nCLR_1
// gives an n-colour signature for n from 2 to 15; for example 6CLR_1 gives 6 channels and ACLR_1
// gives 10, while 1CLR_1 and 0CLR_1 are rejected.
NxoSignature groupSignatureOf(const std::string& name)
{
    for (const GroupName& group : groupNames)
        if (nxoEqualNoCase(name.c_str(), group.name))
            return group.signature;
    if (name.size() == 6 && nxoEqualNoCase(name.c_str() + 1, "CLR_1")) {
        const char digit = name[0];
        int n = 0;
        if (digit >= '2' && digit <= '9')
            n = digit - '0';
        else if (digit >= 'A' && digit <= 'F')
            n = digit - 'A' + 10;
        else if (digit >= 'a' && digit <= 'f')
            n = digit - 'a' + 10;
        if (n)
            return nxoNColorSignature(n);
    }
    return 0;
}

// These three charts carry fixed sizes and FORMAT values, so device-value recognition is skipped
// for them.
bool isStandardFirstWord(Chart chart)
{
    return chart == Chart::Eci2002 || chart == Chart::Is12642 || chart == Chart::Is126422;
}

NxoErr parseChart(const char* text, std::size_t length, NxoSignature signature, int readNames, int allowScrambled,
                  int nesting, bool finish, TestChartDataImplementation** out);

// Holds all state shared by the two passes over one text. run is called once, and set_ stays owned
// here until run hands it out, so the destructor frees it on every failure.
class ChartTextParser {
public:
    ChartTextParser(const char* text, std::size_t length, NxoSignature wanted, int readNames, int nesting)
        : text_(text)
        , length_(length)
        , wanted_(wanted)
        , readNames_(readNames != 0)
        , nesting_(nesting)
    {
    }
    ~ChartTextParser() { delete set_; }

    NxoErr run(TestChartDataImplementation** out)
    {
        // The first word decides chart_ and the default row length before pass 1 uses them in its
        // count checks.
        readFirstWord();
        NxoErr err = pass(1);
        if (err == nxoNoErr)
            err = createSet();
        if (err == nxoNoErr)
            err = pass(2);
        if (err != nxoNoErr)
            return err;
        // A media wedge keeps a copy of its own values as its reference set.
        if (chart_ == Chart::Wedge) {
            TestChartDataImplementation* reference = nxoCloneChartData(set_);
            if (!reference)
                return nxoErrNoMemory;
            nxoSetChartReferenceSet(set_, reference);
        }
        // Recorded before any post-processing, so nxoFinishChartData sees the signature of the
        // chosen colour group.
        declared_ = set_->signature();
        *out = set_;
        // Cleared so the destructor does not free the set that the caller now owns.
        set_ = nullptr;
        return nxoNoErr;
    }

    NxoSignature declared() const { return declared_; }

private:
    void readFirstWord()
    {
        Tokenizer tokens(text_, length_);
        Token first;
        // Quotes are off here, so a quoted first word keeps its quote characters and matches
        // nothing.
        if (!tokens.next(first, false))
            return;
        for (const FirstWord& word : firstWords) {
            if (first.text == word.word) {
                chart_ = word.chart;
                firstWord_ = word.word;
            }
        }
        // Both of these charts come in rows of 33 unless NXOROWLENGTH says otherwise.
        if (chart_ == Chart::Eci2002 || chart_ == Chart::Is126422)
            rowLength_ = 33;
    }

    // Walks the whole token stream: pass 1 only gathers columns, counts and table matches, and
    // pass 2 writes into set_. Unknown tokens outside blocks are skipped. The walk stops after the
    // first data block and any emission block, so keywords after it are never read.
    NxoErr pass(int number)
    {
        pass_ = number;
        rowCounter_ = 0;
        devicePosition_ = 0;
        Tokenizer tokens(text_, length_);
        Token token;
        while (tokens.next(token)) {
            NxoErr err = nxoNoErr;
            const char* word = token.text.c_str();
            if (nxoEqualNoCase(word, "BEGIN_DATA_FORMAT")) {
                err = readFormat(tokens);
            } else if (nxoEqualNoCase(word, "BEGIN_DATA")) {
                bool stop = false;
                err = readData(tokens, &stop);
                if (err == nxoNoErr && stop)
                    break;
            } else if (nxoEqualNoCase(word, "NXOROWLENGTH")) {
                if (!tokens.next(token))
                    return nxoErrDataConversion;
                const long length = std::atol(token.text.c_str());
                // A length outside 1..nxoChartMaxPatches, or one that does not read, becomes 0;
                // either way the layout counts as given.
                rowLength_ = length > 0 && length <= nxoChartMaxPatches ? int(length) : 0;
                layoutFlag_ = true;
            } else if (nxoEqualNoCase(word, "NUMBER_OF_SETS")) {
                err = readNumberOfSets(tokens);
            } else if (const char* suffix = fograInfoSuffix(word)) {
                err = readFograInfo(tokens, token.end, suffix);
            } else if (const char* name = storedKeyword(word)) {
                // The value token is consumed in both passes, so it is never taken for a keyword
                // itself.
                if (tokens.next(token) && pass_ == 2)
                    err = set_->setKeyword(name, token.text.c_str());
            }
            if (err != nxoNoErr)
                return err;
        }
        // Only pass 1 checks the counts, since pass 2 sees the same tokens.
        if (pass_ == 1) {
            if (rowCounter_ == 0)
                return nxoErrDataConversion;
            // A count that disagrees with the rows means a damaged or cut file.
            if (numberOfSets_ >= 0 && numberOfSets_ != rowCounter_)
                return nxoErrDataConversion;
            // The charts named by their first word have their size, stated or not.
            if ((chart_ == Chart::Eci2002 && rowCounter_ != 1485) || (chart_ == Chart::Is126422 && rowCounter_ != 1617))
                return nxoErrDataConversion;
        }
        return nxoNoErr;
    }

    static const char* storedKeyword(const char* word)
    {
        for (const char* name : storedKeywords)
            if (nxoEqualNoCase(word, name))
                return name;
        return nullptr;
    }

    static const char* fograInfoSuffix(const char* word)
    {
        for (const char* suffix : fograInfoSuffixes)
            if (nxoEqualNoCase(word, ("BEGIN_FOGRA_INFO" + std::string(suffix)).c_str()))
                return suffix;
        return nullptr;
    }

    // The value must be a non-negative 32-bit integer; wedges must state 46, ECI2002 1485 and
    // IS126422 1617. It is checked against the row count at the end of pass 1.
    NxoErr readNumberOfSets(Tokenizer& tokens)
    {
        Token token;
        long value = 0;
        if (!tokens.next(token) || !parseInteger(token.text, &value) || value < 0)
            return nxoErrDataConversion;
        if ((chart_ == Chart::Wedge && value != nxoWedgePatchCount) || (chart_ == Chart::Eci2002 && value != 1485)
            || (chart_ == Chart::Is126422 && value != 1617))
            return nxoErrDataConversion;
        numberOfSets_ = value;
        return nxoNoErr;
    }

    // Consumes tokens up to the closing marker and keeps the raw bytes from just after the opening
    // marker to the end of the last token before the closing one, blanks and line breaks included;
    // an empty block yields an empty value. A missing closing marker fails. Only wedges store the
    // value, and only in pass 2.
    NxoErr readFograInfo(Tokenizer& tokens, std::size_t start, const char* suffix)
    {
        const std::string closing = "END_FOGRA_INFO" + std::string(suffix);
        std::size_t end = start;
        Token token;
        for (;;) {
            if (!tokens.next(token))
                return nxoErrDataConversion;
            if (nxoEqualNoCase(token.text.c_str(), closing.c_str()))
                break;
            end = token.end;
        }
        if (pass_ != 2 || chart_ != Chart::Wedge)
            return nxoNoErr;
        const std::string info(text_ + start, end - start);
        return set_->setKeyword(("FOGRA_INFO" + std::string(suffix)).c_str(), info.c_str());
    }

    // The field count is taken again in each pass, but columns are gathered only in pass 1. The
    // recognised columns are then filtered, and the first id column and first name column are
    // chosen.
    NxoErr readFormat(Tokenizer& tokens)
    {
        Token token;
        fieldCount_ = 0;
        if (pass_ == 1)
            columns_.clear();
        for (;;) {
            if (!tokens.next(token))
                return nxoErrDataConversion;
            if (token.text == "END_DATA_FORMAT")
                break;
            if (pass_ == 1) {
                const NxoErr err = offerColumn(token.text, fieldCount_);
                if (err != nxoNoErr)
                    return err;
            }
            ++fieldCount_;
        }
        if (pass_ == 1) {
            idColumn_ = nameColumn_ = -1;
            std::vector<Column> kept;
            // For example, with 7 fields a LAB_L group at index 5 would need fields 5..7, so it is
            // dropped.
            for (const Column& column : columns_) {
                // A colour group must lie whole inside the fields.
                if (column.kind == 3 && column.index + nxoChannelCount(column.signature) > fieldCount_)
                    continue;
                kept.push_back(column);
                if (column.kind == 1 && idColumn_ < 0)
                    idColumn_ = column.index;
                if (column.kind == 2 && nameColumn_ < 0)
                    nameColumn_ = column.index;
                if (column.kind == 2 && column.sampleName)
                    layoutFlag_ = true;
            }
            columns_ = kept;
        }
        return nxoNoErr;
    }

    // Tests in order: id names, then any name containing name, Name or NAME, or SAMPLE_LOC, then
    // group first columns. So SampleName becomes a name column, not an id.
    NxoErr offerColumn(const std::string& name, int index)
    {
        Column column{0, index, false, 0};
        if (name == "SAMPLE_ID" || name == "SampleID") {
            column.kind = 1;
        } else if (name.find("name") != std::string::npos || name.find("Name") != std::string::npos
                   || name.find("NAME") != std::string::npos || name == "SAMPLE_LOC") {
            column.kind = 2;
            column.sampleName = name == "Sample_Name";
        } else if (const NxoSignature signature = groupSignatureOf(name)) {
            column.kind = 3;
            column.signature = signature;
        } else {
            return nxoNoErr;
        }
        if (int(columns_.size()) >= maxRecognisedColumns)
            return nxoErrBadArgument;
        columns_.push_back(column);
        return nxoNoErr;
    }

    // The colour group for the wanted signature, or null.
    const Column* chooseGroup() const
    {
        // Without a wanted signature, Lab is preferred.
        const NxoSignature target = wanted_ ? wanted_ : nxoSigLab;
        const Column* lastColorimetric = nullptr;
        const Column* last = nullptr;
        for (const Column& column : columns_) {
            if (column.kind != 3)
                continue;
            if (column.signature == target)
                return &column;
            if (nxoIsColorimetricSignature(column.signature))
                lastColorimetric = &column;
            last = &column;
        }
        // A non-colorimetric wanted signature needs an exact group. A colorimetric one, or none,
        // falls back to the last colorimetric group, and with no wanted signature to the last
        // group of any kind. For example, wanted CMYK with only LAB_L fields gives null, and
        // readData fails with nxoErrUnknownSignature.
        if (wanted_ && !nxoIsColorimetricSignature(wanted_))
            return nullptr;
        if (lastColorimetric)
            return lastColorimetric;
        return wanted_ ? nullptr : last;
    }

    // Maps each data token to a column by counting tokens modulo the field count, so line breaks
    // do not delimit rows and a row ends at its last field. Sets *stop after a complete block so
    // that pass stops reading.
    NxoErr readData(Tokenizer& tokens, bool* stop)
    {
        const Column* group = chooseGroup();
        if (!group || fieldCount_ <= 0)
            return nxoErrUnknownSignature;
        groupStart_ = group->index;
        groupChannels_ = nxoChannelCount(group->signature);
        groupSignature_ = group->signature;
        deviceStart_ = -1;
        // Only the first group column is examined: it is the device group when it is RGB, CMY or
        // CMYK, and otherwise there is none.
        for (const Column& column : columns_) {
            if (column.kind != 3)
                continue;
            if (column.signature == nxoSigRGB || column.signature == nxoSigCMY || column.signature == nxoSigCMYK) {
                deviceStart_ = column.index;
                deviceChannels_ = nxoChannelCount(column.signature);
            }
            break;
        }
        // Every reference layout with values starts as a candidate; readCell drops those that
        // disagree.
        if (pass_ == 1)
            for (int t = 0; t < nxoChartReferenceLayoutCount; ++t)
                tableMatched_[t] = nxoChartReferenceLayout(t).values != nullptr;
        // One flag per patch of the set, to catch a patch written twice.
        std::vector<char> filled(pass_ == 2 ? std::size_t(set_->count()) : 0, 0);
        Row row;
        long tokenNumber = 0;
        Token token;
        for (;;) {
            if (!tokens.next(token))
                return nxoErrDataConversion; // the data block was cut off
            if (token.text == "END_DATA")
                break;
            const int column = int(tokenNumber % fieldCount_);
            ++tokenNumber;
            NxoErr err = readCell(column, token.text, row);
            if (err == nxoNoErr && column == fieldCount_ - 1)
                err = finishRow(row, filled);
            if (err != nxoNoErr)
                return err;
        }
        // For example, 7 fields and 20 tokens leave 6 tokens in a partial row.
        if (tokenNumber % fieldCount_ != 0)
            return nxoErrDataConversion; // a row without its last fields
        *stop = true;
        // An emission block is looked for only in pass 2 of a spectral set, and only as the very
        // next token.
        if (pass_ != 2 || set_->signature() != nxoSigSpectrum || !tokens.next(token)
            || token.text != "BEGIN_DATA_EMISSION")
            return nxoNoErr;
        // Each nested block raises nesting by one, so at most eight emission levels are read
        // before the parse fails.
        if (nesting_ >= maxEmissionNesting)
            return nxoErrDataConversion;
        TestChartDataImplementation* emission = nullptr;
        // The nested parse starts just after BEGIN_DATA_EMISSION, reads names, rejects scrambled
        // data and finishes its set as spectral.
        const NxoErr err =
            parseChart(text_ + token.end, length_ - token.end, nxoSigSpectrum, 1, 0, nesting_ + 1, true, &emission);
        if (err != nxoNoErr)
            return err;
        nxoSetChartEmissionData(set_, emission);
        return nxoNoErr;
    }

    // Cells of the row being read; values holds the chosen group's channels in field order.
    struct Row {
        double values[nxoMaxChannels] = {};
        bool hasId = false;
        std::int32_t id = 0;
        int wedgeIndex = -1;
        bool hasName = false;
        std::string name;
    };

    // Numbers are parsed only in device and group cells, so other columns may hold any text.
    NxoErr readCell(int column, const std::string& token, Row& row)
    {
        const bool inDevice = deviceStart_ >= 0 && column >= deviceStart_ && column < deviceStart_ + deviceChannels_;
        const bool inGroup = column >= groupStart_ && column < groupStart_ + groupChannels_;
        double value = 0;
        if ((inDevice || inGroup) && !parseNumber(token, &value))
            return nxoErrDataConversion;
        // In pass 1, each device cell is compared, in order across all rows, with the next value
        // of every layout that still matches; a difference above 0.01 rules that layout out.
        // devicePosition_ counts device cells, and checking stops at patches times 4.
        if (inDevice && pass_ == 1 && !isStandardFirstWord(chart_)) {
            for (int t = 0; t < nxoChartReferenceLayoutCount; ++t) {
                const NxoChartReferenceLayout& layout = nxoChartReferenceLayout(t);
                if (tableMatched_[t] && devicePosition_ < long(layout.patches) * 4
                    && std::fabs(layout.values[devicePosition_] - value) > 0.01)
                    tableMatched_[t] = false;
            }
            ++devicePosition_;
        }
        if (inGroup)
            row.values[column - groupStart_] = value;
        if (pass_ != 2)
            return nxoNoErr;
        if (column == idColumn_) {
            row.hasId = true;
            long id = 0;
            // With a recognised table and a given layout, ids come from the table by row, or are
            // the row number plus one. Otherwise the id is the cell's integer, or the row number
            // plus one when the cell does not read.
            if (recognisedTable_ >= 0 && layoutFlag_) {
                const NxoChartReferenceLayout& layout = nxoChartReferenceLayout(recognisedTable_);
                row.id = layout.ids && rowCounter_ < layout.patches ? layout.ids[rowCounter_] : rowCounter_ + 1;
            } else if (parseInteger(token, &id)) {
                row.id = std::int32_t(id);
            } else {
                row.id = rowCounter_ + 1;
            }
        }
        if (column == nameColumn_ && readNames_) {
            // A wedge name is matched against the list for row length 1 or 2 before underscores
            // are replaced. The matching k places the patch, so wedge rows may come in any order;
            // other row lengths leave the index unset.
            if (chart_ == Chart::Wedge) {
                const int list = rowLength_ == 1 ? 1 : (rowLength_ == 2 ? 2 : 0);
                for (int k = 0; list && k < nxoWedgePatchCount; ++k)
                    if (token == wedgeName(list, k))
                        row.wedgeIndex = k;
            }
            row.hasName = true;
            row.name = token;
            for (char& c : row.name)
                if (c == '_')
                    c = ' ';
        }
        return nxoNoErr;
    }

    // Pass 1 only counts. Pass 2 stores the row at its wedge index or at the row number, and
    // rejects an index beyond the set or one already filled.
    NxoErr finishRow(Row& row, std::vector<char>& filled)
    {
        if (pass_ == 2) {
            const int index = row.wedgeIndex >= 0 ? row.wedgeIndex : rowCounter_;
            if (index >= set_->count())
                return nxoErrDataConversion;
            // A patch given twice (a repeated sample id or wedge name) would
            // silently replace the first.
            if (filled[std::size_t(index)])
                return nxoErrDataConversion;
            filled[std::size_t(index)] = 1;
            const std::int32_t id = row.hasId ? row.id : rowCounter_ + 1;
            // Ids from a recognised table are not checked for repeats; ids read from the text must
            // be unique across the data block.
            if (row.hasId && recognisedTable_ < 0 && ids_.count(id) != 0)
                return nxoErrDataConversion;
            ids_.insert(id);
            set_->setValuesAny(std::int16_t(index), row.values);
            nxoSetChartPatchId(set_, index, id);
            if (row.hasName) {
                const NxoErr err = nxoSetChartPatchName(set_, index, row.name.c_str());
                if (err != nxoNoErr)
                    return err;
            }
        }
        // Rows are counted in both passes, so the row numbers in pass 2 match those of pass 1.
        if (++rowCounter_ > nxoChartMaxPatches)
            return nxoErrDataConversion;
        row = Row();
        return nxoNoErr;
    }

    // Recognition needs a given layout, from NXOROWLENGTH or a Sample_Name field, and a chart not
    // named by a standard first word. The first rule whose patch count equals the rows and whose
    // table still matched wins.
    NxoErr createSet()
    {
        if (layoutFlag_ && !isStandardFirstWord(chart_)) {
            for (const Recognition& rule : recognitionRules) {
                if (rule.patches == rowCounter_ && tableMatched_[rule.table]) {
                    recognisedTable_ = rule.table;
                    recognisedFormat_ = rule.format;
                    break;
                }
            }
        }
        // The set takes the chosen group's signature, the row count from pass 1 and the row
        // length.
        set_ = nxoCreateChartData(groupSignature_, rowCounter_, rowLength_);
        if (!set_)
            return nxoErrNoMemory;
        const char* format = recognisedFormat_;
        if (!format) {
            // Without recognition, FORMAT comes from the first word, except that IS12642 and
            // IT8.7/3 both give IS12642. When no first word is known, no FORMAT is set.
            switch (chart_) {
            case Chart::Is12642:
                format = "IS12642";
                break;
            case Chart::None:
                break;
            default:
                format = firstWord_;
                break;
            }
        }
        return format ? set_->setKeyword("FORMAT", format) : nxoNoErr;
    }

    const char* text_;
    std::size_t length_;
    NxoSignature wanted_;
    bool readNames_;
    int nesting_;

    Chart chart_ = Chart::None;
    const char* firstWord_ = nullptr;
    int pass_ = 0;
    std::vector<Column> columns_;
    int fieldCount_ = 0;
    int idColumn_ = -1;
    int nameColumn_ = -1;
    // Set by NXOROWLENGTH or a Sample_Name field; it enables table recognition and table ids.
    bool layoutFlag_ = false;
    int rowLength_ = 0;
    // Stays -1 while no NUMBER_OF_SETS has been read.
    long numberOfSets_ = -1;
    int groupStart_ = 0;
    int groupChannels_ = 0;
    NxoSignature groupSignature_ = 0;
    int deviceStart_ = -1;
    int deviceChannels_ = 0;
    long devicePosition_ = 0;
    // For each reference layout, whether every device value so far has agreed with it.
    bool tableMatched_[nxoChartReferenceLayoutCount] = {};
    int recognisedTable_ = -1;
    const char* recognisedFormat_ = nullptr;
    // Rows completed in the current pass.
    int rowCounter_ = 0;
    std::unordered_set<std::int32_t> ids_;
    TestChartDataImplementation* set_ = nullptr;
    NxoSignature declared_ = 0;
};

// Only the first 1000 bytes are probed for text. Non-text input is descrambled whole into a fresh
// buffer when allowed, and rejected otherwise. On any error the set is deleted and out is left
// untouched; when out is null, a successful set is deleted.
NxoErr parseChart(const char* text, std::size_t length, NxoSignature signature, int readNames, int allowScrambled,
                  int nesting, bool finish, TestChartDataImplementation** out)
{
    if (!text)
        return nxoErrBadArgument;
    const std::size_t probe = length < 1000 ? length : 1000;
    unsigned char* plain = nullptr;
    if (length > 0 && !nxoLooksLikeText(probe, reinterpret_cast<const unsigned char*>(text))) {
        if (!allowScrambled)
            return nxoErrDataConversion;
        plain = static_cast<unsigned char*>(nxoAllocPtr(length));
        if (!plain)
            return nxoErrNoMemory;
        // The descrambler state is reset so each buffer is descrambled from its start.
        nxoDescrambleReset();
        nxoDescrambleBuffer(reinterpret_cast<const unsigned char*>(text), plain, length);
        text = reinterpret_cast<const char*>(plain);
    }
    TestChartDataImplementation* set = nullptr;
    ChartTextParser parser(text, length, signature, readNames, nesting);
    NxoErr err = parser.run(&set);
    if (err == nxoNoErr && finish)
        err = nxoFinishChartData(set, parser.declared(), signature);
    // The descrambled copy lives only until parsing and finishing are done.
    nxoFreePtr(plain);
    if (err != nxoNoErr) {
        delete set;
        return err;
    }
    if (out)
        *out = set;
    else
        delete set;
    return nxoNoErr;
}

// Keeps only the K channel, index 3, as the single grey value.
NxoErr kGreyRoutine(NxoSignature, NxoColorValues values, NxoSignature, NxoColorValues* out)
{
    *out = {};
    out->v[0] = values.v[3];
    return nxoNoErr;
}

// The order in which the any-signature functions try device spaces: CMYK first, then RGB, CMY,
// grey, and 2 to 15 colours.
constexpr NxoSignature deviceSignatures[] = {
    nxoSigCMYK,        nxoSigRGB,         nxoSigCMY,         nxoSigGray,        nxoFourCC("2CLR"), nxoFourCC("3CLR"),
    nxoFourCC("4CLR"), nxoFourCC("5CLR"), nxoFourCC("6CLR"), nxoFourCC("7CLR"), nxoFourCC("8CLR"), nxoFourCC("9CLR"),
    nxoFourCC("ACLR"), nxoFourCC("BCLR"), nxoFourCC("CCLR"), nxoFourCC("DCLR"), nxoFourCC("ECLR"), nxoFourCC("FCLR"),
};

} // namespace

// Names are built on first request and kept in a static table, so the returned pointer stays
// valid; a list or k out of range gives null.
const char* nxoWedgePatchNameInList(int list, int k)
{
    static std::string names[2][nxoWedgePatchCount];
    if ((list != 1 && list != 2) || k < 0 || k >= nxoWedgePatchCount)
        return nullptr;
    std::string& name = names[list - 1][k];
    if (name.empty())
        name = wedgeName(list, k);
    return name.c_str();
}

// Unlike nxoParseChartText, this requires out and applies no post-processing.
NxoErr nxoParseChartTextCore(const char* text, std::size_t length, NxoSignature signature, int readNames,
                             int allowScrambled, TestChartDataImplementation** out)
{
    if (!out)
        return nxoErrBadArgument;
    return parseChart(text, length, signature, readNames, allowScrambled, 0, false, out);
}

// Returns nxoErrBadArgument when source is not a chart implementation.
NxoErr nxoFinishChartData(TestChartDataInterface* source, NxoSignature declared, NxoSignature wanted)
{
    TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set)
        return nxoErrBadArgument;
    // 330 patches in rows of 22 are cut to the first 288.
    if (set->count() == 330 && set->rowLength() == 22)
        set->setCount(288);
    // Per-channel maxima decide the narrowing. A K maximum at or below 1.2e-6 makes the set CMY;
    // otherwise C, M and Y all that small make it grey from K. An all-zero set therefore becomes
    // CMY.
    if (set->signature() == nxoSigCMYK) {
        double max[4];
        NxoErr err = nxoChartValueRange(set, nullptr, max);
        if (err == nxoNoErr && max[3] <= 1.2e-6)
            err = set->convertTo(nxoSigCMY);
        else if (err == nxoNoErr && max[0] <= 1.2e-6 && max[1] <= 1.2e-6 && max[2] <= 1.2e-6)
            err = nxoConvertChartData(set, nxoSigGray, kGreyRoutine);
        if (err != nxoNoErr)
            return err;
    }
    // These checks use declared, the signature before narrowing. Colorimetric sets are converted
    // when both sides are colorimetric; any other wanted signature must equal declared.
    if (nxoIsColorimetricSignature(declared) && nxoIsColorimetricSignature(wanted))
        return wanted == set->signature() ? nxoNoErr : nxoConvertChartData(set, wanted, nullptr);
    if (wanted != 0 && wanted != declared)
        return nxoErrUnknownSignature;
    return nxoNoErr;
}

NxoErr nxoParseChartText(const char* text, std::size_t length, NxoSignature signature, int readNames,
                         int allowScrambled, TestChartDataImplementation** out)
{
    return parseChart(text, length, signature, readNames, allowScrambled, 0, true, out);
}

// Tries every device signature in order and discards a success under a signature other than
// wanted. Returns the last signature's error if none fits.
NxoErr nxoParseChartTextAnySignature(const char* text, std::size_t length, NxoSignature wanted, int readNames,
                                     int allowScrambled, TestChartDataImplementation** out)
{
    NxoErr err = nxoErrUnknownSignature;
    for (NxoSignature signature : deviceSignatures) {
        TestChartDataImplementation* set = nullptr;
        err = nxoParseChartText(text, length, signature, readNames, allowScrambled, &set);
        if (err == nxoNoErr && wanted && signature != wanted) {
            delete set;
            err = nxoErrUnknownSignature;
            continue;
        }
        if (err == nxoNoErr) {
            if (out)
                *out = set;
            else
                delete set;
            return nxoNoErr;
        }
    }
    return err;
}

// The file is closed before parsing, and the text is freed afterwards.
NxoErr nxoReadChartTextFile(const char* path, NxoSignature signature, int readNames, int allowScrambled,
                            TestChartDataImplementation** out)
{
    NxoFile file = nullptr;
    NxoErr err = nxoFileOpen(path, nxoModeRead, &file);
    if (err != nxoNoErr)
        return err;
    std::size_t size = 0;
    char* text = nxoFileReadAll(file, &size);
    nxoFileClose(file);
    if (!text)
        return nxoErrNoMemory;
    err = nxoParseChartText(text, size, signature, readNames, allowScrambled, out);
    nxoFreePtr(text);
    return err;
}

NxoErr nxoLoadChartFile(const char* path, NxoSignature signature, int readNames, int allowScrambled,
                        TestChartDataImplementation** out)
{
    int type = -1;
    const NxoErr err = nxoDetectFileType(path, &type);
    if (err != nxoNoErr)
        return err;
    // CxF files go to the CxF import, which takes neither readNames nor allowScrambled.
    if (type == cxfFileType)
        return nxoImportChartCxF(path, signature, out);
    return nxoReadChartTextFile(path, signature, readNames, allowScrambled, out);
}

// Load mode 1 holds during the tries, and the previous mode is restored afterwards. With wanted
// given, only that signature is tried, and a wanted signature not in the list leaves
// nxoErrUnknownSignature. The first success is returned.
NxoErr nxoLoadChartFileAnySignature(const char* path, NxoSignature wanted, int readNames, int allowScrambled,
                                    TestChartDataImplementation** out)
{
    const int savedMode = nxoChartLoadMode();
    nxoSetChartLoadMode(1);
    NxoErr err = nxoErrUnknownSignature;
    TestChartDataImplementation* found = nullptr;
    for (NxoSignature signature : deviceSignatures) {
        if (wanted && signature != wanted)
            continue;
        TestChartDataImplementation* set = nullptr;
        err = nxoLoadChartFile(path, signature, readNames, allowScrambled, &set);
        if (err == nxoNoErr) {
            found = set;
            break;
        }
    }
    nxoSetChartLoadMode(savedMode);
    if (err != nxoNoErr)
        return err;
    if (out)
        *out = found;
    else
        delete found;
    return nxoNoErr;
}
