#!/usr/bin/python3
"""A small stand-in for the desktop's colour daemon (org.freedesktop.ColorManager)
on the system bus ($DBUS_SYSTEM_BUS_ADDRESS), for tests.

    mock_colord.py STATE_FILE [--refuse METHOD]...

It keeps devices and profiles in memory, writes them to STATE_FILE as JSON after
every change (and once at the start), answers each METHOD named with --refuse
with org.freedesktop.ColorManager.Failed, and prints "ready" once it owns its name.
"""
import argparse
import json
import os
import re
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.ColorManager"
ROOT = "/org/freedesktop/ColorManager"
DEVICE = SERVICE + ".Device"
PROFILE = SERVICE + ".Profile"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Failure(dbus.DBusException):
    def __init__(self, kind, text):
        super().__init__(text, name=SERVICE + "." + kind)


def object_path(kind, ident):
    return dbus.ObjectPath("%s/%s/%s" % (ROOT, kind, re.sub("[^A-Za-z0-9_]", "_", ident)))


class Daemon:
    def __init__(self, state_file, refused):
        self.state_file = state_file
        self.refused = set(refused)
        self.devices = {}
        self.profiles = {}

    def check(self, method):
        if method in self.refused:
            raise Failure("Failed", "%s refused (as the test asked)" % method)

    def save(self):
        state = {
            "devices": [
                {"path": d.path, "id": d.ident, "properties": d.properties,
                 "profiles": [self.profiles[p].filename for p in d.profiles]}
                for d in self.devices.values()],
            "profiles": [{"path": p.path, "id": p.ident, "filename": p.filename} for p in self.profiles.values()],
        }
        with open(self.state_file + ".new", "w") as out:
            json.dump(state, out, indent=1)
        os.replace(self.state_file + ".new", self.state_file)


class Device(dbus.service.Object):
    def __init__(self, bus, daemon, ident, properties):
        self.path = object_path("devices", ident)
        super().__init__(bus, self.path)
        self.daemon, self.ident, self.properties, self.profiles = daemon, ident, dict(properties), []

    @dbus.service.method(DEVICE, in_signature="so")
    def AddProfile(self, relation, profile):
        self.daemon.check("AddProfile")
        if profile not in self.daemon.profiles:
            raise Failure("NotFound", "no profile %s" % profile)
        if profile in self.profiles:
            raise Failure("AlreadyExists", "the device has %s" % profile)
        self.profiles.append(profile)
        self.daemon.save()

    @dbus.service.method(DEVICE, in_signature="o")
    def RemoveProfile(self, profile):
        self.daemon.check("RemoveProfile")
        if profile not in self.profiles:
            raise Failure("NotFound", "the device has no %s" % profile)
        self.profiles.remove(profile)
        self.daemon.save()

    @dbus.service.method(DEVICE, in_signature="o")
    def MakeProfileDefault(self, profile):
        self.daemon.check("MakeProfileDefault")
        if profile not in self.profiles:
            raise Failure("NotFound", "the device has no %s" % profile)
        self.profiles.remove(profile)
        self.profiles.insert(0, profile)
        self.daemon.save()

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name == "Profiles":
            return dbus.Array(self.profiles, signature="o")
        if name == "DeviceId":
            return self.ident
        if name == "Metadata":
            return dbus.Dictionary(self.properties, signature="ss")
        raise Failure("NotFound", "no property %s" % name)


class Profile(dbus.service.Object):
    def __init__(self, bus, ident, filename):
        self.path = object_path("profiles", ident)
        super().__init__(bus, self.path)
        self.ident, self.filename = ident, filename


class Manager(dbus.service.Object):
    def __init__(self, bus, daemon):
        super().__init__(bus, ROOT)
        self.bus, self.daemon = bus, daemon

    def device(self, match, what):
        for device in self.daemon.devices.values():
            if match(device):
                return device.path
        raise Failure("NotFound", "no device with %s" % what)

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o")
    def FindDeviceById(self, ident):
        self.daemon.check("FindDeviceById")
        return self.device(lambda d: d.ident == ident, "id " + ident)

    @dbus.service.method(SERVICE, in_signature="ss", out_signature="o")
    def FindDeviceByProperty(self, key, value):
        self.daemon.check("FindDeviceByProperty")
        return self.device(lambda d: d.properties.get(key) == value, "%s=%s" % (key, value))

    @dbus.service.method(SERVICE, in_signature="ssa{ss}", out_signature="o")
    def CreateDevice(self, ident, scope, properties):
        self.daemon.check("CreateDevice")
        if any(d.ident == ident for d in self.daemon.devices.values()):
            raise Failure("AlreadyExists", "device %s exists" % ident)
        device = Device(self.bus, self.daemon, str(ident), {str(k): str(v) for k, v in properties.items()})
        self.daemon.devices[device.path] = device
        self.daemon.save()
        return device.path

    @dbus.service.method(SERVICE, in_signature="o")
    def DeleteDevice(self, path):
        self.daemon.check("DeleteDevice")
        device = self.daemon.devices.pop(path, None)
        if not device:
            raise Failure("NotFound", "no device %s" % path)
        device.remove_from_connection()
        self.daemon.save()

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o")
    def FindProfileByFilename(self, filename):
        self.daemon.check("FindProfileByFilename")
        for profile in self.daemon.profiles.values():
            if profile.filename == filename:
                return profile.path
        raise Failure("NotFound", "no profile %s" % filename)

    @dbus.service.method(SERVICE, in_signature="ssa{ss}", out_signature="o")
    def CreateProfile(self, ident, scope, properties):
        self.daemon.check("CreateProfile")
        filename = str(properties.get("Filename", ""))
        if not os.path.isfile(filename):
            raise Failure("FileInvalid", "cannot read %s" % filename)
        profile = Profile(self.bus, str(ident), filename)
        if profile.path in self.daemon.profiles:
            raise Failure("AlreadyExists", "profile %s exists" % ident)
        self.daemon.profiles[profile.path] = profile
        self.daemon.save()
        return profile.path

    @dbus.service.method(SERVICE, in_signature="o")
    def DeleteProfile(self, path):
        self.daemon.check("DeleteProfile")
        profile = self.daemon.profiles.pop(path, None)
        if not profile:
            raise Failure("NotFound", "no profile %s" % path)
        for device in self.daemon.devices.values():
            if path in device.profiles:
                device.profiles.remove(path)
        profile.remove_from_connection()
        self.daemon.save()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state_file")
    parser.add_argument("--refuse", action="append", default=[])
    arguments = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    daemon = Daemon(arguments.state_file, arguments.refuse)
    manager = Manager(bus, daemon)
    daemon.save()

    def ready(name=SERVICE):
        if name == SERVICE:
            sys.stdout.write("ready\n")
            sys.stdout.flush()

    # A daemon the test has just ended may hold the name a moment longer: wait in line for it.
    bus.add_signal_receiver(ready, signal_name="NameAcquired", dbus_interface="org.freedesktop.DBus")
    bus.request_name(SERVICE, 0)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del manager


if __name__ == "__main__":
    sys.exit(main())
