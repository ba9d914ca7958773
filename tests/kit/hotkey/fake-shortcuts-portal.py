#!/usr/bin/python3
# A stand-in desktop portal for the global-shortcuts tests: answers CreateSession and
# BindShortcuts through Request objects like the real one, and emits Activated on demand.
# Mode (first argument): "bind" answers at once, "silent" never answers, "refuse" turns the
# binding down.
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MODE = sys.argv[1] if len(sys.argv) > 1 else "bind"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"
REQUEST_IFACE = "org.freedesktop.portal.Request"


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST_IFACE, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.session = None
        self.requests = []

    def request_path(self, sender, token):
        return "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)

    def answer(self, path, response, results):
        request = Request(self.bus, path)
        self.requests.append(request)
        # After the method's reply, as the real portal does.
        GLib.timeout_add(20, lambda: request.Response(dbus.UInt32(response), results) and False)

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        path = self.request_path(sender, options["handle_token"])
        if MODE == "silent":
            return path
        self.session = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"),
                                             options["session_handle_token"])
        self.answer(path, 0, {"session_handle": dbus.String(self.session)})
        return path

    @dbus.service.method(IFACE, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        path = self.request_path(sender, options["handle_token"])
        self.bound = [(str(i), dict(p)) for i, p in shortcuts]
        if MODE == "refuse":
            self.answer(path, 1, {})
        else:
            bound = dbus.Array([dbus.Struct((i, dbus.Dictionary(
                {"description": p["description"], "trigger_description": p["preferred_trigger"]},
                signature="sv"))) for i, p in self.bound], signature="(sa{sv})")
            self.answer(path, 0, {"shortcuts": bound})
        return path

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Activated(self, session, shortcut, timestamp, options):
        pass

    # For the test: the triggers asked for, and a press of one shortcut.
    @dbus.service.method("com.marowen.test.Portal", in_signature="", out_signature="as")
    def Triggers(self):
        return [p.get("preferred_trigger", "") for _, p in getattr(self, "bound", [])]

    @dbus.service.method("com.marowen.test.Portal", in_signature="s", out_signature="")
    def Press(self, shortcut):
        self.Activated(dbus.ObjectPath(self.session), shortcut, dbus.UInt64(0),
                       dbus.Dictionary({}, signature="sv"))


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = Portal(bus)
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
GLib.MainLoop().run()
