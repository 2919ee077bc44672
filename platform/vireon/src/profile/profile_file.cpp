/*
 * Loads ICC profiles from disk and samples their video card gamma curves. readProfile checks the
 * path, the file type, the size and the header step by step before LittleCMS opens the bytes, and
 * fills a CVProfile whose destructor closes the handle. profileCurves reads the 'vcgt' curves from
 * that handle into 256 entries per channel. signatureText turns four-byte signatures into text for
 * messages.
 */
#include "profile/profile_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "base/bytes.h"
#include "core/engine_support.h"

CVProfile::~CVProfile()
{
    if (handle)
        cmsCloseProfile(handle);
}

namespace vireon {

namespace {
constexpr size_t kHeaderSize = 128;
constexpr size_t kLargestProfile = 256u << 20; // far above any real display or printer profile
} // namespace

// Writes the bytes most significant first and drops trailing NULs, e.g. 0x41420000 gives "AB".
std::string signatureText(uint32_t signature)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.push_back(static_cast<char>((signature >> shift) & 0xFF));
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

int readProfile(const std::string& path, CVProfile& profile, std::string& message)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        message = "no profile file " + path;
        // An empty path skips stat and is reported as not found; otherwise errno still comes from
        // stat.
        return errno == ENOENT || path.empty() ? CV_ERR_FILE_NOT_FOUND : CV_ERR_FILE_READ;
    }
    if (!S_ISREG(st.st_mode)) {
        message = path + " is not a file";
        return CV_ERR_FILE_READ;
    }
    if (static_cast<size_t>(st.st_size) > kLargestProfile) {
        message = path + " is too large for an ICC profile";
        return CV_ERR_NOT_ICC_PROFILE;
    }
    if (!readWholeFile(path, profile.bytes, message))
        return CV_ERR_FILE_READ;
    const std::string& bytes = profile.bytes;
    // Needs the 128-byte header plus the four-byte tag count, with the "acsp" signature at byte
    // 36.
    if (bytes.size() < kHeaderSize + 4 || bytes.compare(36, 4, "acsp") != 0) {
        message = path + " is not an ICC profile";
        return CV_ERR_NOT_ICC_PROFILE;
    }
    uint32_t declared = 0;
    // The first four bytes hold the profile's declared size, big-endian.
    hbase::ByteReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).u32be(declared);
    if (declared < kHeaderSize + 4 || declared > bytes.size()) {
        message = path + " is truncated: its header declares " + std::to_string(declared) + " bytes, the file has "
                  + std::to_string(bytes.size());
        return CV_ERR_NOT_ICC_PROFILE;
    }
    // LittleCMS gets only the declared size, so bytes past it are ignored, while profile.bytes
    // keeps the whole file.
    profile.handle = cmsOpenProfileFromMem(bytes.data(), declared);
    if (!profile.handle) {
        message = path + " is not a readable ICC profile";
        return CV_ERR_NOT_ICC_PROFILE;
    }
    profile.path = path;
    return CV_NO_ERROR;
}

int profileCurves(const CVProfile& profile, GammaRamp& ramp)
{
    if (!cmsIsTag(profile.handle, cmsSigVcgtTag))
        return CV_ERR_NO_VCGT;
    const auto* curves = static_cast<const cmsToneCurve* const*>(cmsReadTag(profile.handle, cmsSigVcgtTag));
    if (!curves || !curves[0] || !curves[1] || !curves[2])
        return CV_ERR_NOT_ICC_PROFILE;
    for (size_t c = 0; c < 3; ++c) {
        // i * 257 spreads 0..255 over the 16-bit range, e.g. 255 * 257 = 65535 and 128 * 257 =
        // 32896.
        for (size_t i = 0; i < 256; ++i)
            ramp[c][i] = cmsEvalToneCurve16(curves[c], static_cast<cmsUInt16Number>(i * 257));
    }
    return CV_NO_ERROR;
}

} // namespace vireon
