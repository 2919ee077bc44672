// What quitting does to the display's profile after a run.
#pragma once

inline namespace HuemaroApp {

class ProfileModelPrivate;

namespace MonitorModelQuit {

// Deletes the cached "before" profile and, when the display had a profile
// before the run, installs the run's new profile if it was saved, else the
// earlier one, and loads its curves, on the display the run was made for.
void restoreDisplayProfile(ProfileModelPrivate& profiles);

} // namespace MonitorModelQuit

} // namespace HuemaroApp
