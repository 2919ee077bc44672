// The tray's power events as event codes of the power broadcast: which of
// them reload the displays' calibration curves. logind's PrepareForSleep
// arrives as the automatic resume (false) or the suspend notice (true).
#pragma once

inline namespace HuemaroTray {

namespace PowerBroadcast {

inline constexpr int kSuspendNotice = 4;
inline constexpr int kResumeAutomatic = 18;

// False for the suspend and standby queries and notices (0, 1, 4, 5) and for
// 21; true for every other code, the resume notices among them.
constexpr bool reloadsCurves(int eventCode)
{
    switch (eventCode) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 21:
        return false;
    default:
        return true;
    }
}

} // namespace PowerBroadcast

} // namespace HuemaroTray
