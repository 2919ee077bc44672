// The response codes' descriptions and kinds, from the one list in the header.
#include "cvdevice/CVResponseCodes.h"

namespace {

struct Entry {
    int32_t code;
    const char* description;
};

#define CV_RESPONSE_CODE_ENTRY(name, code, description) {code, description},
constexpr Entry kVerdicts[] = {CV_RESPONSE_VERDICTS(CV_RESPONSE_CODE_ENTRY)};
constexpr Entry kDeviceErrors[] = {CV_RESPONSE_DEVICE_ERRORS(CV_RESPONSE_CODE_ENTRY)};
#undef CV_RESPONSE_CODE_ENTRY

template <size_t N>
const Entry* find(const Entry (&entries)[N], int32_t code)
{
    for (const Entry& entry : entries)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

} // namespace

extern "C" {

const char* CVResponseCodeGetDescription(int32_t code)
{
    const Entry* entry = find(kVerdicts, code);
    if (!entry)
        entry = find(kDeviceErrors, code);
    return entry ? entry->description : nullptr;
}

bool CVResponseCodeIsDeviceError(int32_t code)
{
    return find(kDeviceErrors, code) != nullptr;
}

} // extern "C"
