// What stops a verification: a missing profile, an unknown display, an engine failure.
#pragma once

#include <stdexcept>
#include <string>

namespace huemaro::verify {

class VerifyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws VerifyError "<call> failed (engine error N)" when an engine call reported a code.
void checkEngine(int error, const std::string& call);

} // namespace huemaro::verify
