// The colour daemon over libdbus-1: blocking calls with a bounded wait on a
// private connection of each registration's own.
#include "install/colour_daemon.h"

#include <dbus/dbus.h>

namespace vireon {
namespace {

constexpr const char* kService = "org.freedesktop.ColorManager";
constexpr const char* kManagerPath = "/org/freedesktop/ColorManager";
constexpr const char* kManager = "org.freedesktop.ColorManager";
constexpr const char* kDevice = "org.freedesktop.ColorManager.Device";
// A D-Bus error of this name becomes Answer::NotFound. Every other error, and a call with no
// reply, becomes Failed.
constexpr const char* kNotFound = "org.freedesktop.ColorManager.NotFound";
// A daemon that hangs costs at most this per call.
constexpr int kCallTimeoutMs = 5000;

// Owns one private connection, which the destructor closes and releases.
class DBusColourDaemon : public ColourDaemon {
public:
    explicit DBusColourDaemon(DBusConnection* connection)
        : connection_(connection)
    {
    }
    ~DBusColourDaemon() override
    {
        // Close comes before unref because libdbus requires a private connection to be closed
        // before its last reference goes.
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }

    Answer findDeviceByProperty(const std::string& key, const std::string& value, std::string& device) override
    {
        return callForPath(kManagerPath, kManager, "FindDeviceByProperty", {key, value}, nullptr, device);
    }
    Answer findDeviceById(const std::string& id, std::string& device) override
    {
        return callForPath(kManagerPath, kManager, "FindDeviceById", {id}, nullptr, device);
    }
    Answer createDevice(const std::string& id, const Properties& properties, std::string& device) override
    {
        // "temp" is the second string argument of CreateDevice and comes before the property
        // dictionary. CreateProfile takes the same shape.
        return callForPath(kManagerPath, kManager, "CreateDevice", {id, "temp"}, &properties, device);
    }
    Answer deleteDevice(const std::string& device) override
    {
        return callWithPath(kManagerPath, kManager, "DeleteDevice", nullptr, device);
    }
    Answer findProfileByFilename(const std::string& filename, std::string& profile) override
    {
        return callForPath(kManagerPath, kManager, "FindProfileByFilename", {filename}, nullptr, profile);
    }
    Answer createProfile(const std::string& id, const Properties& properties, std::string& profile) override
    {
        return callForPath(kManagerPath, kManager, "CreateProfile", {id, "temp"}, &properties, profile);
    }
    Answer deleteProfile(const std::string& profile) override
    {
        return callWithPath(kManagerPath, kManager, "DeleteProfile", nullptr, profile);
    }
    Answer deviceProfiles(const std::string& device, std::vector<std::string>& profiles) override;
    Answer addProfile(const std::string& device, const std::string& profile) override
    {
        // AddProfile takes the string "hard" ahead of the profile's object path.
        return callWithPath(device.c_str(), kDevice, "AddProfile", "hard", profile);
    }
    Answer removeProfile(const std::string& device, const std::string& profile) override
    {
        return callWithPath(device.c_str(), kDevice, "RemoveProfile", nullptr, profile);
    }
    Answer makeProfileDefault(const std::string& device, const std::string& profile) override
    {
        return callWithPath(device.c_str(), kDevice, "MakeProfileDefault", nullptr, profile);
    }
    const std::string& lastError() const override { return error_; }

private:
    // Sends the call and waits for its reply; null (with error_ set) when none came.
    DBusMessage* send(DBusMessage* call, Answer& answer)
    {
        DBusError error;
        dbus_error_init(&error);
        // The call blocks for at most kCallTimeoutMs. A timeout comes back as an error and is
        // reported as Failed.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call, kCallTimeoutMs, &error);
        // The call is released whether or not a reply came, so send takes ownership of it and
        // callers must not touch it afterwards.
        dbus_message_unref(call);
        if (reply) {
            answer = Answer::Ok;
            return reply;
        }
        // error_ keeps the D-Bus error's name and message, with "no reply" standing in for a
        // missing name.
        answer = dbus_error_has_name(&error, kNotFound) ? Answer::NotFound : Answer::Failed;
        error_ = std::string(error.name ? error.name : "no reply") + ": " + (error.message ? error.message : "");
        dbus_error_free(&error);
        return nullptr;
    }

    static void appendStrings(DBusMessageIter& arguments, const std::vector<std::string>& strings)
    {
        for (const std::string& text : strings) {
            const char* value = text.c_str();
            // append_basic takes the address of a const char*, hence the local copy of the
            // pointer.
            dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &value);
        }
    }

