/*
 * Turns a chain of profiles and intents into an ordered array of stages, and frees it again.
 * buildTransform walks the profiles and keeps track of the space the chain stands in. From that
 * space and the device class it picks each stage's direction, and it adds conversion stages where
 * a colorimetric input or output space meets the chain. setupStage fills each stage: it reads the
 * media white, lets chooseKind check the class and pick a kind, then fills that kind's record.
 * adaptPair then corrects stage pairs whose 'chad' tags disagree. Any failure ends in
 * freeTransformStages, which releases the run grid, stage memory and, unless borrowed, the profile
 * handles.
 */
#include "profiles/NxoTransform.h"

#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoSignatures.h"
#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoMatrix.h"
#include "profiles/NxoEngineProfileApi.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoRunGrid.h"
#include "profiles/NxoStageApply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
// D50 white on the 0 to 100 scale: every stage's default media white, and the PCS white that
// adaptPair sends back through each inverse 'chad'.
constexpr double d50[3] = {96.42, 100.0, 82.49};

bool isColorimetric(std::uint32_t s)
{
    // A zero signature means "no space given" and never counts as colorimetric.
    return s != 0 && nxoIsColorimetricSignature(s);
}

template <typename Stage>
void initStage(Stage* stage)
{
    // Zeroing first clears every pointer and kind field; indices 0, 4 and 8 are the diagonal of
    // the row-major 3 x 3 adaptation matrix, which becomes the identity.
    std::memset(stage, 0, sizeof *stage);
    std::memcpy(stage->mediaWhite, d50, sizeof d50);
    for (int i = 0; i < 3; ++i)
        stage->adaptationMatrix[4 * i] = 1.0;
}

template <typename Transform>
Transform* createTransform()
{
    // Raw zeroed memory, not construction: callbacks, runGrid and handles start null, stageCount 0
    // and profilesBorrowed 0.
    auto* t = static_cast<Transform*>(nxoAllocPtr(sizeof(Transform)));
    if (t == nullptr)
        return nullptr;
    std::memset(t, 0, sizeof *t);
    for (auto& stage : t->stages)
        initStage(&stage);
    return t;
}

template <typename Transform>
NxoErr freeTransformStages(Transform* t)
{
    if (t == nullptr)
        return nxoErrNullHandle;
    nxoDeleteRunGrid(t->runGrid);
    t->runGrid = nullptr;
    // Only the stage just before is compared, so a handle is freed once only when its stages sit
    // next to each other; a conversion stage has no profile and resets previous to null.
    const void* previous = nullptr;
    for (int i = 0; i < t->stageCount && i < nxoMaxTransformStages; ++i) {
        auto& stage = t->stages[i];
        nxo_engine::freeStageData(&stage);
        // Neighbouring stages may share a handle: it is freed once.
        if (!t->profilesBorrowed && stage.profile != nullptr && stage.profile != previous)
            nxo_engine::freeProfile(stage.profile);
        previous = stage.profile;
        stage.profile = nullptr;
    }
    return nxoNoErr;
}

// The device classes the engine takes, by index: 0 scanner, 1 display,
// 2 printer, 3 colour space, 4 abstract, 5 device link.
int classIndex(std::uint32_t deviceClass)
{
    const std::uint32_t classes[6] = {nxoSig('s', 'c', 'n', 'r'), nxoSig('m', 'n', 't', 'r'),
                                      nxoSig('p', 'r', 't', 'r'), nxoSig('s', 'p', 'a', 'c'),
                                      nxoSig('a', 'b', 's', 't'), nxoSig('l', 'i', 'n', 'k')};
    // chooseKind adds the index to its error bases, so this order fixes the error codes each class
    // reports.
    for (int i = 0; i < 6; ++i)
        if (deviceClass == classes[i])
            return i;
    return -1;
}

constexpr std::uint32_t tagA2B0 = nxoSig('A', '2', 'B', '0');
constexpr std::uint32_t tagA2B1 = nxoSig('A', '2', 'B', '1');
constexpr std::uint32_t tagB2A0 = nxoSig('B', '2', 'A', '0');
constexpr std::uint32_t tagB2A1 = nxoSig('B', '2', 'A', '1');

