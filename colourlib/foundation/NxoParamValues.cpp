/*
 * Gives typed access to tree entries on top of nxoParamTreeSet and the position-based getters.
 * Booleans and integers are stored as such, while doubles and number lists are stored as text that
 * is written and read inside a C locale scope, so the decimal point does not depend on the process
 * locale. Getters are lenient about type: the integer getter also parses a string entry, the
 * boolean getter also accepts yes/no words, and a missing or unreadable entry yields the caller's
 * default. A number list is one string of the form "[a, b];" holding at most nxoParamListMax
 * numbers, a blob is one block with a 32-bit length prefix, and a string list is a child group
 * with a count entry and numbered text entries.
 */
#include "foundation/NxoParamValues.h"

#include "foundation/NxoCLocale.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoNumberText.h"
#include "foundation/NxoText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* stringValue(const NxoParamTree* tree, const char* name)
{
    // Null for an absent name or a non-string entry; callers use this to tell text apart from
    // other types.
    const int index = nxoParamTreeFind(tree, name);
    if (nxoParamTreeEntryType(tree, index) != nxoParamString)
        return nullptr;
    return reinterpret_cast<const char*>(nxoParamTreeEntryValue(tree, index));
}

// "[" v ", " v ... "];" with each value printed by print(buffer, size, i).
template <typename Print>
NxoErr setList(NxoParamTree* tree, const char* name, int count, Print print)
{
    if (count < 0)
        return nxoErrBadArgument;
    // A count above nxoParamListMax still stores the first nxoParamListMax numbers, then reports
    // nxoErrBadArgument.
    const int stored = count > nxoParamListMax ? nxoParamListMax : count;
    std::string text = "[";
    {
        // Numbers are printed inside the scope so %f and %g use a dot; the scope ends before the
        // tree is touched.
        NxoCLocaleScope cLocale;
        char number[400]; // "%.4f" of the largest double needs 315 bytes
        for (int i = 0; i < stored; ++i) {
            print(number, sizeof number, i);
            text += number;
            if (i + 1 < stored)
                text += ", ";
        }
    }
    text += "];";
    const NxoErr err = nxoParamSetText(tree, name, text.c_str());
    // For a too-long list the bad-argument result replaces any result of the store.
    return count > nxoParamListMax ? nxoErrBadArgument : err;
}

// Reads "[" n1 ", " n2 ... "]" the way scanf reads the format "[%f, %f, ...]"
// with 36 conversions: the numbers read, up to the first that does not convert.
template <typename T>
int scanList(const char* text, const char* conversion, T* numbers)
{
    NxoCLocaleScope cLocale;
    // Text not starting with "[" gives no numbers at all.
    if (text[0] != '[')
        return 0;
    const char* p = text + 1;
    int found = 0;
    while (found < nxoParamListMax) {
        // The conversion ends in %n, so used receives the characters consumed; %lf and %d skip
        // blanks before the number themselves.
        int used = 0;
        // "nan", "inf" and numbers beyond the type's range end the list too.
        if (std::sscanf(p, conversion, &numbers[found], &used) != 1 || !std::isfinite(numbers[found]))
            break;
        ++found;
        p += used;
        // Example: "[1, 2.5];" reads 1, sees the comma, skips the blank, reads 2.5, then stops at
        // "]" with found 2; anything after the last number is ignored.
        if (*p != ',')
            break;
        p = nxoSkipBlanks(p + 1);
    }
    return found;
}

template <typename T>
NxoErr getList(const NxoParamTree* tree, const char* name, int* count, T* values, const char* conversion)
{
    if (count == nullptr)
        return nxoErrBadArgument;
    // count is both in and out: on entry the room in values (negative taken as 0), on return the
    // numbers stored.
    const int size = *count < 0 ? 0 : *count;
    if (size > 0 && values == nullptr)
        return nxoErrBadArgument;
    const char* text = stringValue(tree, name);
    T numbers[nxoParamListMax] = {};
    const int found = text == nullptr ? 0 : scanList(text, conversion, numbers);
    const int copied = found < size ? found : size;
    // Example: room 3 and "[1, 2]" give values 1, 2, 0, count 2 and nxoErrBadArgument; only a list
    // exactly filling the room succeeds, so surplus numbers are an error too.
    for (int i = 0; i < size; ++i)
        values[i] = i < copied ? numbers[i] : T(0);
    *count = copied;
    return text == nullptr || found != size ? nxoErrBadArgument : nxoNoErr;
}

} // namespace

