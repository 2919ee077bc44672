#include "profiles/tests/real_profiles_testutil.h"

#include "foundation/numerics/NxoFixed.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoProfileTags.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

std::string scratchPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp != nullptr ? tmp : "/tmp") / ("icc-tests-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return (folder / name).string();
}

namespace {

// One falling tone curve as tag; false where the profile refuses it.
bool setFallingCurve(NxoProfile* p, std::uint32_t tag, bool parametric)
{
    if (!parametric) {
        std::vector<std::uint16_t> entries(1024);
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i] = static_cast<std::uint16_t>(std::lround(65535.0 * std::pow(1.0 - i / 1023.0, 2.2)));
        return nxoSetProfileCurveTag(p, tag, static_cast<std::uint32_t>(entries.size()), entries.data()) == nxoNoErr;
    }
    // (a x + b)^g from d = 0 on: g 2.2, a -1, b 1, c 0, d 0.
    const double params[5] = {2.2, -1.0, 1.0, 0.0, 0.0};
    const std::uint16_t type = 3;
    bool ok = nxoNewProfileTag(p, tag, nxoSig('p', 'a', 'r', 'a'), 12 + 4 * 5) == nxoNoErr
              && nxoWriteProfileTagBytes(p, tag, 8, 2, &type) == nxoNoErr;
    for (int k = 0; k < 5 && ok; ++k) {
        const std::int32_t v = nxoDoubleToS15Fixed16(params[k]);
        ok = nxoWriteProfileTagBytes(p, tag, 12 + 4 * k, 4, &v) == nxoNoErr;
    }
    return ok;
}

} // namespace

std::string fallingCurvesProfile(bool grey, bool parametric)
{
    const std::string path =
        scratchPath(std::string("falling_") + (grey ? "grey" : "rgb") + (parametric ? "_para" : "_curv") + ".icc");
    if (fs::exists(path))
        return path;
    NxoFileSpec spec;
    NxoProfile* p = nullptr;
    const std::uint32_t space = grey ? nxoSig('G', 'R', 'A', 'Y') : nxoSig('R', 'G', 'B', ' ');
    if (nxoFileSpecFromPath(&spec, path.c_str()) != nxoNoErr
        || nxoCreateProfile(&p, &spec, 0, nxoSig('m', 'n', 't', 'r'), space, nxoSig('X', 'Y', 'Z', ' '), 0, 0)
               != nxoNoErr)
        return path;
    bool ok = nxoSetProfileDescription(p, "falling curves") == nxoNoErr
              && nxoSetProfileCopyright(p, "No copyright") == nxoNoErr
              && nxoSetProfileXYZTag(p, nxoSig('w', 't', 'p', 't'), 96.42, 100.0, 82.49) == nxoNoErr;
    if (grey) {
        ok = ok && setFallingCurve(p, nxoSig('k', 'T', 'R', 'C'), parametric);
    } else {
        // sRGB's primaries adapted to D50.
        const double primaries[3][3] = {{43.607, 22.249, 1.392}, {38.515, 71.687, 9.708}, {14.307, 6.061, 71.410}};
        const std::uint32_t xyzTags[3] = {nxoSig('r', 'X', 'Y', 'Z'), nxoSig('g', 'X', 'Y', 'Z'),
                                          nxoSig('b', 'X', 'Y', 'Z')};
        const std::uint32_t curveTags[3] = {nxoSig('r', 'T', 'R', 'C'), nxoSig('g', 'T', 'R', 'C'),
                                            nxoSig('b', 'T', 'R', 'C')};
        for (int c = 0; c < 3 && ok; ++c)
            ok = nxoSetProfileXYZTag(p, xyzTags[c], primaries[c][0], primaries[c][1], primaries[c][2]) == nxoNoErr
                 && setFallingCurve(p, curveTags[c], parametric);
    }
    if (ok)
        nxoSaveProfile(p);
    nxoFreeProfile(p);
    return path;
}

std::string profileTestName(const ::testing::TestParamInfo<std::string>& info)
{
    const fs::path path(info.param);
    std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}