template <typename Profile>
bool hasAll(const Profile* p, std::initializer_list<std::uint32_t> tags)
{
    // An empty list gives true.
    for (std::uint32_t tag : tags)
        if (!nxo_engine::hasTag(p, tag))
            return false;
    return true;
}

constexpr std::uint32_t tagWtpt = nxoSig('w', 't', 'p', 't');
constexpr std::uint32_t typeXyz = nxoSig('X', 'Y', 'Z', ' ');

// A tag's numbers as nxoReadS15Fixed16Numbers reads them; false for a
// missing tag too.
template <typename Profile>
bool readFixedTag(Profile* p, std::uint32_t tag, std::uint32_t type, int count, double scale, double* out)
{
    return nxoReadS15Fixed16Numbers(nxo_engine::tagData(p, tag), nxo_engine::tagSize(p, tag), type, count, scale, out);
}

// The profile's media white (0 to 100 scale); false without a readable one
// (a white is above 0 in each component: the absolute intents divide by
// it).
template <typename Profile>
bool readMediaWhite(Profile* p, double* white)
{
    double v[3];
    // Written as !(v > 0 ...) so that a NaN component is refused as well.
    if (!readFixedTag(p, tagWtpt, typeXyz, 3, 100.0, v) || !(v[0] > 0.0 && v[1] > 0.0 && v[2] > 0.0))
        return false;
    std::memcpy(white, v, sizeof v);
    return true;
}

// The stage kind a profile gives in a direction, after the checks of its
// device class.
template <typename Profile>
NxoErr chooseKind(Profile* p, int direction, std::int32_t* kind)
{
    const int c = classIndex(nxo_engine::deviceClass(p));
    if (c < 0)
        return nxoErrProfileClass;
    const std::uint32_t space = nxo_engine::colorSpace(p);
    const std::uint32_t pcs = nxo_engine::pcs(p);
    // Each class has its own missing-tag code; a printer (index 2) lacking tags gives
    // nxoErrClassTag + 2.
    const NxoErr missing = static_cast<NxoErr>(nxoErrClassTag + c);
    const bool forward = direction == 0;
    *kind = nxoStageKindLut;
    // A device link is accepted on A2B0 alone, before any PCS or media-white check.
    if (c == 5)
        return nxo_engine::hasTag(p, tagA2B0) ? nxoNoErr : missing;
    if (pcs != xyz && pcs != lab)
        return static_cast<NxoErr>(nxoErrClassPcs + c);
    double white[3];
    // Every class but a device link needs a readable white above 0, or fails as a missing tag.
    if (!readMediaWhite(p, white))
        return missing;
    const bool gray = space == nxoSig('G', 'R', 'A', 'Y');
    // Gray is its own kind only for scanner, display and printer, and needs kTRC; gray
    // colour-space or abstract profiles go on to the switch.
    if (gray && c <= 2) {
        *kind = forward ? nxoStageKindGrayForward : nxoStageKindGrayInverse;
        return nxo_engine::hasTag(p, nxoSig('k', 'T', 'R', 'C')) ? nxoNoErr : missing;
    }
    switch (c) {
    case 0:
    case 1: {
        // '3CLR' counts as RGB only for a scanner.
        const bool rgb = space == nxoSig('R', 'G', 'B', ' ') || (c == 0 && space == nxoSig('3', 'C', 'L', 'R'));
        // A CMYK scanner runs only forward through A2B0; asked for inverse it gives
        // nxoErrChainSpace.
        if (c == 0 && space == nxoSig('C', 'M', 'Y', 'K')) {
            if (!nxo_engine::hasTag(p, tagA2B0))
                return missing;
            return forward ? nxoNoErr : nxoErrChainSpace;
        }
        if (!rgb)
            return static_cast<NxoErr>(nxoErrClassSpace + c);
        // The direction's LUT tag wins (A2B0 forward, B2A0 inverse); without it the matrix kind
        // needs all six colorant and curve tags.
        if (nxo_engine::hasTag(p, forward ? tagA2B0 : tagB2A0))
            return nxoNoErr;
        *kind = forward ? nxoStageKindMatrixForward : nxoStageKindMatrixInverse;
        return hasAll(p, {nxoSig('r', 'X', 'Y', 'Z'), nxoSig('g', 'X', 'Y', 'Z'), nxoSig('b', 'X', 'Y', 'Z'),
                          nxoSig('r', 'T', 'R', 'C'), nxoSig('g', 'T', 'R', 'C'), nxoSig('b', 'T', 'R', 'C')})
                   ? nxoNoErr
                   : missing;
    }
    // A forward printer with A2B1 passes at once; otherwise both some A2B and some B2A tag are
    // needed, so a printer with only A2B0 fails even forward.
    case 2:
        if (forward && nxo_engine::hasTag(p, tagA2B1))
            return nxoNoErr;
        if (!nxo_engine::hasTag(p, tagA2B0) && !nxo_engine::hasTag(p, tagA2B1))
            return missing;
        return nxo_engine::hasTag(p, tagB2A0) || nxo_engine::hasTag(p, tagB2A1) ? nxoNoErr : missing;
    // Both tags are needed whatever the direction.
    case 3:
        return hasAll(p, {tagA2B0, tagB2A0}) ? nxoNoErr : missing;
    // Index 4: its data space must be colorimetric too.
    default: // abstract
        if (!isColorimetric(space))
            return static_cast<NxoErr>(nxoErrClassSpace + c);
        return nxo_engine::hasTag(p, tagA2B0) ? nxoNoErr : missing;
    }
}

