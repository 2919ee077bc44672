// The user's base folders as the XDG Base Directory specification names them.
// A variable that is unset, empty or not an absolute path counts as unset: the
// specification says relative values are to be ignored. The answers carry no
// trailing "/" and are not created here.
#pragma once

#include <string>

namespace hbase {

// $XDG_DATA_HOME, else $HOME/.local/share.
std::string dataHome();
// $XDG_CONFIG_HOME, else $HOME/.config.
std::string configHome();
// $XDG_CACHE_HOME, else $HOME/.cache.
std::string cacheHome();
// $XDG_RUNTIME_DIR, else "": the XDG base directory rules give it no default, so each
// caller decides what to do without one.
std::string runtimeDir();
// $HOME when absolute, else the home folder of the password database; "" when
// neither is known.
std::string homeFolder();

} // namespace hbase
