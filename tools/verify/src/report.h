// The verification as the lines huemaro-verify prints.
#pragma once

#include "verification.h"

#include <string>

namespace huemaro::verify {

std::string reportText(const Verification& v);

} // namespace huemaro::verify