template <typename Stage, typename Profile>
NxoErr setupStage(Stage* stage, Profile* p, int direction, int intent)
{
    if (stage == nullptr || p == nullptr)
        return nxoErrBadArgument;
    initStage(stage);
    // Only a device link can get past chooseKind with the D50 fallback, since every other class
    // fails there without a readable white.
    if (!readMediaWhite(p, stage->mediaWhite))
        std::memcpy(stage->mediaWhite, d50, sizeof d50);
    // Set before any check can fail, so a failed stage still names its profile for
    // freeTransformStages.
    stage->profile = p;
    stage->direction = direction;
    stage->intent = static_cast<std::int16_t>(intent);
    NxoErr err = nxoNoErr;
    // Black-point compensation estimates the black point first; a failure there ends setup before
    // a kind is chosen.
    if (intent == 4)
        err = nxo_engine::estimateBlackPoint(p, stage->blackPoint);
    if (err != nxoNoErr)
        return err;
    std::int32_t kind = 0;
    err = chooseKind(p, direction, &kind);
    if (err != nxoNoErr)
        return err;
    stage->kind = kind;
    // Fills the block member that matches the kind; every kind not listed is set up as a LUT.
    switch (kind) {
    case nxoStageKindMatrixForward:
    case nxoStageKindMatrixInverse:
        return nxo_engine::setupMatrixTrc(&stage->block.matrixTrc, p, direction, intent);
    case nxoStageKindGrayForward:
    case nxoStageKindGrayInverse:
        return nxo_engine::setupGray(&stage->block.gray, p, direction, intent);
    default:
        return nxo_engine::setupLut(&stage->block.lut, p, direction, intent);
    }
}

template <typename Stage>
void setupConversion(Stage* stage, std::uint32_t from, std::uint32_t to)
{
    // A profile-less stage, so freeing and adaptPair pass over it.
    initStage(stage);
    stage->kind = nxoStageKindConversion;
    stage->block.conversion = {from, to};
}

// c = a times b, row-major; c must not be a or b, as it is written while they are still read.
void multiply3(const double* a, const double* b, double* c)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

// The largest column sum of magnitudes of a 3 x 3 matrix.
double norm1(const double* m)
{
    double largest = 0.0;
    for (int j = 0; j < 3; ++j)
        largest = std::max(largest, std::abs(m[j]) + std::abs(m[3 + j]) + std::abs(m[6 + j]));
    return largest;
}

