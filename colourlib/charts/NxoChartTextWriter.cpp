/*
 * Turns a chart data set into keyword text or tab-delimited text, held in one block from
 * nxoAllocPtr, and can write that text to a file. buildText assembles the keyword text in a
 * std::string with CR line ends: header keywords, then the field list, then one data line per
 * patch, then any nested emission set. nxoChartToText and nxoChartToTabText run their build under
 * an NxoCLocaleScope and copy the string into an allocated block. The CRLF and file functions pass
 * that block through expandLineEnds, which frees it and returns a new one, so each block has one
 * owner at a time.
 */
#include "charts/NxoChartTextWriter.h"

#include "charts/NxoChartColorants.h"
#include "charts/NxoChartReferenceTables.h"
#include "colour/NxoColorimetricHub.h"
#include "foundation/NxoCLocale.h"
#include "foundation/NxoFormatText.h"
#include "foundation/NxoMemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Process-wide rather than per call: a clock set through nxoSetChartTextClock stamps every later
// text until it is set back to null.
NxoChartClock chartClock = nullptr;

void now(NxoDateTime* date)
{
    // A non-null hook fully replaces the local time, so it must fill month, day, year, hour and
    // minute, the fields the CREATED lines read.
    if (chartClock)
        chartClock(date);
    else
        nxoGetLocalDateTime(date);
}

