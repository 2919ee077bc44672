// The in-process bus: routes between the centres of one process and keeps the
// last status of every served device for centres that join later.
#include <algorithm>
#include <map>
#include <mutex>

#include "Transport.h"
#include "Values.h"
#include "cvdevice/CVLog.h"

namespace cvd {

std::string pathKey(const std::string& path)
{
    std::string key = path;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

namespace {

class InProcessBus final : public Transport {
public:
    void attach(Endpoint* endpoint) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(endpoints_.begin(), endpoints_.end(), endpoint) != endpoints_.end())
            return;
        endpoints_.push_back(endpoint);
        for (auto& entry : statuses_)
            endpoint->deliver(entry.second);
    }

    void detach(Endpoint* endpoint) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        endpoints_.erase(std::remove(endpoints_.begin(), endpoints_.end(), endpoint), endpoints_.end());
        for (auto it = servers_.begin(); it != servers_.end();) {
            if (it->second.endpoint == endpoint) {
                announceGone(it->second.path);
                it = servers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    CVResult registerServer(Endpoint* endpoint, const std::string& sourceName) override
    {
        if (sourceName.empty())
            return kCVErrorInvalidArgument;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = servers_.find(pathKey(sourceName));
        if (it != servers_.end())
            return it->second.endpoint == endpoint ? kCVSuccess : kCVErrorBusy;
        servers_[pathKey(sourceName)] = {endpoint, sourceName};
        return kCVSuccess;
    }

    CVResult unregisterServer(Endpoint* endpoint, const std::string& sourceName) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = servers_.find(pathKey(sourceName));
        if (it == servers_.end() || it->second.endpoint != endpoint)
            return kCVErrorNotFound;
        announceGone(it->second.path);
        servers_.erase(it);
        return kCVSuccess;
    }

    CVResult send(Endpoint*, const Envelope& envelope) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (envelope.kind) {
        case Envelope::Command:
            if (envelope.path.empty()) {
                for (Endpoint* endpoint : endpoints_)
                    endpoint->deliver(envelope);
                return kCVSuccess;
            } else {
                auto it = servers_.find(pathKey(envelope.path));
                if (it == servers_.end()) {
                    CVLogWarning("command for %s: no server for that path\n", envelope.path.c_str());
                    return kCVErrorNotFound;
                }
                it->second.endpoint->deliver(envelope);
                return kCVSuccess;
            }
        case Envelope::Status:
            // A status stands for a served device, so that its end can be reported.
            if (!servers_.count(pathKey(envelope.path))) {
                CVLogWarning("status for %s: no server for that path\n", envelope.path.c_str());
                return kCVErrorNotFound;
            }
            statuses_[pathKey(envelope.path)] = envelope;
            break;
        case Envelope::Response:
            break;
        case Envelope::Gone:
            return kCVErrorInvalidArgument; // only the bus itself reports removals
        }
        for (Endpoint* endpoint : endpoints_)
            endpoint->deliver(envelope);
        return kCVSuccess;
    }

private:
    struct Server {
        Endpoint* endpoint;
        std::string path;
    };

    // Caller holds the mutex.
    void announceGone(const std::string& path)
    {
        statuses_.erase(pathKey(path));
        Envelope gone;
        gone.kind = Envelope::Gone;
        gone.path = path;
        for (Endpoint* endpoint : endpoints_)
            endpoint->deliver(gone);
    }

    std::mutex mutex_;
    std::vector<Endpoint*> endpoints_;
    std::map<std::string, Server> servers_;    // by lower-cased source name
    std::map<std::string, Envelope> statuses_; // last status by lower-cased path
};

} // namespace

Transport& inProcessBus()
{
    static InProcessBus* bus = new InProcessBus;
    return *bus;
}

} // namespace cvd