// Corrects the white adaptation between the two stages of a pair whose
// 'chad' tags do not commute; a 'chad' that is not a readable 'sf32' of
// nine numbers or cannot be inverted, or an adaptation that is not a finite
// matrix that inverts well, leaves the pair uncorrected.
template <typename Stage>
void adaptPair(Stage* a, Stage* b)
{
    // Both stages drop to the identity first, so every early return leaves the pair unadapted; b's
    // matrix stays the identity in all cases.
    for (Stage* s : {a, b}) {
        s->adaptation = 0;
        std::memset(s->adaptationMatrix, 0, sizeof s->adaptationMatrix);
        for (int i = 0; i < 3; ++i)
            s->adaptationMatrix[4 * i] = 1.0;
    }
    const std::uint32_t chad = nxoSig('c', 'h', 'a', 'd');
    const std::uint32_t sf32 = nxoSig('s', 'f', '3', '2');
    double ma[9];
    double mb[9];
    if (a->profile == nullptr || b->profile == nullptr || !readFixedTag(a->profile, chad, sf32, 9, 1.0, ma)
        || !readFixedTag(b->profile, chad, sf32, 9, 1.0, mb))
        return;
    double ab[9];
    double ba[9];
    multiply3(ma, mb, ab);
    multiply3(mb, ma, ba);
    bool commute = true;
    // Entries within 0.001 count as equal; two equal 'chad' matrices always commute, so such a
    // pair is left alone.
    for (int i = 0; i < 9; ++i)
        commute = commute && std::abs(ab[i] - ba[i]) <= 0.001;
    double ia[9];
    double ib[9];
    if (commute || nxoMatInvert3(ma, ia) != nxoNoErr || nxoMatInvert3(mb, ib) != nxoNoErr)
        return;
    double wa[3];
    double wb[3];
    // Each profile's source white: its inverse 'chad' applied to D50, so w = chad^-1 times D50.
    for (int i = 0; i < 3; ++i) {
        wa[i] = ia[3 * i] * d50[0] + ia[3 * i + 1] * d50[1] + ia[3 * i + 2] * d50[2];
        wb[i] = ib[3 * i] * d50[0] + ib[3 * i + 1] * d50[1] + ib[3 * i + 2] * d50[2];
    }
    NxoChromaticAdaptation adaptation;
    double m[9];
    if (adaptation.setTransform(0, wa, wb, 1.0) != nxoNoErr || adaptation.matrix(m) != nxoNoErr)
        return;
    double im[9];
    double adapted[9];
    double inverse[9];
    // The correction is the product ia times m times mb, built from a's inverse 'chad', the
    // adaptation between the two whites, and b's 'chad'.
    multiply3(ia, m, im);
    multiply3(im, mb, adapted);
    // Between real whites the adaptation stays near the identity; one that
    // is not finite, or that stretches some colour a thousand times more
    // than another (its condition number), adapts no white.
    if (!std::all_of(adapted, adapted + 9, [](double v) { return std::isfinite(v); })
        || nxoMatInvert3(adapted, inverse) != nxoNoErr || !(norm1(adapted) * norm1(inverse) <= 1000.0))
        return;
    // Only stage a carries the correction; getting here needs a condition number of at most 1000,
    // which a NaN product fails as well.
    std::memcpy(a->adaptationMatrix, adapted, sizeof adapted);
    a->adaptation = 1;
}

