// One name for each profile operation the colour-management engine uses,
// overloaded for both handle variants, so that the engine is written once
// as templates over the handle type.
#pragma once

#include "profiles/NxoBlackPoint.h"
#include "profiles/NxoLutStage.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoStageApply.h"
#include "profiles/NxoToneCurves.h"

#include <cstdint>

namespace nxo_engine {

// Each overload pair forwards its arguments unchanged to either the plain or the W-suffixed
// library function. A template over the handle type therefore picks the matching call at compile
// time. Results and error codes are exactly those of the function called.
inline NxoErr header(const NxoProfile* p, NxoProfileHeader* h)
{
    return nxoGetProfileHeader(p, h);
}
inline NxoErr header(const NxoProfileW* p, NxoProfileHeader* h)
{
    return nxoGetProfileHeaderW(p, h);
}
// This returns the raw bytes of the tag with signature s. Callers can test hasTag first, because
// the library decides what comes back for an absent tag.
inline std::uint8_t* tagData(NxoProfile* p, std::uint32_t s)
{
    return nxoProfileTagData(p, s);
}
inline std::uint8_t* tagData(NxoProfileW* p, std::uint32_t s)
{
    return nxoProfileTagDataW(p, s);
}
// This is the size of tag s as the library reports it, for reading tagData within bounds.
inline std::uint32_t tagSize(const NxoProfile* p, std::uint32_t s)
{
    return nxoProfileTagSize(p, s);
}
inline std::uint32_t tagSize(const NxoProfileW* p, std::uint32_t s)
{
    return nxoProfileTagSizeW(p, s);
}
// A tag counts as present when the library's find returns an index of 0 or more; a negative result
// means absent.
inline bool hasTag(const NxoProfile* p, std::uint32_t s)
{
    return nxoFindProfileTag(p, s) >= 0;
}
inline bool hasTag(const NxoProfileW* p, std::uint32_t s)
{
    return nxoFindProfileTagW(p, s) >= 0;
}
// The header queries give the device class, data colour space, connection space and rendering
// intent of the handle.
inline std::uint32_t deviceClass(const NxoProfile* p)
{
    return nxoProfileDeviceClass(p);
}
inline std::uint32_t deviceClass(const NxoProfileW* p)
{
    return nxoProfileDeviceClassW(p);
}
inline std::uint32_t colorSpace(const NxoProfile* p)
{
    return nxoProfileColorSpace(p);
}
inline std::uint32_t colorSpace(const NxoProfileW* p)
{
    return nxoProfileColorSpaceW(p);
}
inline std::uint32_t pcs(const NxoProfile* p)
{
    return nxoProfilePCS(p);
}
inline std::uint32_t pcs(const NxoProfileW* p)
{
    return nxoProfilePCSW(p);
}
inline std::uint16_t headerIntent(const NxoProfile* p)
{
    return nxoProfileRenderingIntent(p);
}
inline std::uint16_t headerIntent(const NxoProfileW* p)
{
    return nxoProfileRenderingIntentW(p);
}
// This changes the data colour space recorded on the handle; no error code comes back to the
// caller.
inline void setColorSpace(NxoProfile* p, std::uint32_t s)
{
    nxoSetProfileColorSpace(p, s);
}
inline void setColorSpace(NxoProfileW* p, std::uint32_t s)
{
    nxoSetProfileColorSpaceW(p, s);
}
// This fills set with the curves stored in tag s of the profile.
inline NxoErr loadCurve(NxoProfile* p, std::uint32_t s, NxoCurveSet* set)
{
    return nxoLoadCurveTag(p, s, set);
}
inline NxoErr loadCurve(NxoProfileW* p, std::uint32_t s, NxoCurveSet* set)
{
    return nxoLoadCurveTagW(p, s, set);
}
// The three setup pairs prepare a record for one conversion stage (lut, matrix/TRC or grey) from
// profile p for the given direction and intent. The record type picks which kind.
inline NxoErr setupLut(NxoLutRecord* r, NxoProfile* p, int direction, int intent)
{
    return nxoSetupLutStage(r, p, direction, intent);
}
inline NxoErr setupLut(NxoLutRecord* r, NxoProfileW* p, int direction, int intent)
{
    return nxoSetupLutStageW(r, p, direction, intent);
}
// Evaluation takes a const stage, and NxoStage and NxoStageW mirror the two profile handle types.
inline NxoErr evalLut(const NxoStage* s, const std::uint16_t* in, std::uint16_t* out, int sides, int single)
{
    return nxoEvalLutStage(s, in, out, sides, single);
}
inline NxoErr evalLut(const NxoStageW* s, const std::uint16_t* in, std::uint16_t* out, int sides, int single)
{
    return nxoEvalLutStageW(s, in, out, sides, single);
}
inline NxoErr setupMatrixTrc(NxoMatrixTrcRecord* r, NxoProfile* p, int direction, int intent)
{
    return nxoSetupMatrixTrcStage(r, p, direction, intent);
}
inline NxoErr setupMatrixTrc(NxoMatrixTrcRecord* r, NxoProfileW* p, int direction, int intent)
{
    return nxoSetupMatrixTrcStageW(r, p, direction, intent);
}
inline NxoErr setupGray(NxoGrayRecord* r, NxoProfile* p, int direction, int intent)
{
    return nxoSetupGrayStage(r, p, direction, intent);
}
inline NxoErr setupGray(NxoGrayRecord* r, NxoProfileW* p, int direction, int intent)
{
    return nxoSetupGrayStageW(r, p, direction, intent);
}
// The pixel is converted into out, and incoming and after are passed straight through to the
// library.
inline NxoErr applyStage(const NxoStage* s, const std::uint16_t* pixel, std::uint16_t* out, std::uint32_t incoming,
                         std::uint32_t* after, int sides, int single)
{
    return nxoApplyStage(s, pixel, out, incoming, after, sides, single);
}
inline NxoErr applyStage(const NxoStageW* s, const std::uint16_t* pixel, std::uint16_t* out, std::uint32_t incoming,
                         std::uint32_t* after, int sides, int single)
{
    return nxoApplyStageW(s, pixel, out, incoming, after, sides, single);
}
// The estimate is written through blackPoint, which must point to room for what the library fills
// in.
inline NxoErr estimateBlackPoint(NxoProfile* p, double* blackPoint)
{
    return nxoEstimateBlackPoint(p, blackPoint);
}
inline NxoErr estimateBlackPoint(NxoProfileW* p, double* blackPoint)
{
    return nxoEstimateBlackPointW(p, blackPoint);
}
// freeStageData releases a stage's data and freeProfile releases the handle. Use the overload for
// the handle type the object was made with.
inline void freeStageData(NxoStage* s)
{
    nxoFreeStageData(s);
}
inline void freeStageData(NxoStageW* s)
{
    nxoFreeStageDataW(s);
}
inline void freeProfile(NxoProfile* p)
{
    nxoFreeProfile(p);
}
inline void freeProfile(NxoProfileW* p)
{
    nxoFreeProfileW(p);
}

} // namespace nxo_engine
