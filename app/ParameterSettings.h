// Settings of the engine's profile parameters as a table: each entry sets one
// value and reports the engine's number; the first refusal ends the table.
#pragma once

#include <functional>
#include <initializer_list>

#include "vireon/vireon.h"

inline namespace HuemaroApp {

using ParameterSetting = std::function<void(CVProfileDisplayParamsRef parameters, int* error)>;

// The engine's number of the first setting it refused; 0 when it took them all.
inline int applyParameterSettings(CVProfileDisplayParamsRef parameters,
                                  std::initializer_list<ParameterSetting> settings)
{
    for (const ParameterSetting& set : settings) {
        int error = 0;
        set(parameters, &error);
        if (error != 0)
            return error;
    }
    return 0;
}

} // namespace HuemaroApp