template <typename Transform, typename Profile>
NxoErr buildTransform(Transform* t, std::uint32_t inputSpace, std::uint32_t outputSpace, std::int16_t n,
                      Profile** profiles, const std::int16_t* intents)
{
    if (t == nullptr || n < 1 || profiles == nullptr)
        return nxoErrBadArgument;
    // A grid sampled from earlier stages no longer holds.
    nxoDeleteRunGrid(t->runGrid);
    t->runGrid = nullptr;
    // Handles stay the caller's; buildFromFiles clears this only after a successful build.
    t->profilesBorrowed = 1;
    t->inputSpace = 0;
    if (n == 1)
        t->singleProfile = 1;
    // f is the space the chain stands in, k the next stage, j the next profile, p the current
    // profile (null asks for the next), d the latest intent read and c the intent in force.
    std::uint32_t f = 0;
    int k = 0;
    int j = 0;
    Profile* p = nullptr;
    int d = intents != nullptr ? intents[0] : -1;
    int c = d;
    int shift = 0;
    NxoErr e = nxoNoErr;
    // A colorimetric input space becomes stage 0, a conversion to Lab, and the chain starts from
    // Lab.
    if (isColorimetric(inputSpace)) {
        setupConversion(&t->stages[0], inputSpace, lab);
        t->inputSpace = inputSpace;
        f = lab;
        k = 1;
    }
    // Trace for a display RGB profile then a printer, spaces 0: round one runs the display forward
    // into its PCS; round two takes the printer, which runs inverse into CMYK, and the loop ends
    // with two stages.
    while (e == nxoNoErr) {
        // A new profile is taken only when none is current or the chain stands in a PCS; after an
        // inverse stage p stays, so the same profile runs forward next.
        if (j < n && (p == nullptr || isColorimetric(f))) {
            p = profiles[j];
            if (p == nullptr) {
                e = nxoErrBadArgument;
                break;
            }
            // Once set, shift moves every later intent read one slot along the array.
            if (j == 0 && isColorimetric(inputSpace) && !isColorimetric(nxo_engine::colorSpace(p)))
                shift = 1;
            // The last profile reads no intent and keeps the one before; with two profiles both
            // use intents[0].
            if (intents != nullptr && j + 1 < n)
                d = intents[j + shift];
            // The header intent then carries on to later profiles until another entry is read.
            if (d == -1)
                d = nxo_engine::headerIntent(p);
            // The first or last profile takes the caller's device space when neither is
            // colorimetric; this writes into the profile handle itself.
            if (j == 0 || j == n - 1) {
                const std::uint32_t wanted = k == 0 ? inputSpace : outputSpace;
                if (wanted != 0 && !isColorimetric(wanted) && !isColorimetric(nxo_engine::colorSpace(p)))
                    nxo_engine::setColorSpace(p, wanted);
            }
            ++j;
        }
        // A device link has left the chain in a device space and no profile
        // is left to go on with.
        if (p == nullptr) {
            e = nxoErrUnknownSignature;
            break;
        }
        const std::uint32_t deviceClass = nxo_engine::deviceClass(p);
        const std::uint32_t h = nxo_engine::colorSpace(p);
        const std::uint32_t m = nxo_engine::pcs(p);
        // With no input space, the chain starts in the first profile's data space, which is also
        // recorded as the transform's input space.
        if (f == 0)
            f = h;
        if (t->inputSpace == 0)
            t->inputSpace = f;
        int direction = 0;
        // From a PCS: a colour-space profile runs forward only as the first profile with a
        // colorimetric data space, an abstract profile always forward, the others inverse. From a
        // device space the profile must start in that very space and runs forward.
        if (isColorimetric(f)) {
            if (deviceClass == nxoSig('s', 'p', 'a', 'c'))
                direction = j == 1 && isColorimetric(h) ? 0 : 1;
            else
                direction = deviceClass == nxoSig('a', 'b', 's', 't') ? 0 : 1;
        } else if (f != h) {
            e = nxoErrChainSpace;
            break;
        }
        // An inverse stage leaves the chain in the data space, a forward one in the PCS.
        const std::uint32_t after = direction == 1 ? h : m;
        // An inverse stage keeps the intent of the forward stage before it; the first stage and
        // every forward one take d.
        if (c == -1 || direction == 0)
            c = d;
        // Checked before stage k is written, so the array never overflows.
        if (k == nxoMaxTransformStages) {
            e = nxoErrTooManyStages;
            break;
        }
        e = setupStage(&t->stages[k], p, direction, c);
        // Counted even when setup failed, so freeing covers the partly built stage.
        ++k;
        f = after;
        // A profile whose PCS is a device space (a device link) cannot run again; the next round
        // takes the next profile.
        if (!isColorimetric(m))
            p = nullptr;
        // More profiles go on; an error ends the loop through its condition.
        if (e != nxoNoErr || j < n)
            continue;
        // A device output space must be exactly the space the chain ended in.
        if (outputSpace != 0 && outputSpace != f && !isColorimetric(outputSpace)) {
            e = nxoErrUnknownSignature;
            break;
        }
        // Stops once the output space and f are both colorimetric or both not. A colorimetric
        // output after a last inverse stage loops again, so the last profile also runs forward
        // back to its PCS.
        if (outputSpace == 0 || isColorimetric(f) == isColorimetric(outputSpace))
            break;
    }
    // Pairs (0, 1), (2, 3) and so on; a conversion stage has no profile, so its pair stays
    // unadapted.
    for (int a = 0; a + 1 < k; a += 2)
        adaptPair(&t->stages[a], &t->stages[a + 1]);
    if (isColorimetric(outputSpace) && isColorimetric(f)) {
        if (k == nxoMaxTransformStages) {
            if (e == nxoNoErr)
                e = nxoErrTooManyStages;
        } else {
            if (e == nxoNoErr)
                setupConversion(&t->stages[k], f, outputSpace);
            ++k;
        }
        f = outputSpace;
    }
    // Recorded even on failure; stageCount is set before freeing so every built stage is released.
    t->outputSpace = f;
    t->stageCount = static_cast<std::int16_t>(k);
    if (e != nxoNoErr) {
        freeTransformStages(t);
        t->stageCount = 0;
    }
    return e;
}

