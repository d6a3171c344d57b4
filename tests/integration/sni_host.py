#!/usr/bin/python3
"""A small StatusNotifier host for tests, on the session bus of the environment.

  sni_host.py watch LOG          be the StatusNotifierWatcher; each item that
                                 registers adds "registered BUS PATH" to LOG
  sni_host.py show BUS PATH      print the item's title, icon and menu labels
  sni_host.py click BUS PATH L   send "clicked" to the menu item labelled L
"""
import sys

from gi.repository import Gio, GLib

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def watch(log_path):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    items = []

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            bus_name, obj = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(bus_name + obj)
            with open(log_path, "a") as f:
                f.write("registered %s %s\n" % (bus_name, obj))
            conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                             "StatusNotifierItemRegistered", GLib.Variant("(s)", (bus_name + obj,)))
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    bus.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)

    def acquired(*_):
        with open(log_path, "a") as f:
            f.write("ready\n")

    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                                   acquired, lambda *_: sys.exit("name lost"))
    GLib.MainLoop().run()


def call(bus, name, path, iface, method, args, reply):
    return bus.call_sync(name, path, iface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def prop(bus, name, path, key):
    return call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", key)), "(v)")[0]


def menu_entries(bus, name, path):
    menu = prop(bus, name, path, "Menu")
    _, layout = call(bus, name, menu, "com.canonical.dbusmenu", "GetLayout",
                     GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    entries = []
    for child in layout[2]:
        ident, props, _ = child
        label = "-" if props.get("type") == "separator" else props.get("label", "")
        entries.append((ident, label))
    return menu, entries


def main():
    cmd = sys.argv[1]
    if cmd == "watch":
        watch(sys.argv[2])
        return
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    name, path = sys.argv[2], sys.argv[3]
    if cmd == "show":
        print("title " + prop(bus, name, path, "Title"))
        print("icon " + prop(bus, name, path, "IconName"))
        print("icon-path " + prop(bus, name, path, "IconThemePath"))
        _, entries = menu_entries(bus, name, path)
        print("menu " + "|".join(label for _, label in entries))
    elif cmd == "click":
        menu, entries = menu_entries(bus, name, path)
        ids = [i for i, label in entries if label == sys.argv[4]]
        if not ids:
            sys.exit("no menu item %r" % sys.argv[4])
        call(bus, name, menu, "com.canonical.dbusmenu", "Event",
             GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0), 0)), None)


main()
