/*
 * Hands out one DisplayProfileObject of each kind, made lazily with the profile logger and owned
 * by the factory. Products 8 and 11 get a MaroDisplayProfileObject; every other id gets the plain
 * one.
 */
#include "VireonUtils/DisplayProfileObjectFactory.h"

#include "Common/Logger.h"
#include "VireonUtils/MaroDisplayProfileObject.h"

inline namespace HuemaroTray {

DisplayProfileObjectFactory::DisplayProfileObjectFactory() = default;
DisplayProfileObjectFactory::~DisplayProfileObjectFactory() = default;

DisplayProfileObject* DisplayProfileObjectFactory::getDisplayProfileObject(int productId)
{
    Logger* log = Logger::getLogger(QLatin1String(kProfileLoggerFileName));
    if (productId == 8 || productId == 11) {
        if (!maroObject)
            maroObject = std::make_unique<MaroDisplayProfileObject>(log);
        return maroObject.get();
    }
    if (!plainObject)
        plainObject = std::make_unique<DisplayProfileObject>(log);
    return plainObject.get();
}

DisplayProfileObjectFactory* displayProfileObjectFactoryInstance()
{
    // This object is never deleted, so the pointers it hands out stay valid until the process
    // ends.
    static auto* factory = new DisplayProfileObjectFactory;
    return factory;
}

} // namespace HuemaroTray