template <typename Transform, typename Profile, typename Spec>
NxoErr buildFromFiles(Transform* t, std::uint32_t inputSpace, std::uint32_t outputSpace, std::int16_t n, Spec* specs,
                      const std::int16_t* intents, NxoErr (*open)(Profile**, Spec*))
{
    if (t == nullptr || n < 1 || specs == nullptr)
        return nxoErrBadArgument;
    // Zeroed so that, on failure, only the handles actually opened are closed.
    auto** handles = static_cast<Profile**>(nxoAllocPtr(sizeof(Profile*) * static_cast<std::size_t>(n)));
    if (handles == nullptr)
        return nxoErrNoMemory;
    std::memset(handles, 0, sizeof(Profile*) * static_cast<std::size_t>(n));
    NxoErr err = nxoNoErr;
    // Stops at the first profile that fails to open.
    for (int i = 0; i < n && err == nxoNoErr; ++i)
        err = open(&handles[i], &specs[i]);
    if (err == nxoNoErr)
        err = buildTransform(t, inputSpace, outputSpace, n, handles, intents);
    // The transform now owns the handles and frees them with its stages. On failure buildTransform
    // left them alone (still borrowed), so they are closed here exactly once. The array itself
    // goes either way.
    if (err == nxoNoErr) {
        t->profilesBorrowed = 0;
    } else {
        for (int i = 0; i < n; ++i)
            if (handles[i] != nullptr)
                nxo_engine::freeProfile(handles[i]);
    }
    nxoFreePtr(handles);
    return err;
}

template <typename Transform>
NxoErr deleteTransform(Transform* t)
{
    if (t == nullptr)
        return nxoErrNullHandle;
    // The callback runs while stages and handles still exist.
    if (t->cleanupCallback != nullptr)
        t->cleanupCallback(t->userData);
    freeTransformStages(t);
    nxoFreePtr(t);
    return nxoNoErr;
}

template <typename Transform>
void setCallbacks(Transform* t, NxoStageCallback stage, NxoCleanupCallback cleanup, void* userData)
{
    if (t == nullptr)
        return;
    t->stageCallback = stage;
    t->cleanupCallback = cleanup;
    t->userData = userData;
}

} // namespace

NxoTransform* nxoCreateTransform()
{
    return createTransform<NxoTransform>();
}

NxoTransformW* nxoCreateTransformW()
{
    return createTransform<NxoTransformW>();
}

NxoErr nxoDeleteTransform(NxoTransform* transform)
{
    return deleteTransform(transform);
}

NxoErr nxoDeleteTransformW(NxoTransformW* transform)
{
    return deleteTransform(transform);
}

NxoErr nxoFreeTransformStages(NxoTransform* transform)
{
    return freeTransformStages(transform);
}