    static void appendProperties(DBusMessageIter& arguments, const Properties& properties)
    {
        DBusMessageIter array;
        // "{ss}" makes the dictionary an a{ss}, string keys to string values, and every entry
        // opens and closes its own dict-entry container.
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{ss}", &array);
        for (const auto& [key, text] : properties) {
            DBusMessageIter entry;
            dbus_message_iter_open_container(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            const char* k = key.c_str();
            const char* v = text.c_str();
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &k);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &v);
            dbus_message_iter_close_container(&array, &entry);
        }
        dbus_message_iter_close_container(&arguments, &array);
    }

    // A call with string arguments (and a property dictionary) that answers an object path.
    Answer callForPath(const char* path, const char* interface, const char* method,
                       const std::vector<std::string>& strings, const Properties* properties, std::string& object)
    {
        DBusMessage* call = dbus_message_new_method_call(kService, path, interface, method);
        DBusMessageIter arguments;
        dbus_message_iter_init_append(call, &arguments);
        appendStrings(arguments, strings);
        if (properties)
            appendProperties(arguments, *properties);
        Answer answer;
        DBusMessage* reply = send(call, answer);
        if (!reply)
            return answer;
        DBusError error;
        dbus_error_init(&error);
        const char* value = nullptr;
        // The reply's first argument must be an object path. It is copied into object before the
        // reply is freed, because value points into the reply.
        if (dbus_message_get_args(reply, &error, DBUS_TYPE_OBJECT_PATH, &value, DBUS_TYPE_INVALID)) {
            object = value;
        } else {
            answer = Answer::Failed;
            // A reply of the wrong shape also counts as Failed, with error_ naming the method.
            error_ = std::string(method) + " answered no object path";
            dbus_error_free(&error);
        }
        dbus_message_unref(reply);
        return answer;
    }

    // A call with an optional string and then an object path, answering nothing.
    Answer callWithPath(const char* path, const char* interface, const char* method, const char* first,
                        const std::string& object)
    {
        DBusMessage* call = dbus_message_new_method_call(kService, path, interface, method);
        DBusMessageIter arguments;
        dbus_message_iter_init_append(call, &arguments);
        if (first)
            dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &first);
        const char* value = object.c_str();
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_OBJECT_PATH, &value);
        Answer answer;
        // Such calls answer nothing, so a reply coming back is enough for Ok, and it is only
        // freed.
        if (DBusMessage* reply = send(call, answer))
            dbus_message_unref(reply);
        return answer;
    }

    DBusConnection* connection_;
    std::string error_;
};

// Reads the device's Profiles property through org.freedesktop.DBus.Properties.Get. Its reply is a
// variant that must hold an array of object paths.
ColourDaemon::Answer DBusColourDaemon::deviceProfiles(const std::string& device, std::vector<std::string>& profiles)
{
    DBusMessage* call =
        dbus_message_new_method_call(kService, device.c_str(), "org.freedesktop.DBus.Properties", "Get");
    const char* interface = kDevice;
    const char* property = "Profiles";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    Answer answer;
    DBusMessage* reply = send(call, answer);
    if (!reply)
        return answer;
    DBusMessageIter arguments;
    DBusMessageIter variant;
    DBusMessageIter array;
    // profiles is cleared only once a reply has come. A call with no reply leaves it as it was,
    // and a malformed reply leaves it empty.
    profiles.clear();
    bool ok =
        dbus_message_iter_init(reply, &arguments) && dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT;
    if (ok) {
        dbus_message_iter_recurse(&arguments, &variant);
        ok = dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_ARRAY
             && dbus_message_iter_get_element_type(&variant) == DBUS_TYPE_OBJECT_PATH;
    }
    if (ok) {
        dbus_message_iter_recurse(&variant, &array);
        // The loop stops at the first element that is not an object path, which for an array of
        // paths is its end.
        while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_OBJECT_PATH) {
            const char* value = nullptr;
            dbus_message_iter_get_basic(&array, &value);
            profiles.emplace_back(value);
            dbus_message_iter_next(&array);
        }
    } else {
        answer = Answer::Failed;
        error_ = "the device's Profiles property is not a list of objects";
    }
    dbus_message_unref(reply);
    return answer;
}

} // namespace

std::unique_ptr<ColourDaemon> connectColourDaemon(std::string& message)
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other system-bus users in the process, so closing it
    // in the destructor ends only this object's link.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    if (!connection) {
        message = std::string("no system bus: ") + (error.message ? error.message : "unknown error");
        dbus_error_free(&error);
        return nullptr;
    }
    // The engine's host process decides when it ends, not the bus.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    // The new object owns the connection from here on, and destroying it closes the link.
    return std::make_unique<DBusColourDaemon>(connection);
}

} // namespace vireon
