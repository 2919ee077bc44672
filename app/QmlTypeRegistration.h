#pragma once

inline namespace HuemaroApp {

// Registers the program's types in the QML module "com.calvora.qml" 1.0.
void registerQmlTypes();

} // namespace HuemaroApp