NxoErr nxoFreeTransformStagesW(NxoTransformW* transform)
{
    return freeTransformStages(transform);
}

NxoErr nxoBuildTransform(NxoTransform* transform, std::uint32_t inputSpace, std::uint32_t outputSpace,
                         std::int16_t count, NxoProfile** profiles, const std::int16_t* intents)
{
    return buildTransform(transform, inputSpace, outputSpace, count, profiles, intents);
}

NxoErr nxoBuildTransformW(NxoTransformW* transform, std::uint32_t inputSpace, std::uint32_t outputSpace,
                          std::int16_t count, NxoProfileW** profiles, const std::int16_t* intents)
{
    return buildTransform(transform, inputSpace, outputSpace, count, profiles, intents);
}

NxoErr nxoBuildTransformFromFiles(NxoTransform* transform, std::uint32_t inputSpace, std::uint32_t outputSpace,
                                  std::int16_t count, NxoFileSpec* specs, const std::int16_t* intents)
{
    return buildFromFiles(transform, inputSpace, outputSpace, count, specs, intents, nxoOpenProfile);
}

NxoErr nxoBuildTransformFromFilesW(NxoTransformW* transform, std::uint32_t inputSpace, std::uint32_t outputSpace,
                                   std::int16_t count, NxoFileSpecW* specs, const std::int16_t* intents)
{
    return buildFromFiles(transform, inputSpace, outputSpace, count, specs, intents, nxoOpenProfileW);
}

NxoErr nxoSetupStage(NxoStage* stage, NxoProfile* profile, int direction, int intent)
{
    return setupStage(stage, profile, direction, intent);
}

NxoErr nxoSetupStageW(NxoStageW* stage, NxoProfileW* profile, int direction, int intent)
{
    return setupStage(stage, profile, direction, intent);
}

NxoErr nxoResetStage(NxoStage* stage, NxoProfile* profile, int direction, int intent)
{
    nxoFreeStageData(stage);
    return setupStage(stage, profile, direction, intent);
}

void nxoSetTransformCallbacks(NxoTransform* transform, NxoStageCallback stage, NxoCleanupCallback cleanup,
                              void* userData)
{
    setCallbacks(transform, stage, cleanup, userData);
}

void nxoSetTransformCallbacksW(NxoTransformW* transform, NxoStageCallback stage, NxoCleanupCallback cleanup,
                               void* userData)
{
    setCallbacks(transform, stage, cleanup, userData);
}

int nxoTransformHasStageCallback(const NxoTransform* transform)
{
    // Reports only the stage callback; a clean-up callback alone gives 0.
    return transform != nullptr && transform->stageCallback != nullptr ? 1 : 0;
}

void nxoSetTransformNeutralGray(NxoTransform* transform, std::int32_t flag)
{
    if (transform != nullptr)
        transform->neutralGray = flag;
}

void nxoSetTransformUserWord(NxoTransform* transform, std::int16_t value)
{
    if (transform != nullptr)
        transform->userWord = value;
}

std::int16_t nxoTransformUserWord(const NxoTransform* transform)
{
    return transform != nullptr ? transform->userWord : 0;
}

void nxoSetTransformSingleProfile(NxoTransform* transform, std::int32_t flag)
{
    if (transform != nullptr)
        transform->singleProfile = flag;
}

void nxoSetTransformSingleProfileW(NxoTransformW* transform, std::int32_t flag)
{
    if (transform != nullptr)
        transform->singleProfile = flag;
}

std::uint32_t nxoTransformInputSpace(const NxoTransform* transform)
{
    return transform != nullptr ? transform->inputSpace : 0;
}

std::uint32_t nxoTransformOutputSpace(const NxoTransform* transform)
{
    return transform != nullptr ? transform->outputSpace : 0;
}

int nxoTransformInputChannels(const NxoTransform* transform)
{
    // Channels follow the recorded space, which stays 0 until a build sets it.
    return transform != nullptr ? nxoChannelCount(transform->inputSpace) : 0;
}

int nxoTransformOutputChannels(const NxoTransform* transform)
{
    return transform != nullptr ? nxoChannelCount(transform->outputSpace) : 0;
}
