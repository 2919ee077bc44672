// Opening profiles and reading what the programs show of them.
#include "core/engine_support.h"
#include "core/name_value_map.h"
#include "core/private_tags.h"
#include "profile/profile_file.h"
#include "vireon/profile.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

using vireon::logFailure;
using vireon::setError;

namespace {

// The error slot is written on every call, so a success also overwrites whatever the caller's slot
// held. The profile is handed back as it came, which lets callers use the call itself as the null
// test before dereferencing.
const CVProfile* checked(CVProfileRef profile, int* error)
{
    setError(error, profile ? CV_NO_ERROR : CV_ERR_BAD_ARGUMENT);
    return profile;
}

// Opens the profile at an engine path for one call; null with the code set and logged.
std::unique_ptr<CVProfile> openForCall(const char* call, CVUniStringRef path, int* error)
{
    if (!path) {
        setError(error, logFailure(call, "no path", CV_ERR_BAD_ARGUMENT));
        return nullptr;
    }
    // Holding the profile in a unique_ptr means each failed read below frees it on return. Only a
    // profile that read cleanly leaves this function.
    auto profile = std::make_unique<CVProfile>();
    std::string message;
    const int code = vireon::readProfile(vireon::utf8Of(path), *profile, message);
    // The code is stored before it is tested, so a successful open also leaves CV_NO_ERROR in the
    // caller's slot.
    setError(error, code);
    if (code != CV_NO_ERROR) {
        logFailure(call, message, code);
        return nullptr;
    }
    return profile;
}

} // namespace

extern "C" {

CVProfileRef CVProfileFromPathCreate(CVUniStringRef path, int* error)
{
    // Ownership passes to the caller, who frees it with CVProfileRelease. On any failure the
    // unique_ptr is empty and the answer is null.
    return openForCall("CVProfileFromPathCreate", path, error).release();
}

void CVProfileRelease(CVProfileRef profile)
{
    // Deleting a null pointer does nothing, so releasing a failed open is harmless.
    delete profile;
}

CVUniStringRef CVProfileGetPath(CVProfileRef profile, int* error)
{
    return checked(profile, error) ? vireon::stringResultFromUtf8(profile->path, error) : nullptr;
}

CVUniStringRef CVProfileGetDescription(CVProfileRef profile, int* error)
{
    if (!checked(profile, error))
        return nullptr;
    // This first call has no buffer and a size of 0, so it only asks LittleCMS how many bytes the
    // description needs. A zero answer is treated as the tag being absent.
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile->handle, cmsInfoDescription, "en", "US", nullptr, 0);
    if (bytes == 0) {
        setError(error, CV_ERR_TAG_MISSING);
        return nullptr;
    }
    // The size is in bytes, so dividing by the width of wchar_t gives characters, and one more
    // slot keeps the text zero-terminated. For example, 40 bytes with a 4-byte wchar_t gives 11
    // slots.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    // The second call fills the buffer, and its size is again given in bytes, not characters.
    cmsGetProfileInfo(profile->handle, cmsInfoDescription, "en", "US", text.data(),
                      static_cast<cmsUInt32Number>(text.size() * sizeof(wchar_t)));
    return vireon::stringResult(vireon::wideToUtf16(text.data()), error);
}

CVUniStringRef CVProfileGetDeviceClass(CVProfileRef profile, int* error)
{
    if (!checked(profile, error))
        return nullptr;
    // signatureText writes the four-character header signature as text, so a display profile's
    // class comes back as "mntr".
    return vireon::stringResultFromUtf8(vireon::signatureText(cmsGetDeviceClass(profile->handle)), error);
}

CVUniStringRef CVProfileGetCreator(CVProfileRef profile, int* error)
{
    if (!checked(profile, error))
        return nullptr;
    return vireon::stringResultFromUtf8(vireon::signatureText(cmsGetHeaderCreator(profile->handle)), error);
}

