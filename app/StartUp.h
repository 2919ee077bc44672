// The steps of the program's start that main runs in order.
#pragma once

inline namespace HuemaroApp {

namespace StartUp {

// Qt's plug-in folder becomes "plugins" beside the program, or the program's
// folder when there is none; Qt's installed plug-in folder stays behind it.
void setPluginFolder();

// Runs the update check when "CheckForUpdates" is set.
void checkForUpdates();

} // namespace StartUp

} // namespace HuemaroApp
