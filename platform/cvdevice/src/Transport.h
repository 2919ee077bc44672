// The transport between device centres. The in-process bus joins the centres
// of one process; a broker connection (BrokerConnection.h) joins processes. Centres do not
// know which one they use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvdevice/CVBase.h"

namespace cvd {

// One message between centres. Routing fields travel beside the coder bytes
// of the payload so routers need not decode it.
struct Envelope {
    enum Kind : uint8_t {
        Command = 1,
        Response = 2,
        Status = 3,
        Gone = 4
    };
    Kind kind = Command;
    std::string path;             // device path (all kinds)
    std::string deviceName;       // device name (commands, responses, statuses)
    std::vector<uint8_t> payload; // coder bytes: command, response or device record; empty for Gone
};

// The receiving side of a centre.
class Endpoint {
public:
    virtual ~Endpoint() = default;
    // Called on the sender's thread; must only queue the message.
    virtual void deliver(const Envelope& envelope) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Joins the endpoint; it receives the last status of every known device.
    virtual void attach(Endpoint* endpoint) = 0;
    // Leaves; every source name it served is reported gone.
    virtual void detach(Endpoint* endpoint) = 0;
    virtual CVResult registerServer(Endpoint* endpoint, const std::string& sourceName) = 0;
    virtual CVResult unregisterServer(Endpoint* endpoint, const std::string& sourceName) = 0;
    // Commands go to the server of their path (or, without a path, to every
    // endpoint); responses and statuses go to every endpoint.
    virtual CVResult send(Endpoint* from, const Envelope& envelope) = 0;
};

// The process's in-process bus.
Transport& inProcessBus();
// The transport of the process's distributed centre: the broker for hosts and
// for clients whose environment has CVDEVICE_TRANSPORT=broker, else the
// in-process bus.
Transport& processTransport();

// Lower-cased key of a path or source name (paths compare without ASCII case).
std::string pathKey(const std::string& path);

} // namespace cvd
