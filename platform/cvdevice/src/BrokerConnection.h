// The transport to the broker cvdeviced: one connection per process over the
// broker's Unix-domain socket. A client connection starts the broker when none
// runs and reconnects (restarting it) when it goes away; a host's connection
// ends the host when the broker goes away.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Transport.h"
#include "Wire.h"

namespace cvd {

class BrokerConnection final : public Transport {
public:
    // hostPath: the hardware path a host serves ("" for a client).
    BrokerConnection(wire::Role role, std::string hostPath);

    void attach(Endpoint* endpoint) override;
    void detach(Endpoint* endpoint) override;
    CVResult registerServer(Endpoint* endpoint, const std::string& sourceName) override;
    CVResult unregisterServer(Endpoint* endpoint, const std::string& sourceName) override;
    CVResult send(Endpoint* from, const Envelope& envelope) override;

    // Connects now (attach also does); false when no broker can be reached.
    bool connect();
    // A host's instrument description (coder bytes), as the broker gave it.
    std::vector<uint8_t> hostDescription() const;
    // A host tells the broker its full exit code and waits until the broker
    // has it; from then on nothing more is dispatched. A client has nothing to tell.
    CVResult reportExit(int code);

private:
    CVResult request(wire::Frame frame);
    void startReader();
    void readLoop();
    void dispatch(const wire::Frame& frame);
    void connectionLost();
    void deliverToAll(const Envelope& envelope);

    const wire::Role role_;
    const std::string hostPath_;

    std::mutex connectMutex_; // one connection attempt at a time
    std::mutex writeMutex_;   // taken before mutex_; held while writing and while the descriptor closes
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int fd_ = -1;
    uint64_t generation_ = 0; // counts connections; waiters of a lost one give up
    uint32_t nextSerial_ = 0;
    std::set<uint32_t> waiting_;          // serials of requests waiting for their reply
    std::map<uint32_t, int32_t> replies_; // results that came for them
    std::vector<uint8_t> input_;          // bytes read but not yet parsed
    std::vector<uint8_t> description_;
    bool readerStarted_ = false;
    bool exiting_ = false; // the broker has the exit code; the process is ending
    std::vector<Endpoint*> endpoints_;
    std::map<std::string, std::pair<Endpoint*, std::string>> served_; // by lower-cased name
    std::map<std::string, std::string> knownDevices_;                 // paths with a status, by lower-cased path
};

// The broker connection of this process, when its centre uses one.
BrokerConnection* processBrokerConnection();
// Attaches the instrument of a description in coder bytes (a host's, from the
// broker) to this process's list; false when it is unusable or refused.
bool attachDescribedHardware(const std::vector<uint8_t>& bytes);
// Makes this process a host of the hardware path: its distributed centre
// talks to the broker as that path's host. Call before the centre exists.
void becomeHost(const std::string& hardwarePath);
// Connects to the broker's socket; with mayStart, starts the broker when none
// listens and waits until it answers. -1 when no broker can be reached.
int connectToBroker(bool mayStart);
// One request on a connection of its own (for calls outside any centre):
// the broker's result, or kCVErrorNotConnected.
CVResult requestOnce(wire::Frame frame);

} // namespace cvd
