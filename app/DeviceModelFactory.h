// Chooses the instrument model by device key and keeps the models it made.
#pragma once

#include <QByteArray>
#include <QObject>

#include <map>
#include <memory>

inline namespace HuemaroApp {

class DeviceModel;

class DeviceModelFactory : public QObject {
    Q_OBJECT
public:
    // Made on first use, destroyed at exit.
    static DeviceModelFactory* instance();

    // "HuemaroDisplayLite" or "vud3" makes (once) and chooses that model; any
    // other key chooses none and is remembered so.
    void setDevice(const QByteArray& key);
    // The chosen model; null when none.
    DeviceModel* currentModel() const { return current; }

private:
    DeviceModelFactory() = default;

    std::map<QByteArray, std::unique_ptr<DeviceModel>> models;
    DeviceModel* current = nullptr;
};

} // namespace HuemaroApp
