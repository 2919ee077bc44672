// The private tag 'Pmtr': the viewing condition a profile was built for,
// and parameter trees kept in text tags. The tag's body is text in one of
// two forms:
// - parameter text (foundation/NxoParamText.h), only in a 'text' tag, with
//   "ViewingCondition" (36 numbers: the illuminant's relative spectral power
//   at 380, 390, ..., 730 nm) and "ViewingConditionName";
// - a token text whose first token is "ProfilingLib", in which the token
//   "ViewingCondition:" is followed by one of the names "D50", "D65", "A",
//   "C", "F2", "F11", "F2 (CWF)", "F11 (TL84)".
// Without a readable tag the condition is D50.
#pragma once

#include "foundation/NxoParamTree.h"
#include "profiles/NxoProfile.h"

constexpr std::uint32_t nxoPmtrSignature = nxoSig('P', 'm', 't', 'r');
constexpr int nxoViewingConditionNameSize = 65;

// The spectrum (36 doubles) and, when name is given (65 bytes), the name of
// the profile's viewing condition. 0 also when the tag is absent or holds
// neither form (the defaults then stand: D50, the name unchanged); 21002
// when a parameter tree cannot be made.
NxoErr nxoProfileViewingCondition(NxoProfile* profile, double* spectrum, char* name);

// The tree as parameter text into a 'text' tag of that signature.
NxoErr nxoSetProfileParamsText(const NxoParamTree* tree, NxoProfile* profile, std::uint32_t signature);
// The parameter text of a 'text' tag read into the tree: 5005 when the tag is
// absent, 20002 for another type, 21002, or the text's reading code.
NxoErr nxoGetProfileParamsText(NxoParamTree* tree, NxoProfile* profile, std::uint32_t signature);
