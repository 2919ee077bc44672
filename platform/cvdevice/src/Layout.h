// Where the device framework's programs and plug-ins lie when no environment
// variable names them: relative to the file that holds the running code, by
// the install layout (the build tree has the same layout), so that an
// installed suite and a built one each find their own parts.
#pragma once

#include <string>

namespace cvd::layout {

// The broker started by a client: beside libcvdevice.so's folder, at the
// layout's helper folder. Empty when the library's own path is unknown.
std::string brokerProgram();
// The plug-in host: in the running program's (the broker's) folder.
std::string hostProgram();
// The plug-in folder, seen from the running program's (the broker's) folder.
std::string pluginFolder();

} // namespace cvd::layout
