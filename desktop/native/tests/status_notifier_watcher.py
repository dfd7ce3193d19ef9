#!/usr/bin/python3
"""A stand-in StatusNotifierWatcher for tests: owns org.kde.StatusNotifierWatcher on the session
bus, records the items that register and answers the properties item libraries read. Prints
"ready" once it owns the name ("busy" and exits when another watcher does); ends when its
standard input closes.

By default it reports a registered host (a tray) throughout. With --track-hosts it reports
the hosts that register, and drops each one when its connection leaves the bus."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"


class Watcher(dbus.service.Object):
    def __init__(self, bus, track_hosts):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []
        self.track_hosts = track_hosts
        self.hosts = set()

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # A path names an object on the caller's own connection.
        item = sender + service if service.startswith("/") else service
        self.items.append(item)
        self.StatusNotifierItemRegistered(item)

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierHost(self, service, sender=None):
        if sender in self.hosts:
            return
        self.hosts.add(sender)
        self.bus.watch_name_owner(sender, lambda owner: owner or self.host_left(sender))
        self.StatusNotifierHostRegistered()

    def host_left(self, sender):
        if sender in self.hosts:
            self.hosts.discard(sender)
            self.StatusNotifierHostUnregistered()

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": bool(self.hosts) or not self.track_hosts,
            "ProtocolVersion": dbus.Int32(0),
        }


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus, "--track-hosts" in sys.argv[1:])
    owned = bus.request_name(WATCHER, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if owned != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        print("busy", flush=True)
        return 1
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, lambda *_: loop.quit())
    print("ready", flush=True)
    loop.run()
    del watcher
    return 0


if __name__ == "__main__":
    sys.exit(main())
