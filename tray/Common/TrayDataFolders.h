// The tray agent's data folders: its images and shipped profiles lie under
// share/ (share/huemaro/tray/Images, .../Profiles and .../sounds), found relative to the
// program's own folder, so that the build tree and any install prefix serve.
#pragma once

#include <QString>

inline namespace HuemaroTray {

namespace TrayDataFolders {

// The folder of the tray icons and notification images (no trailing "/").
QString images();
// The folder of the shipped profiles (no trailing "/").
QString profiles();
// The folder of the measurement sounds (no trailing "/").
QString sounds();

} // namespace TrayDataFolders

} // namespace HuemaroTray
