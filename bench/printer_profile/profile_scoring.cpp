/*
 * Wraps an ICC profile file as device-to-Lab and Lab-to-device answers, either through LittleCMS
 * or through the library's engine, and scores printers against a noise-free simulation. Each
 * wrapper builds both transforms at absolute colorimetric in its constructor, and its factory
 * hands it out only when both were built. Difference lists reduce to mean, 95th percentile and
 * maximum. A gamut is kept as 2-unit Lab cells, one lightness range per (a, b) column, and the
 * probe grid supplies the device values that trace it.
 */
#include "profile_scoring.h"

#include "colour/NxoSignatures.h"
#include "foundation/NxoFileSpec.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace huemaro::bench {

namespace {

// The ICC standard numbers absolute colorimetric as 3; the engine takes it as its intent for both
// transforms.
constexpr int absoluteColorimetric = 3;
// Edge of a gamut cell in CIELAB units, so each cell holds 8 cubic units.
constexpr double cell = 2.0;

class LittleCmsAnswers : public ProfileAnswers {
public:
    explicit LittleCmsAnswers(const std::string& path)
        : profile_(cmsOpenProfileFromFile(path.c_str(), "r"))
        , lab_(cmsCreateLab4Profile(nullptr))
    {
        // If either profile fails to open, both transforms stay null and ready() is false, so the
        // factory returns null.
        if (!profile_ || !lab_)
            return;
        // cmsFLAGS_NOOPTIMIZE keeps LittleCMS from replacing the profile's pipeline with its own
        // optimised resampling, so the answers come from the tables as stored.
        toLab_ = cmsCreateTransform(profile_, TYPE_CMYK_DBL, lab_, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                    cmsFLAGS_NOOPTIMIZE);
        toDevice_ = cmsCreateTransform(lab_, TYPE_Lab_DBL, profile_, TYPE_CMYK_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE);
    }
    ~LittleCmsAnswers() override
    {
        if (toLab_)
            cmsDeleteTransform(toLab_);
        if (toDevice_)
            cmsDeleteTransform(toDevice_);
        if (lab_)
            cmsCloseProfile(lab_);
        if (profile_)
            cmsCloseProfile(profile_);
    }
    LittleCmsAnswers(const LittleCmsAnswers&) = delete;
    LittleCmsAnswers& operator=(const LittleCmsAnswers&) = delete;

    bool ready() const { return toLab_ && toDevice_; }
    // Only reached through the factory, so the transform exists; LittleCMS's floating CMYK is
    // percent, which matches the device values here.
    Lab3 toLab(const std::vector<double>& device) const override
    {
        cmsCIELab out{};
        cmsDoTransform(toLab_, device.data(), &out, 1);
        return {out.L, out.a, out.b};
    }
    std::vector<double> toDevice(const Lab3& lab) const override
    {
        const cmsCIELab in{lab[0], lab[1], lab[2]};
        std::vector<double> out(4);
        cmsDoTransform(toDevice_, &in, out.data(), 1);
        return out;
    }

private:
    cmsHPROFILE profile_;
    cmsHPROFILE lab_;
    cmsHTRANSFORM toLab_ = nullptr;
    cmsHTRANSFORM toDevice_ = nullptr;
};

class EngineAnswers : public ProfileAnswers {
public:
    explicit EngineAnswers(const std::string& path)
    {
        NxoFileSpec spec;
        // A failure at either step leaves ready_ false and every pointer null.
        if (nxoFileSpecFromPath(&spec, path.c_str()) != nxoNoErr || nxoOpenProfile(&profile_, &spec) != nxoNoErr)
            return;
        const std::int16_t intent = absoluteColorimetric;
        NxoProfile* chain[1] = {profile_};
        toLab_ = nxoCreateTransform();
        toDevice_ = nxoCreateTransform();
        // The && chain builds a transform only if both were created; the destructor frees
        // whichever exist.
        ready_ = toLab_ && toDevice_ && nxoBuildTransform(toLab_, 0, nxoSigLab, 1, chain, &intent) == nxoNoErr
                 && nxoBuildTransform(toDevice_, nxoSigLab, 0, 1, chain, &intent) == nxoNoErr;
    }
    ~EngineAnswers() override
    {
        if (toLab_)
            nxoDeleteTransform(toLab_);
        if (toDevice_)
            nxoDeleteTransform(toDevice_);
        if (profile_)
            nxoFreeProfile(profile_);
    }
    EngineAnswers(const EngineAnswers&) = delete;
    EngineAnswers& operator=(const EngineAnswers&) = delete;