int nxoParamParseInt(const char* text, std::int32_t* value)
{
    if (text == nullptr)
        return 0;
    // Blanks are allowed before and after; anything else around the digits, such as a decimal
    // point or a second sign, fails.
    const char* p = nxoSkipBlanks(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return 0;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Stopping once past 2147483648 keeps the 64-bit accumulator from overflowing on long
        // digit strings; that bound itself is allowed so "-2147483648" can pass.
        if (magnitude > 2147483648LL)
            return 0;
    }
    // Example: "2147483648" fails as positive, "-2147483648" passes as the smallest int32. On
    // failure value is untouched; a null value only tests the text.
    if (*nxoSkipBlanks(p) != '\0' || (!negative && magnitude > 2147483647LL))
        return 0;
    if (value != nullptr)
        *value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return 1;
}

NxoErr nxoParamSetText(NxoParamTree* tree, const char* name, const char* text)
{
    return nxoParamTreeSet(tree, name, nxoParamString, reinterpret_cast<NxoParamValue>(text));
}

const char* nxoParamGetText(const NxoParamTree* tree, const char* name, const char* def)
{
    const char* text = stringValue(tree, name);
    return text != nullptr ? text : def;
}

NxoErr nxoParamGetTextCopy(const NxoParamTree* tree, const char* name, char* destination, std::size_t size,
                           const char* def)
{
    // A null destination does nothing and reports success.
    if (destination == nullptr)
        return nxoNoErr;
    const char* text = nxoParamGetText(tree, name, def);
    // With no entry and a null default the destination gets an empty string; after a failed copy
    // it is set to empty when it has room for the NUL.
    const NxoErr err = nxoCopyBounded(text != nullptr ? text : "", destination, size);
    if (err != nxoNoErr && size > 0)
        destination[0] = '\0';
    return err;
}

NxoErr nxoParamSetText(NxoParamTree* tree, const std::string& name, const std::string& text)
{
    return nxoParamSetText(tree, name.c_str(), text.c_str());
}

std::string nxoParamGetText(const NxoParamTree* tree, const std::string& name, const std::string& def)
{
    // The text is returned as a copy, so it stays valid after the entry is replaced or deleted.
    const char* text = stringValue(tree, name.c_str());
    return text != nullptr ? std::string(text) : def;
}

NxoErr nxoParamSetBool(NxoParamTree* tree, const char* name, int flag)
{
    return nxoParamTreeSet(tree, name, nxoParamBool, flag != 0 ? 1 : 0);
}

int nxoParamGetBool(const NxoParamTree* tree, const char* name, int def)
{
    const int index = nxoParamTreeFind(tree, name);
    const int type = nxoParamTreeEntryType(tree, index);
    // Boolean entries hold 0 or 1, set through nxoParamSetBool.
    if (type == nxoParamBool)
        return static_cast<int>(nxoParamTreeEntryValue(tree, index));
    if (type == nxoParamString) {
        const char* text = reinterpret_cast<const char*>(nxoParamTreeEntryValue(tree, index));
        // The words compare without letter case, the digits exactly; text such as " 1" or "2"
        // falls through to the integer rule below.
        if (nxoEqualNoCase(text, "true") || nxoEqualNoCase(text, "yes") || std::strcmp(text, "1") == 0)
            return 1;
        if (nxoEqualNoCase(text, "false") || nxoEqualNoCase(text, "no") || std::strcmp(text, "0") == 0)
            return 0;
    }
    // The fallback returns an integer entry unchanged, so an integer 5 reads as 5, parses other
    // strings as integers, and gives def when that fails too.
    return nxoParamGetInt(tree, name, def);
}

NxoErr nxoParamSetInt(NxoParamTree* tree, const char* name, std::int32_t value)
{
    return nxoParamTreeSet(tree, name, nxoParamInt, value);
}

