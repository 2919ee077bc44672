#include "shared_state.h"

#include <algorithm>

namespace vud3sim {

SharedState::Device* SharedState::find(const std::string& path)
{
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.path == path; });
    return it == devices.end() ? nullptr : &*it;
}

} // namespace vud3sim