int CVProfileGetColorSpace(CVProfileRef profile, int* error)
{
    // A null profile also answers CV_COLORSPACE_OTHER, so only the error code tells it apart from
    // a real unlisted space.
    if (!checked(profile, error))
        return CV_COLORSPACE_OTHER;
    // Only these six spaces are named. Every other signature falls through to CV_COLORSPACE_OTHER.
    switch (cmsGetColorSpace(profile->handle)) {
    case cmsSigXYZData:
        return CV_COLORSPACE_XYZ;
    case cmsSigLabData:
        return CV_COLORSPACE_LAB;
    case cmsSigGrayData:
        return CV_COLORSPACE_GRAY;
    case cmsSigRgbData:
        return CV_COLORSPACE_RGB;
    case cmsSigCmyData:
        return CV_COLORSPACE_CMY;
    case cmsSigCmykData:
        return CV_COLORSPACE_CMYK;
    default:
        return CV_COLORSPACE_OTHER;
    }
}

CVNameValueMapRef CVProfileGetMetaDataMap(CVProfileRef profile, int* error)
{
    if (!checked(profile, error))
        return nullptr;
    // The nothrow new turns an allocation failure into CV_ERR_OUT_OF_MEMORY instead of an
    // exception crossing the C interface.
    auto map = std::unique_ptr<CVNameValueMap>(new (std::nothrow) CVNameValueMap);
    if (!map) {
        setError(error, CV_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // A profile without a 'meta' tag gives an empty map and no error.
    if (cmsIsTag(profile->handle, cmsSigMetaTag)) {
        cmsHANDLE dict = cmsReadTag(profile->handle, cmsSigMetaTag);
        // Returning here lets the unique_ptr free the map that was already allocated.
        if (!dict) {
            setError(error, logFailure("CVProfileGetMetaDataMap", profile->path + ": unreadable 'meta' tag",
                                       CV_ERR_NOT_ICC_PROFILE));
            return nullptr;
        }
        // Entries are added in the dictionary's list order. A missing name or value is stored as
        // an empty string rather than skipped.
        for (const cmsDICTentry* entry = cmsDictGetEntryList(dict); entry; entry = cmsDictNextEntry(entry)) {
            map->set(vireon::wideToUtf16(entry->Name ? entry->Name : L""),
                     vireon::wideToUtf16(entry->Value ? entry->Value : L""));
        }
    }
    return map.release();
}

CVUniStringRef CVProfileGetCxfDataBuffer(CVUniStringRef path, int* error)
{
    static const char* call = "CVProfileGetCxfDataBuffer";
    auto profile = openForCall(call, path, error);
    if (!profile)
        return nullptr;
    // The tag is read while the profile is still open, and the profile is freed on every return
    // below.
    const std::optional<std::string> document = vireon::readCxfTag(profile->handle);
    if (!document) {
        setError(error, logFailure(call, profile->path + " carries no CxF3 document", CV_ERR_TAG_MISSING));
        return nullptr;
    }
    return vireon::stringResultFromUtf8(*document, error);
}

void CVProfileExtractLutData(CVUniStringRef path, uint16_t* buffer, int capacity, int* count, int* error)
{
    static const char* call = "CVProfileExtractLutData";
    // Zeroing the count first means any failure below leaves 0 in it, as long as a count pointer
    // was given.
    if (count)
        *count = 0;
    if (!buffer || !count) {
        setError(error, logFailure(call, "no buffer", CV_ERR_BAD_ARGUMENT));
        return;
    }
    // 768 is three channels of 256 entries, the size profileCurves fills.
    if (capacity < 768) {
        setError(error, logFailure(call, "the buffer holds " + std::to_string(capacity) + " of 768 entries",
                                   CV_ERR_BUFFER_TOO_SMALL));
        return;
    }
    // The file is opened only after the buffer checks pass, so a bad buffer is reported without
    // touching the disk.
    auto profile = openForCall(call, path, error);
    if (!profile)
        return;
    vireon::GammaRamp ramp;
    const int code = vireon::profileCurves(*profile, ramp);
    setError(error, code);
    if (code != CV_NO_ERROR) {
        logFailure(call, profile->path + (code == CV_ERR_NO_VCGT ? " has no 'vcgt' curves" : ": unreadable 'vcgt' tag"),
                   code);
        return;
    }
    // The channels are laid out one after another: channel 0 at 0 to 255, channel 1 at 256 to 511,
    // and channel 2 at 512 to 767.
    for (size_t c = 0; c < 3; ++c)
        std::copy(ramp[c].begin(), ramp[c].end(), buffer + c * 256);
    *count = 768;
}

} // extern "C"