std::int32_t nxoParamGetInt(const NxoParamTree* tree, const char* name, std::int32_t def)
{
    const int index = nxoParamTreeFind(tree, name);
    const int type = nxoParamTreeEntryType(tree, index);
    if (type == nxoParamBool || type == nxoParamInt)
        return static_cast<std::int32_t>(nxoParamTreeEntryValue(tree, index));
    // value starts at def but ParseInt writes it only on success, so a failed parse returns def
    // either way.
    std::int32_t value = def;
    if (type == nxoParamString
        && nxoParamParseInt(reinterpret_cast<const char*>(nxoParamTreeEntryValue(tree, index)), &value))
        return value;
    return def;
}

NxoErr nxoParamSetDouble(NxoParamTree* tree, const char* name, double value)
{
    char text[64];
    {
        NxoCLocaleScope cLocale;
        // %.18g gives 18 significant digits, more than the 17 a double needs to read back to the
        // same value, and drops trailing zeros, so 0.5 becomes "0.5".
        std::snprintf(text, sizeof text, "%.18g", value);
    }
    return nxoParamSetText(tree, name, text);
}

bool nxoParamReadDouble(const NxoParamTree* tree, const char* name, double* value)
{
    // An absent name is success with *value untouched, which is how GetDouble keeps its default;
    // an entry of a non-string type fails.
    if (!nxoParamExists(tree, name))
        return true;
    const char* text = stringValue(tree, name);
    if (text == nullptr)
        return false;
    NxoCLocaleScope cLocale;
    double number = 0;
    // sscanf takes a leading number and ignores the rest, so "2.5 mm" reads as 2.5; NaN and
    // infinity fail, leaving *value unchanged.
    if (std::sscanf(text, "%lf", &number) != 1 || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

double nxoParamGetDouble(const NxoParamTree* tree, const char* name, double def)
{
    double value = def;
    // The result is not needed: every failure leaves def in value.
    nxoParamReadDouble(tree, name, &value);
    return value;
}

NxoErr nxoParamSetIndexedDoubles(NxoParamTree* tree, int count, const double* values)
{
    if (count > 0 && values == nullptr)
        return nxoErrBadArgument;
    char name[nxoIntTextSize];
    for (int i = 0; i < count; ++i) {
        // Entries are named after their index; the first failing set ends the loop with the
        // earlier entries already stored.
        if (const NxoErr err = nxoParamSetDouble(tree, nxoIntToText(i, name, sizeof name, 10), values[i]))
            return err;
    }
    return nxoNoErr;
}

void nxoParamGetIndexedDoubles(const NxoParamTree* tree, int count, double* values)
{
    if (values == nullptr)
        return;
    char name[nxoIntTextSize];
    for (int i = 0; i < count; ++i)
        values[i] = nxoParamGetDouble(tree, nxoIntToText(i, name, sizeof name, 10), values[i]);
}

bool nxoParamReadIndexedDoubles(const NxoParamTree* tree, int count, double* values)
{
    if (values == nullptr)
        return count <= 0;
    char name[nxoIntTextSize];
    for (int i = 0; i < count; ++i)
        if (!nxoParamReadDouble(tree, nxoIntToText(i, name, sizeof name, 10), &values[i]))
            return false;
    return true;
}

NxoErr nxoParamSetDoubleList(NxoParamTree* tree, const char* name, const double* values, int count, int shortFormat)
{
    if (count > 0 && values == nullptr)
        return nxoErrBadArgument;
    return setList(tree, name, count, [&](char* buffer, std::size_t size, int i) {
        // Example: 0.1 is written as "0.1000" in short format and "0.1" otherwise.
        if (shortFormat != 0)
            std::snprintf(buffer, size, "%.4f", values[i]);
        else
            std::snprintf(buffer, size, "%.15lg", values[i]);
    });
}

NxoErr nxoParamSetIntList(NxoParamTree* tree, const char* name, const std::int32_t* values, int count)
{
    if (count > 0 && values == nullptr)
        return nxoErrBadArgument;
    return setList(tree, name, count,
                   [&](char* buffer, std::size_t size, int i) { std::snprintf(buffer, size, "%d", values[i]); });
}

NxoErr nxoParamGetDoubleList(const NxoParamTree* tree, const char* name, int* count, double* values)
{
    return getList(tree, name, count, values, "%lf%n");
}

NxoErr nxoParamGetIntList(const NxoParamTree* tree, const char* name, int* count, std::int32_t* values)
{
    return getList(tree, name, count, values, "%d%n");
}

NxoErr nxoParamGetSpectrum(const NxoParamTree* tree, const char* name, double* values)
{
    // count starts at nxoParamListMax, so values must hold that many doubles and success needs a
    // list of exactly that length.
    int count = nxoParamListMax;
    return nxoParamGetDoubleList(tree, name, &count, values);
}

NxoErr nxoParamSetBlob(NxoParamTree* tree, const char* name, const void* bytes, std::uint32_t length)
{
    if (tree == nullptr || name == nullptr || (bytes == nullptr && length > 0))
        return nxoErrBadArgument;
    // Same layout as the tree's blob copies: the 4-byte length, then the bytes; length 0 with null
    // bytes gives a 4-byte block.
    auto* block = static_cast<unsigned char*>(nxoAllocPtr(sizeof length + std::size_t{length}));
    if (block == nullptr)
        return nxoErrNoMemory;
    std::memcpy(block, &length, sizeof length);
    if (length > 0)
        std::memcpy(block + sizeof length, bytes, length);
    // Set takes over the block only on success, so it is freed here when Set fails.
    const NxoErr err = nxoParamTreeSet(tree, name, nxoParamBlob, reinterpret_cast<NxoParamValue>(block));
    if (err != nxoNoErr)
        nxoFreePtr(block);
    return err;
}

const void* nxoParamGetBlob(const NxoParamTree* tree, const char* name, std::uint32_t* length)
{
    const int index = nxoParamTreeFind(tree, name);
    std::uint32_t size = 0;
    const unsigned char* bytes = nullptr;
    // An absent name or another type gives null with length 0.
    if (nxoParamTreeEntryType(tree, index) == nxoParamBlob) {
        const auto* block = reinterpret_cast<const unsigned char*>(nxoParamTreeEntryValue(tree, index));
        std::memcpy(&size, block, sizeof size);
        bytes = block + sizeof size;
    }
    if (length != nullptr)
        *length = size;
    return bytes;
}

NxoErr nxoParamSetStringList(NxoParamTree* tree, const char* name, const std::vector<std::string>& list)
{
    // The element count is stored as a 32-bit integer, so larger lists are refused.
    if (list.size() > 0x7FFFFFFFu)
        return nxoErrBadArgument;
    // An existing group of that name is reused, so ENTRY entries beyond a shorter new list stay in
    // it; VECTORSIZE limits what the getter reads.
    NxoParamTree* group = nxoParamTreeGroup(tree, name);
    if (group == nullptr)
        return tree == nullptr || name == nullptr ? nxoErrBadArgument : nxoErrNoMemory;
    NxoErr err = nxoParamSetInt(group, "VECTORSIZE", static_cast<std::int32_t>(list.size()));
    for (std::size_t i = 0; err == nxoNoErr && i < list.size(); ++i)
        err = nxoParamSetText(group, "ENTRY" + std::to_string(i), list[i]);
    return err;
}

std::vector<std::string> nxoParamGetStringList(const NxoParamTree* tree, const char* name)
{
    std::vector<std::string> list;
    const NxoParamTree* group = nxoParamTreeFindGroup(tree, name);
    if (group == nullptr)
        return list;
    // A size read from text cannot ask for more elements than the group has
    // entries.
    std::int32_t size = nxoParamGetInt(group, "VECTORSIZE", 0);
    if (size > nxoParamTreeCount(group))
        size = nxoParamTreeCount(group);
    // A missing ENTRY entry gives an empty string, and a zero or negative size gives an empty
    // list.
    for (std::int32_t i = 0; i < size; ++i)
        list.push_back(nxoParamGetText(group, "ENTRY" + std::to_string(i), std::string()));
    return list;
}
