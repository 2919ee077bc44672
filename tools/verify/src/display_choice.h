// Picks one of the engine's displays by its index or by its name.
#pragma once

#include <string>

namespace huemaro::verify {

struct DisplayChoice {
    int index = 0;
    std::string name;   // the EDID name, or "DISPLAY<n>" for an unnamed display
    std::string output; // the X output it stands for
};

// `indexOrName`: a display index ("0"), a display name ("Luveno L24", "DISPLAY1")
// or an output name ("screen"). Throws VerifyError, naming the displays there are.
DisplayChoice chooseDisplay(const std::string& indexOrName);

} // namespace huemaro::verify
