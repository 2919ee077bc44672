#pragma once

// How the handheld plug-ins tell their own instrument among those an SDK
// reports: by hardware path, ASCII case ignored.
#include <string>

namespace handheld {

// True when path is prefix itself or continues it after a separator ('/',
// ':', '\\', '#' or '.' following the prefix): "sim:usb-1" is not a prefix of
// "sim:usb-10". An empty text matches nothing.
bool pathBeginsWith(const std::string& path, const std::string& prefix);

} // namespace handheld
