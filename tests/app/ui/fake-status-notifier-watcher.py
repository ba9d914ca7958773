#!/usr/bin/python3
# A stand-in StatusNotifier watcher with a tray host for the tray tests: takes item
# registrations like a desktop's, and lets the test read what a tray would show (tool tip, icon)
# and click an entry of an item's menu.
import hashlib

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
TEST = "com.marowen.test.Watcher"
PROPERTIES = "org.freedesktop.DBus.Properties"

# Qt reads the properties through an introspected interface: they must be in the XML, which
# dbus-python leaves out.
INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg direction="out" type="s"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="out" type="v"/></method>
    <method name="GetAll"><arg direction="in" type="s"/><arg direction="out" type="a{sv}"/></method>
  </interface>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" direction="in" type="s"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" direction="in" type="s"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []

    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Qt names its bus connection; the object is at the usual path.
        name = service if service.startswith(":") else sender
        if name not in self.items:
            self.items.append(name)
        self.StatusNotifierItemRegistered(name)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    # ---- For the test -------------------------------------------------------------------
    def item(self, name):
        return self.bus.get_object(self.items[-1], "/StatusNotifierItem").Get(
            ITEM, name, dbus_interface=PROPERTIES)

    @dbus.service.method(TEST, out_signature="as")
    def Items(self):
        return self.items

    @dbus.service.method(TEST, out_signature="s")
    def ToolTip(self):
        _, _, title, description = self.item("ToolTip")
        return str(title) + ("\n" + str(description) if description else "")

    @dbus.service.method(TEST, out_signature="s")
    def Icon(self):
        # The sizes and a digest of the pixels: enough to see the picture change.
        pixmaps = self.item("IconPixmap")
        return " ".join([str(self.item("IconName"))] + [
            "%dx%d:%s" % (w, h, hashlib.sha1(bytes(data)).hexdigest()[:12])
            for w, h, data in pixmaps])

    @dbus.service.method(TEST, in_signature="s", out_signature="b")
    def Click(self, label):
        menu = self.bus.get_object(self.items[-1], str(self.item("Menu")))
        _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)

        def find(node):
            node_id, properties, children = node
            if str(properties.get("label", "")).replace("_", "") == label:
                return node_id
            for child in children:
                found = find(child)
                if found is not None:
                    return found
            return None

        target = find(layout)
        if target is None:
            return False
        # After this reply: the click may end the item's program.
        GLib.idle_add(lambda: menu.Event(
            dbus.Int32(target), "clicked", dbus.String("", variant_level=1), dbus.UInt32(0),
            dbus_interface=MENU, ignore_reply=True) and False)
        return True


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
watcher = Watcher(bus)
name = dbus.service.BusName(WATCHER, bus)
GLib.MainLoop().run()
