// A scripted instrument for the client layer's tests: one device served from
// a centre of its own on the framework's in-process bus. It records the
// commands it receives and answers each as scripted (by default: code 0).
#pragma once

#include "huemaro_test/Eventually.h"

#include <cvdevice/CVDeviceFramework.h>

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TestDevice {

// One command as received, with every argument value as text.
struct ReceivedCommand {
    std::string name;
    std::map<std::string, std::string> arguments;
    std::string argument(const std::string& key) const
    {
        // A missing argument reads as an empty string.
        const auto found = arguments.find(key);
        return found == arguments.end() ? std::string() : found->second;
    }
};

struct Reply {
    int code = 0;
    // Colours of the one measurement of the set, by colour space; no set when empty.
    std::vector<std::pair<std::string, std::vector<double>>> colours;
    // A measurement set without measurements.
    bool emptySet = false;
    // Encoded as the response's data: an array of dictionaries of strings.
    std::vector<std::map<std::string, std::string>> table;
    // Attributes to publish (code 0 only) before the answer goes out.
    std::map<std::string, std::string> publish;
};

// A successful answer with one measurement holding one XYZ colour of three values.
inline Reply xyzReply(double X, double Y, double Z)
{
    Reply reply;
    reply.colours.push_back({"XYZ", {X, Y, Z}});
    return reply;
}

// Constant framework strings, never released, used for names, paths and keys.
inline CVStringRef word(const std::string& text)
{
    return CVConstStringCreateWithCString(text.c_str());
}

inline std::string text(CVTypeRef string)
{
    // Null objects and non-string objects read as an empty string.
    const char* c = string && CVGetTypeID(string) == CVStringGetTypeID() ? CVStringGetCString(string) : nullptr;
    return c ? c : "";
}

// Turns both sides (the device's run loop, the client's Qt events) until
// done; the seconds only bound a hang.
template <typename Predicate>
bool turnUntil(CVDeviceCenterRef server, Predicate done, double seconds = 5)
{
    // Each round runs the device centre's loop once when one is given, then the client's Qt
    // events, then sleeps 200 microseconds.
    return huemaro_test::eventually(done, seconds, [server] {
        if (server)
            CVDeviceCenterRunLoopOnce(server);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(200);
    });
}

class ScriptedDevice {
public:
    // Makes a centre of its own and a device record with a fixed serial number, then registers
    // this object as the observer's context. Because of that context, the object must stay at one
    // address; with its copy operations deleted, it can be neither copied nor moved.
    ScriptedDevice(std::string name_, std::string path_, int64_t processId = 7000)
        : name(std::move(name_))
        , path(std::move(path_))
        , server(CVDeviceCenterCreateWithProcessIdentifier(processId))
        , record(CVDeviceCreate(word(name)))
    {
        CVDeviceSetPath(record, word(path));
        CVDeviceSetSerialNumber(record, word("SN-0001"));
        CVDeviceCenterRegisterCommandObserver(server, this, word(name), &ScriptedDevice::commandArrived, 1);
    }

    ~ScriptedDevice()
    {
        // The path is given up first if it is still served; the observer is unregistered before
        // the held commands, the record and the centre are released.
        if (present)
            goAway();
        CVDeviceCenterUnregisterCommandObserver(server, this, word(name));
        for (CVDeviceCommandRef command : held)
            CVRelease(command);
        CVRelease(record);
        CVRelease(server);
    }

    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    void setAttribute(const std::string& key, const std::string& value)
    {
        // Setting alone posts nothing; respond follows its own setAttribute calls with publish.
        CVStringRef string = CVStringCreateWithCString(value.c_str());
        CVDeviceSetAttributeForKey(record, word(key), string);
        CVRelease(string);
    }
    void removeAttribute(const std::string& key) { CVDeviceSetAttributeForKey(record, word(key), nullptr); }
    void setConnected(bool connected) { CVDeviceSetConnected(record, connected); }
    void setMode(const std::string& mode) { CVDeviceSetMode(record, word(mode)); }
    void setCalibrationStatus(int status) { CVDeviceSetCalibrationStatus(record, status); }

    // Serves the path and publishes the status.
    void appear()
    {
        // The path is served before the status goes out.
        CVDeviceCenterRegisterSourceNameAsServer(server, word(path));
        present = true;
        publish();
    }
    void publish() { CVDevicePostStatus(record); }
    // The plug-in ends: every client sees the device removed.
    void goAway()
    {
        CVDeviceCenterUnregisterSourceNameAsServer(server, word(path));
        present = false;
    }

    // Scripts the answer to every later command of that name.
    void answer(const std::string& command, Reply reply) { script[command] = std::move(reply); }
    // Holds commands unanswered until answerHeld.
    void holdAnswers(bool hold) { holding = hold; }
    // at() throws std::out_of_range for an index past the held list; an answered command stays in
    // the list, so the same index answers again.
    void answerHeld(size_t index) { respond(held.at(index)); }

    // Sends a command to this device through the client's centre, as some
    // other part of the client process would, past the controller.
    void sendFromElsewhere(const std::string& command, const std::map<std::string, std::string>& arguments = {})
    {
        // The device is found by path in the distributed centre, and the receipt is released at
        // once, so nothing waits for or checks the answer.
        CVDeviceRef device = CVDeviceCenterGetDeviceByPath(CVDeviceCenterGetDistributedCenter(), word(path));
        CVDeviceCommandRef sent = CVDeviceCommandCreate(word(command));
        for (const auto& [key, value] : arguments) {
            CVStringRef string = CVStringCreateWithCString(value.c_str());
            CVDeviceCommandSetArgument(sent, word(key), string);
            CVRelease(string);
        }
        CVReceiptRef receipt = CVDeviceSendCommand(device, sent);
        CVRelease(receipt);
        CVRelease(sent);
    }

    template <typename Predicate>
    bool turnUntil(Predicate done, double seconds = 5)
    {
        return TestDevice::turnUntil(server, done, seconds);
    }
    // Lets every message in flight arrive.
    void settle()
    {
        int rounds = 0;
        // Ends on the counter's 41st call, so a fixed number of rounds, not any condition, decides
        // when it returns.
        turnUntil([&] { return ++rounds > 40; });
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        // In arrival order, held commands included.
        for (const ReceivedCommand& command : received)
            all.push_back(command.name);
        return all;
    }

    const std::string name;
    const std::string path;
    CVDeviceCenterRef const server;
    // Filled by handle for every command, whether answered or held.
    std::vector<ReceivedCommand> received;

private:
    static void commandArrived(void* context, CVDeviceCommandRef command)
    {
        // The observer's context is the ScriptedDevice registered in the constructor.
        static_cast<ScriptedDevice*>(context)->handle(command);
    }

    void handle(CVDeviceCommandRef command)
    {
        ReceivedCommand entry;
        entry.name = text(CVDeviceCommandGetCommandName(command));
        CVDictionaryRef arguments = CVDeviceCommandGetArguments(command);
        // Non-string keys and values are stored as empty strings.
        for (size_t i = 0; i < CVDictionaryGetCount(arguments); ++i)
            entry.arguments[text(CVDictionaryGetKeyAtIndex(arguments, i))] =
                text(CVDictionaryGetObjectAtIndex(arguments, i));
        received.push_back(entry);
        // The entry is recorded before holding, so a held command already shows in received; the
        // held copy is owned and is released in the destructor.
        if (holding) {
            held.push_back(CVDeviceCommandCreateCopy(command));
            return;
        }
        respond(command);
    }

    void respond(CVDeviceCommandRef command)
    {
        const std::string commandName = text(CVDeviceCommandGetCommandName(command));
        // An unscripted command gets a default Reply: code 0, no set, no data and nothing
        // published.
        const Reply reply = script.count(commandName) ? script[commandName] : Reply();
        // Attributes are published only for a successful answer, and before the response is
        // created and posted.
        if (reply.code == 0 && !reply.publish.empty()) {
            for (const auto& [key, value] : reply.publish)
                setAttribute(key, value);
            publish();
        }
        CVDeviceCommandResponseRef response = CVDeviceCommandResponseCreate(command);
        CVDeviceCommandResponseSetCode(response, reply.code);
        // A set is attached when there are colours or emptySet is true; colours win over emptySet,
        // so having both gives a set with one measurement.
        if (!reply.colours.empty() || reply.emptySet) {
            CVMeasurementSetRef set = CVMeasurementSetCreate();
            if (!reply.colours.empty()) {
                // All colours go into one measurement of the type "Emissive", one colour per
                // space, in the listed order.
                CVMeasurementRef measurement = CVMeasurementCreate(word("Emissive"));
                for (const auto& [space, values] : reply.colours) {
                    CVMeasurementColorRef colour = CVMeasurementColorCreate(word(space));
                    CVMeasurementColorSetDoubleValues(colour, values.data(), values.size());
                    CVMeasurementAddColor(measurement, colour);
                    CVRelease(colour);
                }
                CVMeasurementSetAddMeasurement(set, measurement);
                CVRelease(measurement);
            }
            CVDeviceCommandResponseSetMeasurementSet(response, set);
            CVRelease(set);
        }
        if (!reply.table.empty()) {
            // Each row becomes a dictionary of strings; the array is encoded with the framework's
            // coder and set as the response data.
            CVMutableArrayRef array = CVArrayCreate();
            for (const auto& row : reply.table) {
                CVMutableDictionaryRef dictionary = CVDictionaryCreate();
                for (const auto& [key, value] : row) {
                    CVStringRef string = CVStringCreateWithCString(value.c_str());
                    CVDictionarySetObjectForKey(dictionary, word(key), string);
                    CVRelease(string);
                }
                CVArrayAppendValue(array, dictionary);
                CVRelease(dictionary);
            }
            CVDataRef data = CVCoderCopyEncodedDataWithRootObject(array);
            CVDeviceCommandResponseSetData(response, data);
            CVRelease(data);
            CVRelease(array);
        }
        // Every object created here is released after it is handed on, the response last, after
        // posting.
        CVDeviceCommandResponsePost(response);
        CVRelease(response);
    }

    CVMutableDeviceRef const record;
    // Set by appear and cleared by goAway, so the destructor unregisters the path only while it is
    // served.
    bool present = false;
    bool holding = false;
    // Keyed by command name; a later answer for the same name replaces the earlier script.
    std::map<std::string, Reply> script;
    std::vector<CVDeviceCommandRef> held;
};

} // namespace TestDevice
