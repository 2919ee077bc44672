// The named loggers' warning about a folder that cannot be made, as a message
// box: always on the GUI thread, also when the profile worker asked for the
// logger first.
#pragma once

inline namespace HuemaroTray {

void installLoggerWarningBox();

} // namespace HuemaroTray
