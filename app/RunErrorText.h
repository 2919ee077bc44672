// What the main view tells the user when a run cannot go on: a sentence for each
// error number the instrument or the run reports, with the number kept for support.
#pragma once

#include <QString>

inline namespace HuemaroApp {

namespace RunErrorText {

// The run's own error numbers (MeasurementModel::error), beside the engine's.
enum RunError {
    ErrorNoProfileObject = 77,    // the profile has no engine display-profile object
    ErrorDeviceNotOnScreen = 9999 // the instrument is not on the screen, or no second batch
};

// An error of the instrument model (DeviceModel::error): the instrument's own
// response codes and the client side's negative ones.
QString instrumentError(int code);
// An error of the run (MeasurementModel::error): the run's own, the profile's
// and the engine's; profilePath is where the run's profile was to go, and
// writeReason why it could not be written there (an errno value).
QString runError(int code, const QString& profilePath, int writeReason);

} // namespace RunErrorText

} // namespace HuemaroApp
