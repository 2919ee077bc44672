// Engine strings (UTF-16) to and from UTF-8 text.
#pragma once

#include "vireon/vireon_base.h"

#include <string>

namespace huemaro::verify {

// Owns one engine string and releases it.
class EngineString {
public:
    explicit EngineString(const std::string& utf8);
    explicit EngineString(CVUniStringRef owned)
        : ref_(owned)
    {
    }
    ~EngineString() { CVUniStringRelease(ref_); }
    EngineString(const EngineString&) = delete;
    EngineString& operator=(const EngineString&) = delete;

    CVUniStringRef get() const { return ref_; }
    std::string utf8() const;

private:
    CVUniStringRef ref_;
};

} // namespace huemaro::verify
