// The device centre: observers, the centre's view of devices, and the queues
// that carry commands to the run loop and client callbacks to the client.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Records.h"
#include "RunLoop.h"
#include "Transport.h"
#include "cvdevice/CVDeviceCenter.h"

namespace cvd {

class DeviceCenter final : public ServiceObject, public Endpoint {
public:
    static constexpr CVTypeID kTypeID = kCVTypeIDDeviceCenter;

    DeviceCenter(int64_t processID, Transport& transport, bool immortal);
    ~DeviceCenter() override;

    void deliver(const Envelope& envelope) override;

    int64_t processID() const { return processID_; }
    RunLoop* runLoop() const { return loop_; }
    Transport& transport() const { return transport_; }

    CVResult registerSourceName(const std::string& name);
    CVResult registerServer(const std::string& sourceName);
    CVResult unregisterServer(const std::string& sourceName);
    // The one source name this centre serves, or "" when it serves none or several.
    std::string soleSourceName() const;

    CVResult addCommandObserver(void* context, const std::string& name, CVCommandObserverCallback callback);
    CVResult addDeviceObserver(void* context, const std::string* name, CVDeviceObserverCallback callback);
    CVResult addResponseObserver(void* context, const std::string& name, CVCommandResponseObserverCallback callback,
                                 bool allClients);
    enum ObserverKind {
        CommandObservers,
        DeviceObservers,
        ResponseObservers
    };
    CVResult removeObserver(ObserverKind kind, void* context, const std::string* name);

    CVArrayRef copyDevices(const std::string* name) const;
    CVDeviceRef deviceByPath(const std::string& path) const;
    CVDeviceRef deviceByName(const std::string& name) const;

    int clientFileDescriptor();
    int dispatchClientCallbacks();

    uint64_t nextSerial();

private:
    struct Observer {
        ObserverKind kind;
        void* context;
        bool anyName;
        std::string name;
        void* callback;
        bool allClients;
    };

    // A message for the client side, or (replay set) the known devices for an
    // observer that registered after they appeared.
    struct ClientItem {
        Envelope envelope;
        bool replay = false;
        Observer observer;
        std::vector<DeviceObject*> devices; // retained: those known when the observer registered
    };

    static void commandsReady(int fd, void* context);
    static void clientReady(int fd, void* context);
    int drainCommands();
    bool popClientItem(ClientItem& item);
    int replayDevices(ClientItem& item);
    void queueClientItem(ClientItem item);
    void handleStatus(const Envelope& envelope);
    void handleGone(const Envelope& envelope);
    void handleResponse(const Envelope& envelope);
    std::vector<Observer> observersFor(ObserverKind kind, const std::string& name) const;
    CVResult addObserver(Observer observer);
    DeviceObject* findDevice(const std::string& path) const;

    const int64_t processID_;
    Transport& transport_;
    RunLoop* loop_;
    int commandFd_;
    int clientFd_;
    bool clientMode_ = false;
    // Set while observers run: a turn of the loop from inside an observer
    // (a plug-in flushing its posts) does not start the next message.
    bool drainingCommands_ = false;
    bool dispatchingClient_ = false;

    mutable std::mutex mutex_;
    std::string sourceName_;
    std::vector<std::string> servedNames_;
    std::vector<Observer> observers_;
    std::vector<DeviceObject*> devices_; // retained, in order of first status
    std::deque<Envelope> commandQueue_;
    std::deque<ClientItem> clientQueue_;
};

// The process's distributed centre.
DeviceCenter& distributedCenter();
// The centre a device sends through: the one whose view it belongs to, else
// the distributed centre.
DeviceCenter& centerOf(const DeviceObject* device);

} // namespace cvd
