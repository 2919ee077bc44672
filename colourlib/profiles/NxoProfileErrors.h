// Result codes of the ICC profile layer and the colour-management engine
// (in addition to those of foundation/NxoResult.h).
#pragma once

#include "foundation/NxoResult.h"

constexpr NxoErr nxoErrNullHandle = 2001;       // null handle or required pointer
constexpr NxoErr nxoErrProfileOpen = 5001;      // the profile cannot be opened or its directory is broken
constexpr NxoErr nxoErrTagAbsent = 5005;        // the tag is absent or its data cannot be loaded
constexpr NxoErr nxoErrGrayPcs = 5007;          // grey stage with a PCS other than 'Lab ' or 'XYZ '
constexpr NxoErr nxoErrProfileClass = 5008;     // a device class the engine cannot use
constexpr NxoErr nxoErrProfileTooSmall = 5010;  // opening: 128 bytes or fewer
constexpr NxoErr nxoErrHeaderTooSmall = 5011;   // header-only reading: 128 bytes or fewer
constexpr NxoErr nxoErrProfileTruncated = 5012; // the header's size exceeds the file
constexpr NxoErr nxoErrNotProfile = 5013;       // no 'acsp' at byte 36
constexpr NxoErr nxoErrTagRange = 5015;         // a byte range outside the tag
// Engine checks of a profile by class: the code plus 0 'scnr', 1 'mntr',
// 2 'prtr', 3 'spac', 4 'abst', 5 'link'.
constexpr NxoErr nxoErrClassPcs = 5030;      // PCS neither 'XYZ ' nor 'Lab '
constexpr NxoErr nxoErrClassSpace = 5040;    // a data colour space the class does not allow
constexpr NxoErr nxoErrClassTag = 5050;      // a tag the class needs is missing
constexpr NxoErr nxoErrProfileWrite = 5067;  // writing failed before the first byte
constexpr NxoErr nxoErrStageKind = 6001;     // unrecognised stage kind
constexpr NxoErr nxoErrChainSpace = 6003;    // a profile's space does not continue the chain
constexpr NxoErr nxoErrTooManyStages = 6010; // a chain would need more than 10 stages
// A lookup table's matrix needs three channels, or the table's input count
// is not that of the space it takes.
constexpr NxoErr nxoErrLutMatrixChannels = 6021;
constexpr NxoErr nxoErrLutInputChannels = 6021;
// Channel count does not fit the output curves, or the table's output count
// is not that of the space it yields.
constexpr NxoErr nxoErrLutOutputChannels = 6022;
constexpr NxoErr nxoErrLutIntent = 8001;          // intent not supported by a lookup-table stage
constexpr NxoErr nxoErrUnexpectedTagType = 20005; // a tag's type or contents do not fit what is read
constexpr NxoErr nxoErrNoProfile = 20703;         // null handle given to a tag writer
