// Numbers are written and read in the "C" locale whatever the process locale
// is (a GUI program sets the process locale from the environment, which would
// turn "0.5" into "0,5").
#pragma once

#include <locale.h>

// The "C" locale object, made once; null only when newlocale failed.
locale_t nxoCLocale();

// Switches the calling thread to the "C" locale for its lifetime, for the
// scanf/printf family, which has no explicit-locale form.
class NxoCLocaleScope {
public:
    NxoCLocaleScope();
    ~NxoCLocaleScope();
    NxoCLocaleScope(const NxoCLocaleScope&) = delete;
    NxoCLocaleScope& operator=(const NxoCLocaleScope&) = delete;

private:
    locale_t previous_ = nullptr;
};
