// Helpers of the engine's tests: engine strings, files and small LittleCMS profiles.
#pragma once

#include "core/private_tags.h"
#include "vireon/vireon.h"

#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test {

const std::string kColord = "/usr/share/color/icc/colord/";
const std::string kIccFree = "/usr/share/color/icc/";
const std::string kSimulations = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/";

struct EngineString {
    explicit EngineString(const std::string& utf8)
    {
        const std::u16string text(utf8.begin(), utf8.end()); // test paths are ASCII
        ref = CVUniStringCreate(text.c_str());
    }
    explicit EngineString(CVUniStringRef owned)
        : ref(owned)
    {
    }
    ~EngineString() { CVUniStringRelease(ref); }
    EngineString(const EngineString&) = delete;
    EngineString& operator=(const EngineString&) = delete;
    CVUniStringRef ref;
};

// The UTF-8 text of an engine string (ASCII in these tests); the string is released.
inline std::string take(CVUniStringRef s)
{
    std::string out;
    if (char16_t* data = CVUniStringCopyCStringData(s)) {
        for (char16_t* p = data; *p; ++p)
            out.push_back(static_cast<char>(*p));
        CVUniCStringRelease(data);
    }
    CVUniStringRelease(s);
    return out;
}

inline std::string runtimePath(const std::string& name)
{
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A small sRGB display profile with the given 'vcgt' (3 × n table entries, none
// for an empty table), 'meta' entries and CxF3 document; answers its path.
inline std::string makeDisplayProfile(const std::string& name, const std::vector<uint16_t>& vcgt,
                                      const std::map<std::wstring, std::wstring>& meta = {},
                                      const std::string& cxf = "")
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!vcgt.empty()) {
        const size_t n = vcgt.size() / 3;
        cmsToneCurve* curves[3];
        for (size_t c = 0; c < 3; ++c)
            curves[c] = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(n), vcgt.data() + c * n);
        cmsWriteTag(profile, cmsSigVcgtTag, curves);
        cmsFreeToneCurveTriple(curves);
    }
    if (!meta.empty()) {
        cmsHANDLE dict = cmsDictAlloc(nullptr);
        for (const auto& [key, value] : meta)
            cmsDictAddEntry(dict, key.c_str(), value.c_str(), nullptr, nullptr);
        cmsWriteTag(profile, cmsSigMetaTag, dict);
        cmsDictFree(dict);
    }
    if (!cxf.empty())
        vireon::writeCxfTag(profile, cxf);
    const std::string path = runtimePath(name);
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return path;
}

// 768 curve entries: channel c at entry i is i * scale[c], cut at 65535.
inline std::vector<uint16_t> scaledCurves(double red, double green, double blue)
{
    std::vector<uint16_t> entries(768);
    const double scale[3] = {red, green, blue};
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 256; ++i)
            entries[c * 256 + i] = static_cast<uint16_t>(std::min(65535.0, i * 257 * scale[c]));
    return entries;
}

// The profile's curves through the engine, or an empty list with the code.
inline std::vector<uint16_t> extract(const std::string& path, int& error)
{
    std::vector<uint16_t> buffer(768);
    int count = -1;
    EngineString enginePath(path);
    CVProfileExtractLutData(enginePath.ref, buffer.data(), static_cast<int>(buffer.size()), &count, &error);
    buffer.resize(error == 0 ? static_cast<size_t>(count) : 0);
    return buffer;
}

inline std::vector<uint16_t> displayCurves(int display, int& error)
{
    std::vector<uint16_t> buffer(768);
    int count = -1;
    CVGetLUTs(display, buffer.data(), static_cast<int>(buffer.size()), &count, &error);
    buffer.resize(error == 0 ? static_cast<size_t>(count) : 0);
    return buffer;
}

} // namespace test
