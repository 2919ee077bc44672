/*
 * Finds the viewing condition stored in a profile's 'Pmtr' tag and moves parameter trees in and
 * out of 'text' tags. nxoProfileViewingCondition first sets D50 and reads the tag body as text. A
 * first token of "ProfilingLib" sends the text to a token scan; any other text goes to
 * readParameterText, which reads the tag again through nxoGetProfileParamsText. Both paths
 * overwrite the spectrum and the name only on a match, so otherwise D50 and the caller's name
 * stand.
 */
#include "profiles/NxoViewingConditionTag.h"

#include "colour/NxoStandardIlluminants.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoParamValues.h"
#include "foundation/NxoText.h"
#include "profiles/NxoProfileTags.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Relative power at 380, 390, ..., 730 nm.
constexpr int bands = 36;
constexpr std::size_t tokenSize = 256;
// 64 characters, so the terminator fits the 65-byte name.
constexpr std::size_t nameLength = nxoViewingConditionNameSize - 1;

// Positions in nxoStandardIlluminantSpectra: D50, D65, A, E, C, F2, F11.
const struct {
    const char* name;
    int illuminant;
} viewingConditions[] = {{"D50", 0}, {"D65", 1}, {"A", 2},        {"C", 4},
                         {"F2", 5},  {"F11", 6}, {"F2 (CWF)", 5}, {"F11 (TL84)", 6}};

void copySpectrum(const double* from, double* spectrum)
{
    std::copy(from, from + bands, spectrum);
}

// A null name means the caller wants only the spectrum; longer text is cut to nameLength.
void copyName(const char* text, char* name)
{
    if (name == nullptr)
        return;
    const std::size_t n = std::min(std::strlen(text), nameLength);
    std::memcpy(name, text, n);
    name[n] = '\0';
}

// "... ViewingCondition: <name> ...": the token after the key, matched
// against the names; the search ends there either way.
void readTokenText(const std::string& text, std::size_t at, double* spectrum, char* name)
{
    // Starts empty, so the first token can never be taken as the key.
    char previous[tokenSize] = "";
    while (at < text.size()) {
        char token[tokenSize];
        at += nxoNextToken(text.c_str() + at, token, sizeof token, true);
        // An empty token at the text's end means nothing is left to scan.
        if (token[0] == '\0' && at >= text.size())
            return;
        if (std::strcmp(previous, "ViewingCondition:") == 0) {
            for (const auto& v : viewingConditions) {
                if (std::strcmp(token, v.name) == 0) {
                    copySpectrum(nxoStandardIlluminantSpectra[v.illuminant], spectrum);
                    copyName(v.name, name);
                    break;
                }
            }
            return;
        }
        std::memcpy(previous, token, sizeof previous);
    }
}

// Returns nxoNoErr whether or not the tag holds parameter text; only a failed tree allocation is
// an error.
NxoErr readParameterText(NxoProfile* profile, double* spectrum, char* name)
{
    NxoParamTree* tree = nxoParamTreeNew();
    if (tree == nullptr)
        return nxoErrNoMemory;
    // A tag of another type fails here, and the defaults stay.
    if (nxoGetProfileParamsText(tree, profile, nxoPmtrSignature) == nxoNoErr) {
        double read[bands];
        if (nxoParamGetSpectrum(tree, "ViewingCondition", read) == nxoNoErr)
            copySpectrum(read, spectrum);
        // The name is copied even when no spectrum was found; a missing key gives the fallback
        // text written here.
        copyName(nxoParamGetText(tree, "ViewingConditionName", "Unkown"), name);
    }
    nxoParamTreeDispose(tree, 1);
    return nxoNoErr;
}

} // namespace

NxoErr nxoProfileViewingCondition(NxoProfile* profile, double* spectrum, char* name)
{
    if (spectrum == nullptr)
        return nxoErrBadArgument;
    // The default is set before any read, so every early return leaves D50.
    copySpectrum(nxoStandardIlluminantSpectra[0], spectrum);
    std::uint32_t size = 0;
    void* body = nullptr;
    // A missing or unreadable tag is not an error: D50 stands.
    if (nxoReadProfileTagBody(profile, nxoPmtrSignature, &size, &body) != nxoNoErr)
        return nxoNoErr;
    // The text ends at the tag's end or at its first NUL.
    const std::string text(static_cast<const char*>(body), strnlen(static_cast<const char*>(body), size));
    // The body can be freed because the text was copied into the string.
    nxoFreePtr(body);
    char first[tokenSize];
    // at is the offset just after the first token, so the token scan resumes there.
    const std::size_t at = nxoNextToken(text.c_str(), first, sizeof first, true);
    if (first[0] == '\0')
        return nxoNoErr;
    if (std::strcmp(first, "ProfilingLib") == 0) {
        readTokenText(text, at, spectrum, name);
        return nxoNoErr;
    }
    return readParameterText(profile, spectrum, name);
}

NxoErr nxoSetProfileParamsText(const NxoParamTree* tree, NxoProfile* profile, std::uint32_t signature)
{
    char* text = nullptr;
    // A null text without an error writes nothing and still returns nxoNoErr.
    NxoErr err = nxoParamTreeWriteText(tree, &text);
    if (err == nxoNoErr && text != nullptr)
        err = nxoSetProfileText(profile, signature, text);
    nxoFreePtr(text);
    return err;
}

NxoErr nxoGetProfileParamsText(NxoParamTree* tree, NxoProfile* profile, std::uint32_t signature)
{
    if (tree == nullptr || profile == nullptr)
        return nxoErrBadArgument;
    std::uint32_t type = 0;
    NxoErr err = nxoProfileTagType(profile, signature, &type);
    if (err != nxoNoErr)
        return err;
    if (type != nxoSig('t', 'e', 'x', 't'))
        return nxoErrNotFound;
    std::uint32_t size = nxoProfileTagSize(profile, signature);
    // Fewer than 8 bytes leave no room for the type and reserved field.
    if (size < 8)
        return nxoErrUnexpectedTagType;
    auto* block = static_cast<char*>(nxoAllocPtr(static_cast<std::size_t>(size) + 1));
    if (block == nullptr)
        return nxoErrNoMemory;
    err = nxoReadProfileTag(profile, signature, &size, block);
    if (err == nxoNoErr)
        err = nxoParamTreeReadText(tree, block + 8, strnlen(block + 8, size - 8));
    nxoFreePtr(block);
    return err;
}
