/*
 * Turns any nonzero engine code into a VerifyError that names the call and the code.
 */
#include "verify_error.h"

namespace huemaro::verify {

void checkEngine(int error, const std::string& call)
{
    if (error != 0)
        throw VerifyError(call + " failed (engine error " + std::to_string(error) + ")");
}

} // namespace huemaro::verify