    bool ready() const { return ready_; }
    Lab3 toLab(const std::vector<double>& device) const override
    {
        Lab3 out{};
        nxoTranslateValues(toLab_, device.data(), out.data());
        return out;
    }
    std::vector<double> toDevice(const Lab3& lab) const override
    {
        // Only the first four channels are returned, which is the CMYK device side.
        double out[16] = {}; // room for any output space's channels
        nxoTranslateValues(toDevice_, lab.data(), out);
        return {out, out + 4};
    }

private:
    NxoProfile* profile_ = nullptr;
    NxoTransform* toLab_ = nullptr;
    NxoTransform* toDevice_ = nullptr;
    bool ready_ = false;
};

int cellOf(double v)
{
    // Uses floor rather than truncation so that values just either side of zero land in different
    // cells: -0.5 goes to cell -1 and 0.5 to cell 0.
    return int(std::floor(v / cell));
}

} // namespace

std::unique_ptr<ProfileAnswers> answersByLittleCms(const std::string& path)
{
    auto answers = std::make_unique<LittleCmsAnswers>(path);
    // An object that is not ready is destroyed here, and its destructor releases whatever it did
    // open.
    return answers->ready() ? std::move(answers) : nullptr;
}

std::unique_ptr<ProfileAnswers> answersByEngine(const std::string& path)
{
    auto answers = std::make_unique<EngineAnswers>(path);
    return answers->ready() ? std::move(answers) : nullptr;
}

Lab3 simulatedLab(const huemaro::sim::Printer& printer, const std::vector<double>& device)
{
    const auto patch = printer.measureNoiseFree(device);
    return {patch.lab.L, patch.lab.a, patch.lab.b};
}

Stats statsOf(std::vector<double> differences)
{
    Stats s;
    if (differences.empty())
        return s;
    std::sort(differences.begin(), differences.end());
    s.mean = std::accumulate(differences.begin(), differences.end(), 0.0) / differences.size();
    // Gives index 570 of 600 values; for 10 values 0.95 × 10 = 9.5 truncates to 9; a single value
    // gives index 0.
    s.p95 = differences[std::min(differences.size() - 1, std::size_t(0.95 * differences.size()))];
    s.max = differences.back();
    return s;
}

void LabGamut::add(const Lab3& lab)
{
    // The L cell widens the (a, b) column's lightness range, and a new column starts at that one
    // cell.
    const int l = cellOf(lab[0]);
    const auto key = std::make_pair(cellOf(lab[1]), cellOf(lab[2]));
    const auto found = columns_.find(key);
    if (found == columns_.end())
        columns_.emplace(key, std::make_pair(l, l));
    else
        found->second = {std::min(found->second.first, l), std::max(found->second.second, l)};
}

double LabGamut::volume() const
{
    double cells = 0;
    for (const auto& column : columns_)
        cells += column.second.second - column.second.first + 1;
    // A column spanning cells 0 to 49 counts 50 cells, which is 50 × 8 / 1000 = 0.4 thousand cubic
    // units.
    return cells * cell * cell * cell / 1000.0;
}

double LabGamut::coveredBy(const LabGamut& other) const
{
    double cells = 0, covered = 0;
    for (const auto& column : columns_) {
        cells += column.second.second - column.second.first + 1;
        const auto found = other.columns_.find(column.first);
        if (found == other.columns_.end())
            continue;
        // The overlap of the two columns' lightness ranges; disjoint ranges give a negative span,
        // which is clamped to zero.
        const int low = std::max(column.second.first, found->second.first);
        const int high = std::min(column.second.second, found->second.second);
        covered += std::max(0, high - low + 1);
    }
    // An empty gamut gives 0 rather than dividing by zero.
    return cells > 0 ? covered / cells : 0.0;
}

Chart gamutProbes(double inkLimit)
{
    // Eight levels below 20 and seventeen from 20 to 100 make 25 levels per ink, so 390625
    // combinations are tested before the ink limit applies. The 1e-9 lets sums exactly at the
    // limit through.
    std::vector<double> levels = {0, 2, 4, 6, 8, 10, 13, 16};
    for (double v = 20; v <= 100; v += 5)
        levels.push_back(v);
    Chart probes;
    for (double c : levels)
        for (double m : levels)
            for (double y : levels)
                for (double k : levels)
                    if (c + m + y + k <= inkLimit + 1e-9)
                        probes.push_back({c, m, y, k});
    return probes;
}

} // namespace huemaro::bench