// Appends printf-style text of any length.
void appendf(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Delegates to nxoAppendFormatV, so there is no fixed buffer; the format attribute lets the
// compiler check each call's arguments against its format.
void appendf(std::string& text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    nxoAppendFormatV(text, format, args);
    va_end(args);
}

// A keyword's text inside double quotes: quotes cannot be written and go.
std::string quotable(const char* text)
{
    std::string out;
    // Only double quotes are dropped; TABs and line ends pass through, so A "B" C becomes A B C.
    for (const char* p = text; *p; ++p)
        if (*p != '"')
            out.push_back(*p);
    return out;
}

void keywordLine(std::string& text, const char* name, const char* value)
{
    // Name, TAB, filtered value in quotes, CR: DCTC-ID with value 7 gives DCTC-ID, TAB, "7", CR.
    appendf(text, "%s\t\"%s\"\r", name, quotable(value).c_str());
}

// Field names of a colour space; spectral style for the standard charts.
void fieldNames(std::string& text, NxoSignature signature, bool spectralStyle, int* fields)
{
    // The count is added before any branch, so the caller's field total grows by nxoChannelCount
    // even in the fixed-name branches below.
    const int channels = nxoChannelCount(signature);
    *fields += channels;
    if (signature == nxoSigSpectrum) {
        // From 380 to 730 in steps of 10, that is 36 names: SPECTRAL_NM_380 in spectral style,
        // nm380 otherwise.
        for (int nm = 380; nm <= 730; nm += 10)
            appendf(text, spectralStyle ? "\tSPECTRAL_NM_%d" : "\tnm%d", nm);
        return;
    }
    if (signature == nxoSigGray) {
        text += "\tGRAY";
        return;
    }
    if (signature == nxoSigDensity) {
        text += "\tdensC\tdensM\tdensY\tdensK";
        return;
    }
    if (signature == nxoSigStatistics) {
        text += "\tdelta\tdelta1\tdelta2\tdelta3";
        return;
    }
    // Generic case: the signature's text, an underscore and nxoChannelLetter for each channel.
    char space[8];
    nxoSignatureToString(signature, space);
    for (int k = 0; k < channels; ++k)
        appendf(text, "\t%s_%c", space, nxoChannelLetter(signature, k));
}

// A patch name as one token: blanks, TABs and line ends become underscores
// (underscores at the very end go back to blanks); a name that would read as
// a comment or as nothing is quoted.
std::string nameToken(const TestChartDataInterface* set, int index)
{
    char buffer[1024];
    nxoChartPatchName(set, index, buffer, sizeof buffer);
    std::string name;
    for (const char* p = buffer; *p; ++p) {
        const char c = *p;
        // Quotes are dropped so that the token itself can be quoted below.
        if (c == '"')
            continue;
        name.push_back(c == ' ' || c == '\t' || c == '\r' || c == '\n' ? '_' : c);
    }
    // Walks back from the end: "A B " becomes "A_B_" and then "A_B "; a name of blanks only turns
    // back into blanks and is quoted by the next test.
    for (std::size_t i = name.size(); i > 0 && name[i - 1] == '_'; --i)
        name[i - 1] = ' ';
    // An empty name, a leading # or a leading blank is wrapped in quotes so that the name is
    // neither read as a comment nor lost.
    if (name.empty() || name[0] == '#' || name[0] == ' ')
        return "\"" + name + "\"";
    return name;
}

const NxoStandardChartValues* standardTable(const char* format)
{
    // Exact, case-sensitive match on FORMAT; any other format, including an empty one, gets null
    // and the non-standard layout.
    if (std::strcmp(format, "ECI2002") == 0)
        return &nxoStandardChartValues(NxoStandardChart::Eci2002);
    if (std::strcmp(format, "IS12642") == 0)
        return &nxoStandardChartValues(NxoStandardChart::Iso12642);
    if (std::strcmp(format, "IS126422") == 0)
        return &nxoStandardChartValues(NxoStandardChart::Iso126422);
    return nullptr;
}

char* toBlock(const std::string& text)
{
    // Copies the terminating NUL as well; a failed allocation gives null, which the callers return
    // as no text.
    auto* block = static_cast<char*>(nxoAllocPtr(text.size() + 1));
    if (block)
        std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

char* expandLineEnds(char* text)
{
    if (!text)
        return nullptr;
    // CRs are counted first so one allocation fits: "A\rB" has length 3 and one CR, so 5 bytes
    // hold A, CR, LF, B and NUL.
    std::size_t crs = 0;
    for (const char* p = text; *p; ++p)
        crs += *p == '\r';
    auto* expanded = static_cast<char*>(nxoAllocPtr(std::strlen(text) + crs + 1));
    if (expanded) {
        char* out = expanded;
        for (const char* p = text; *p; ++p) {
            *out++ = *p;
            if (*p == '\r')
                *out++ = '\n';
        }
        *out = '\0';
    }
    // The input is freed even when the new allocation failed, so the caller must never reuse it.
    nxoFreePtr(text);
    return expanded;
}

// Appends the whole keyword text for set and returns false at the first patch that cannot be
// written, leaving text partly built; emissionBlock skips the header keywords for a nested
// emission set.
bool buildText(const TestChartDataImplementation& set, const TestChartDataImplementation* device, bool emissionBlock,
               std::string& text)
{
    const int count = set.count();
    const NxoSignature signature = set.signature();
    const bool hasColumns = set.columnCount_ > 0;
    const char* format = set.keyword("FORMAT", "");
    const NxoStandardChartValues* standard = standardTable(format);
    const bool colorimetric = nxoIsColorimetricSignature(signature);
    const bool spectral = signature == nxoSigSpectrum;
    // The format name opens the text, unless it is empty or the one media-wedge format excluded
    // here.
    if (std::strcmp(format, "FOGRA_MEDIA_WEDGE") != 0 && format[0])
        appendf(text, "%s\r", format);
    if (!emissionBlock) {
        // A known standard table, or a set of 928 patches in rows of 38, gets the fixed
        // ORIGINATOR, DESCRIPTOR and PRINT_CONDITIONS header in place of the row-length and
        // separation keywords.
        if (standard || (count == 928 && set.rowLength() == 38)) {
            text += "ORIGINATOR\t\"\"\rDESCRIPTOR\t\"Output Characterisation\"\rPRINT_CONDITIONS\t\"\"\r";
        } else {
            appendf(text, "NXOROWLENGTH\t%d\r", set.rowLength());
            // Quoted, so that a separation name of several words reads back whole.
            if (const char* separation = set.keyword("NXOMCSEPARATION", nullptr))
                appendf(text, "NXOMCSEPARATION \"%s\"\r", quotable(separation).c_str());
        }
        const char* dctc = set.keyword("DCTC-ID", "");
        if (dctc[0])
            keywordLine(text, "DCTC-ID", dctc);
        // The channel keywords, numbered 01 to 10 by %.2d, are written only when NXOMCOPTIONS
        // exists, and they come before the options line.
        if (const char* options = set.keyword("NXOMCOPTIONS", nullptr)) {
            for (int channel = 1; channel <= 10; ++channel) {
                char name[32];
                std::snprintf(name, sizeof name, "NXOMCCHANNEL%.2d", channel);
                if (const char* value = set.keyword(name, nullptr))
                    keywordLine(text, name, value);
            }
            keywordLine(text, "NXOMCOPTIONS", options);
        }
        for (const char* name :
             {"NXOMCCMYKSEPARATION", "ICCOLOR_CSV", "Kadra_INFO", "TAVRO70_TDL", "GAPTOPATCHRATIO", "Measurement_mode",
              "CORR_COLORANTS_COUNT", "NXOTAVRO41_51PATCHHEIGHT", "NXOTAVRO41_51GAPHEIGHT", "DENSITY_FILTER_STANDARD",
              "DENSITY_WHITE_REFERENCE", "DENSITY_OFFSET_DATA"})
            if (const char* value = set.keyword(name, nullptr))
                keywordLine(text, name, value);
        NxoDateTime date{};
        now(&date);
        // Month, day and year without padding, time as two-digit hour and minute: hour 9 and
        // minute 5 give Time: 09:05.
        appendf(text, "CREATED\t\"%d/%d/%d\"  # Time: %02d:%02d\r", date.month, date.day, date.year, date.hour,
                date.minute);
        // Measurement keywords get defaults when the set lacks them, but only for colorimetric or
        // spectral data.
        if (colorimetric || spectral) {
            keywordLine(text, "INSTRUMENTATION", set.keyword("INSTRUMENTATION", "Unknown"));
            keywordLine(text, "MEASUREMENT_SOURCE",
                        set.keyword("MEASUREMENT_SOURCE",
                                    "Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown"));
        }
        if (spectral) {
            keywordLine(text, "ILLUMINATION_NAME", set.keyword("ILLUMINATION_NAME", "D50"));
            keywordLine(text, "OBSERVER_ANGLE", set.keyword("OBSERVER_ANGLE", "2"));
        }
    }
    if (!standard) {
        // A missing or non-numeric NumberOfStrips reads as 0, and only counts from 2 up to
        // INT32_MAX are written.
        const long strips = std::strtol(set.keyword("NumberOfStrips", "0"), nullptr, 10);
        if (strips > 1 && strips <= INT32_MAX)
            appendf(text, "NumberOfStrips\t%ld\r", strips);
        text += "KEYWORD\t\"SampleID\"\r";
    }
    text += "KEYWORD\t\"SAMPLE_NAME\"\r";

    // The standard chart's target values stand in for the device values when
    // the chart's table is known.
    const bool targetValues = standard && signature != nxoSigCMYK && standard->valueCount > 0;
    // Device values need no target values, a device set that passed the patch-count check in
    // nxoChartToText, and a colour space different from the set's.
    const bool deviceValues = !targetValues && device && device->signature() != signature;
    std::string fields = standard ? "SAMPLE_ID\tSAMPLE_NAME" : "SampleID\tSAMPLE_NAME";
    // Starts at 2 for the id and name fields; each fieldNames call and each column adds to it.
    int fieldCount = 2;
    if (targetValues)
        fieldNames(fields, nxoSigCMYK, true, &fieldCount);
    else if (deviceValues)
        fieldNames(fields, device->signature(), standard != nullptr, &fieldCount);
    // Named columns replace the set's own channel fields entirely; their blanks become underscores
    // so each name stays one token.
    if (hasColumns) {
        for (int c = 0; c < set.columnCount_; ++c) {
            std::string name = set.columns_[c].name;
            for (char& ch : name)
                if (ch == ' ')
                    ch = '_';
            fields += "\t" + name;
            ++fieldCount;
        }
    } else if (colorimetric) {
        fields += "\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B";
        fieldCount += 6;
    } else {
        fieldNames(fields, signature, standard != nullptr, &fieldCount);
    }
    appendf(text, "NUMBER_OF_FIELDS\t%d\rBEGIN_DATA_FORMAT\r", fieldCount);
    text += fields;
    // No CR after BEGIN_DATA, because each data line below begins with its own CR.
    appendf(text, "\rEND_DATA_FORMAT\rNUMBER_OF_SETS\t%d\rBEGIN_DATA", count);

    const char* valueFormat = spectral ? "\t%.4f" : "\t%.2f";
    for (int i = 0; i < count; ++i) {
        std::int32_t id = 0;
        nxoChartPatchId(&set, i, &id);
        appendf(text, "\r%d\t%s", id, nameToken(&set, i).c_str());
        if (targetValues) {
            // Four target values per patch, indexed from patch id 1: id 3 reads values 8 to 11 and
            // needs a valueCount of at least 12, otherwise the whole text fails.
            if (id < 1 || long(id) * 4 > long(standard->valueCount))
                return false; // a patch the chart does not have
            for (int k = 0; k < 4; ++k)
                appendf(text, "\t%.2f", standard->values[(id - 1) * 4 + k]);
        } else if (deviceValues) {
            double values[nxoMaxChannels] = {};
            // Both sets are read at the same index i, which is why nxoChartToText drops a device
            // set with fewer patches.
            device->getValuesAny(std::int16_t(i), values);
            const char* deviceFormat = device->signature() == nxoSigSpectrum ? "\t%.4f" : "\t%.2f";
            for (int k = 0; k < device->channelCount_; ++k)
                appendf(text, deviceFormat, values[k]);
        }
        double values[nxoMaxChannels] = {};
        set.getValuesAny(std::int16_t(i), values);
        if (hasColumns) {
            for (int c = 0; c < set.columnCount_; ++c)
                appendf(text, "\t%.2f", set.columns_[c].values[i]);
        } else if (colorimetric) {
            double xyz[3];
            double lab[3];
            // A failure of either conversion abandons the whole text.
            if (nxoConvertColorimetric(signature, values, nxoSigXYZ, xyz) != nxoNoErr
                || nxoConvertColorimetric(signature, values, nxoSigLab, lab) != nxoNoErr)
                return false;
            appendf(text, "\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f", xyz[0], xyz[1], xyz[2], lab[0], lab[1], lab[2]);
        } else {
            for (int k = 0; k < set.channelCount_; ++k)
                appendf(text, valueFormat, values[k]);
        }
    }
    text += "\rEND_DATA\r";
    // Emission data follows only without named columns; the nested call writes no header keywords
    // or device values, and its failure fails this call too.
    if (!hasColumns && set.emission_) {
        text += "\rBEGIN_DATA_EMISSION\r";
        if (!buildText(*set.emission_, nullptr, true, text))
            return false;
        text += "END_DATA_EMISSION\r";
    }
    return true;
}

NxoErr writeText(NxoFile file, const char* text)
{
    std::size_t done = 0;
    const std::size_t length = std::strlen(text);
    const NxoErr err = nxoFileWrite(file, length, &done, text);
    // A write that reports success but wrote fewer bytes than length becomes nxoErrShortWrite.
    return err != nxoNoErr ? err : (done == length ? nxoNoErr : nxoErrShortWrite);
}

} // namespace

void nxoSetChartTextClock(NxoChartClock clock)
{
    chartClock = clock;
}

char* nxoChartToText(const TestChartDataInterface* setObject, const TestChartDataInterface* deviceObject,
                     int emissionBlock)
{
    const TestChartDataImplementation* set = nxoChartImpl(setObject);
    if (!set)
        return nullptr;
    const TestChartDataImplementation* device = nxoChartImpl(deviceObject);
    if (device && device->count() < set->count())
        device = nullptr; // a device set must have a patch for every patch
    try {
        // The scope lives across the whole build, so every number buildText formats falls inside
        // it.
        NxoCLocaleScope cLocale;
        std::string text;
        if (!buildText(*set, device, emissionBlock != 0, text))
            return nullptr;
        return toBlock(text);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

char* nxoChartToTextCRLF(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet)
{
    // The block from nxoChartToText is handed to expandLineEnds, which frees it; a null block
    // stays null.
    return expandLineEnds(nxoChartToText(set, deviceSet, 0));
}

NxoErr nxoWriteChartText(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet, NxoFile file)
{
    if (!set)
        return nxoNoErr;
    char* text = nxoChartToTextCRLF(set, deviceSet);
    if (!text)
        return nxoErrChartText;
    // The text is freed after the write, whatever the write returned.
    const NxoErr err = writeText(file, text);
    nxoFreePtr(text);
    return err;
}

NxoErr nxoSaveChartText(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet, const char* path)
{
    NxoFile file = nullptr;
    // The file is opened before any text is built, so a set that yields no text still leaves an
    // opened and closed file at path.
    NxoErr err = nxoFileOpen(path, nxoModeWrite, &file);
    if (err != nxoNoErr)
        return err;
    err = nxoWriteChartText(set, deviceSet, file);
    nxoFileClose(file);
    return err;
}

char* nxoChartToTabText(const TestChartDataInterface* setObject, const TestChartDataInterface* deviceObject,
                        const char (*colorantNames)[32])
{
    const TestChartDataImplementation* set = nxoChartImpl(setObject);
    const TestChartDataImplementation* device = nxoChartImpl(deviceObject);
    // Unlike the keyword text, a device set is required and must have a patch for each of set's
    // patches.
    if (!set || !device || device->count() < set->count())
        return nullptr;
    try {
        NxoCLocaleScope cLocale;
        std::string text = "#KL5.0\tHalbrecht Kalvuna\tTab Delimited Text File\r";
        NxoDateTime date{};
        now(&date);
        appendf(text, "#CREATED\t\"%d/%d/%d\"  # Time: %02d:%02d\r", date.month, date.day, date.year, date.hour,
                date.minute);
        // Without names of the caller's the device set's colorant list names them.
        char listNames[nxoChartColorantCount][32];
        // listNames is filled only without caller names; channels beyond nxoChartColorantCount get
        // an empty name.
        if (!colorantNames)
            nxoChartColorantNames(device, listNames);
        text += "Colorants";
        for (int k = 0; k < device->channelCount_; ++k)
            appendf(text, "\t%.31s", colorantNames ? colorantNames[k] : k < nxoChartColorantCount ? listNames[k] : "");
        text += "\r\rSAMPLE_NAME";
        const NxoSignature signature = set->signature();
        const bool colorimetric = nxoIsColorimetricSignature(signature);
        // Device values are written whenever the two spaces differ; this format has no
        // standard-chart target values.
        const bool deviceValues = device->signature() != signature;
        int fields = 0;
        if (deviceValues)
            fieldNames(text, device->signature(), false, &fields);
        // Colorimetric sets are written as Lab only, three fields.
        if (colorimetric)
            text += "\tLAB_L\tLAB_A\tLAB_B";
        else
            fieldNames(text, signature, false, &fields);
        text += "\r";
        const char* valueFormat = signature == nxoSigSpectrum ? "\t%.4f" : "\t%.2f";
        for (int i = 0; i < set->count(); ++i) {
            // Each line starts with the patch name token; this format has no id column.
            appendf(text, "\r%s", nameToken(set, i).c_str());
            // One buffer serves both sets: device values are written before the set's own values
            // overwrite it.
            double values[nxoMaxChannels] = {};
            if (deviceValues) {
                device->getValuesAny(std::int16_t(i), values);
                for (int k = 0; k < device->channelCount_; ++k)
                    appendf(text, "\t%.2f", values[k]);
            }
            set->getValuesAny(std::int16_t(i), values);
            if (colorimetric) {
                double lab[3];
                if (nxoConvertColorimetric(signature, values, nxoSigLab, lab) != nxoNoErr)
                    return nullptr;
                appendf(text, "\t%.2f\t%.2f\t%.2f", lab[0], lab[1], lab[2]);
            } else {
                for (int k = 0; k < set->channelCount_; ++k)
                    appendf(text, valueFormat, values[k]);
            }
        }
        return toBlock(text);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

NxoErr nxoSaveChartTabText(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet, const char* path,
                           const char (*colorantNames)[32])
{
    NxoFile file = nullptr;
    NxoErr err = nxoFileOpen(path, nxoModeWrite, &file);
    if (err != nxoNoErr)
        return err;
    // Built only for a non-null set, then widened to CR LF; a null from either step becomes
    // nxoErrChartText.
    char* text = set ? expandLineEnds(nxoChartToTabText(set, deviceSet, colorantNames)) : nullptr;
    // No text is a failure, not an empty success.
    err = text ? writeText(file, text) : nxoErrChartText;
    nxoFreePtr(text);
    nxoFileClose(file);
    return err;
}
