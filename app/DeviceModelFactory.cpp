/*
 * Keeps one model per key for the life of the process and points current at the model for the last
 * key set.
 */
#include "DeviceModelFactory.h"

#include "DeviceModel.h"
#include "DeviceModelVuD3.h"

inline namespace HuemaroApp {

DeviceModelFactory* DeviceModelFactory::instance()
{
    static DeviceModelFactory factory;
    return &factory;
}

void DeviceModelFactory::setDevice(const QByteArray& key)
{
    if (const auto known = models.find(key); known != models.end()) {
        current = known->second.get();
        return;
    }
    // An unknown key leaves model null and stores that null, so the same key later finds it and
    // current becomes null again.
    std::unique_ptr<DeviceModel> model;
    if (key == "HuemaroDisplayLite")
        model = std::make_unique<DeviceModel>();
    else if (key == "vud3")
        model = std::make_unique<DeviceModelVuD3>();
    current = model.get();
    models.emplace(key, std::move(model));
}

} // namespace HuemaroApp
