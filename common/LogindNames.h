// logind on the system bus.
#pragma once

namespace Logind {

inline constexpr char kService[] = "org.freedesktop.login1";
inline constexpr char kPath[] = "/org/freedesktop/login1";
inline constexpr char kManager[] = "org.freedesktop.login1.Manager";
inline constexpr char kPrepareForSleep[] = "PrepareForSleep";

} // namespace Logind
