// Whether the machine runs on external power, from the kernel's power-supply
// class (/sys/class/power_supply/<supply>/{type,online}).
#pragma once

#include <QString>

#include <optional>

inline namespace HuemaroApp {

enum class AcLineStatus {
    Offline,
    Online,
    Unknown
};

inline constexpr char kPowerSupplyFolder[] = "/sys/class/power_supply";

// Online when any "Mains" supply is online, Offline when there are mains
// supplies and none is online, Unknown without mains supplies; nothing when
// the folder cannot be read.
std::optional<AcLineStatus> readAcLineStatus(const QString& folder);

} // namespace HuemaroApp
