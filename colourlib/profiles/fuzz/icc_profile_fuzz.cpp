// Feeds arbitrary bytes to the profile reader as a memory file: opening,
// loading every tag, the curve and lookup-table setup and evaluation, the
// lut8/lut16 entry access, the 'vcgt' and 'Pmtr' readers, then a write into
// memory and a reopen, which must give the same tag bytes.
#include "huemaro_test/FuzzTarget.h"
#include "foundation/NxoFileSpec.h"
#include "foundation/NxoMemory.h"
#include "profiles/NxoLutStage.h"
#include "profiles/NxoLutTags.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoToneCurves.h"
#include "profiles/NxoVcgtTag.h"
#include "profiles/NxoViewingConditionTag.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Each of the four TRC tags is loaded and evaluated forward and inverse at 0.37; the set is
// value-initialised and freed whether or not it loaded.
void exerciseCurves(NxoProfile* profile)
{
    for (std::uint32_t tag : {nxoSig('r', 'T', 'R', 'C'), nxoSig('g', 'T', 'R', 'C'), nxoSig('b', 'T', 'R', 'C'),
                              nxoSig('k', 'T', 'R', 'C')}) {
        NxoCurveSet set{};
        if (nxoLoadCurveTag(profile, tag, &set) == nxoNoErr) {
            double y = 0.0;
            nxoEvalCurve(&set, 0.37, &y);
            nxoEvalCurveInverse(&set, 0.37, &y);
        }
        nxoFreeCurveSet(&set);
    }
}

// One stage is reused for both directions and intents 0..2; its data is freed after each setup
// attempt, successful or not.
void exerciseLuts(NxoProfile* profile)
{
    NxoStage* stage = nullptr;
    if (nxoNewStage(&stage) != nxoNoErr)
        return;
    // The stage refers to the profile while it is evaluated; the reference is cleared before
    // nxoFreeStage, and the caller frees the profile later.
    stage->profile = profile;
    stage->kind = nxoStageKindLut;
    for (int direction = 0; direction < 2; ++direction) {
        for (int intent : {0, 1, 2}) {
            if (nxoSetupLutStage(&stage->block.lut, profile, direction, intent) == nxoNoErr) {
                // 0, 0x4000, 0xFFFF and 0x8000 cover the ends and middle of the range; the
                // remaining channels get small values.
                std::uint16_t in[nxoMaxStageChannels] = {0, 0x4000, 0xFFFF, 0x8000, 1, 2, 3, 4, 5, 6};
                std::uint16_t out[nxoMaxStageChannels] = {};
                // Seven and its single bits 1, 2 and 4, then the pairs 3 and 6.
                for (int sides : {7, 1, 2, 4, 3, 6})
                    nxoEvalLutStage(stage, in, out, sides, 0);
            }
            nxoFreeStageData(stage);
        }
    }
    stage->profile = nullptr;
    nxoFreeStage(stage);
}

// Entry access of every lookup-table tag; an entry is written back as read.
void exerciseLutEntries(NxoProfile* profile)
{
    for (std::uint32_t tag : {nxoSig('A', '2', 'B', '0'), nxoSig('A', '2', 'B', '1'), nxoSig('B', '2', 'A', '0'),
                              nxoSig('B', '2', 'A', '1'), nxoSig('g', 'a', 'm', 't')}) {
        int inputs = 0, outputs = 0, inEntries = 0, outEntries = 0, grid = 0;
        std::int32_t matrix[9];
        // Only tags whose header reads as a lookup table go on to the entry calls.
        if (nxoGetProfileLutHeader(profile, tag, &inputs, &outputs, &inEntries, &outEntries, &grid, matrix) != nxoNoErr)
            continue;
        std::uint16_t values[256];
        // The last argument caps the copy at the 256 words of values.
        nxoGetProfileLutClut(profile, tag, values, 256);
        // 0, the last index and one past the last probe both ends of the input tables; an entry is
        // written back only after it was read successfully.
        for (int index : {0, inEntries - 1, inEntries}) {
            if (nxoGetLutInputEntry(profile, tag, index, values) == nxoNoErr)
                nxoSetLutInputEntry(profile, tag, index, values);
        }
        for (int index : {0, outEntries - 1}) {
            if (nxoGetLutOutputEntry(profile, tag, index, values) == nxoNoErr)
                nxoSetLutOutputEntry(profile, tag, index, values);
        }
    }
}

// The 'vcgt' decoder gets the tag's raw bytes and size, as the profile holds them; the
// viewing-condition reader gets a full 65-byte name buffer.
void exercisePrivateTags(NxoProfile* profile)
{
    const std::uint8_t* vcgt = nxoProfileTagData(profile, nxoVcgtSignature);
    if (vcgt != nullptr) {
        NxoVideoLut* lut = nxoCreateVideoLut();
        nxoDecodeVcgt(vcgt, nxoProfileTagSize(profile, nxoVcgtSignature), lut);
        nxoDeleteVideoLut(lut);
    }
    double spectrum[36];
    char name[nxoViewingConditionNameSize];
    nxoProfileViewingCondition(profile, spectrum, name);
}

// Tag bytes of every entry, in directory order.
std::vector<std::vector<std::uint8_t>> tagBytes(NxoProfile* profile)
{
    std::vector<std::vector<std::uint8_t>> tags;
    for (int i = 0; i < profile->state.tagCount; ++i) {
        const std::uint32_t size = profile->state.tags[i].size;
        const std::uint8_t* data = profile->state.data[i];
        tags.emplace_back(data, data + size);
    }
    return tags;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The memory file gets its own copy of the fuzzer's bytes.
    std::vector<std::uint8_t> copy(data, data + size);
    NxoFileSpec spec;
    if (nxoMemFileFromData(copy.data(), copy.size(), &spec) != nxoNoErr)
        return 0;
    NxoProfile* profile = nullptr;
    if (nxoOpenProfile(&profile, &spec) != nxoNoErr)
        return 0;
    NxoProfileHeader header;
    nxoGetProfileHeader(profile, &header);
    exerciseCurves(profile);
    exerciseLuts(profile);
    exerciseLutEntries(profile);
    exercisePrivateTags(profile);
    // Every tag is loaded before the snapshot; a profile whose tags do not load ends the run
    // without a write.
    if (nxoLoadAllProfileTags(profile) != nxoNoErr) {
        nxoFreeProfile(profile);
        return 0;
    }
    const auto before = tagBytes(profile);

    // Room for any layout: every tag once, padded, plus the directory.
    std::size_t room = 132 + 12 * nxoMaxProfileTags;
    for (const auto& tag : before)
        room += tag.size() + 3;
    std::vector<std::uint8_t> written(room);
    NxoFileSpec target;
    if (nxoMemFileFromData(written.data(), written.size(), &target) != nxoNoErr
        || nxoWriteProfile(profile, &target) != nxoNoErr)
        __builtin_trap();
    // Trimmed to the size the writer declared, so the reopen sees only the written profile.
    written.resize(profile->state.declaredSize);
    nxoFreeProfile(profile);

    NxoFileSpec again;
    NxoProfile* reopened = nullptr;
    if (nxoMemFileFromData(written.data(), written.size(), &again) != nxoNoErr
        || nxoOpenProfile(&reopened, &again) != nxoNoErr || nxoLoadAllProfileTags(reopened) != nxoNoErr
        || tagBytes(reopened) != before)
        __builtin_trap();
    nxoFreeProfile(reopened);
    return 0;
}
