// The per-user folders of the tray's logs: the product folder
// "<data home>/Calvora/HuemaroBellun/" and the measurement loggers' folder
// "<data home>/Calvora/Huemaro/Logger/".
#pragma once

#include <QString>

namespace AppDataFolders {

// Ends with "/".
QString userProductFolder();
// Ends with "/"; made when missing.
QString measurementLogFolder();
// True when the folder exists or could be made with its parents.
bool ensureFolder(const QString& path);

} // namespace AppDataFolders
