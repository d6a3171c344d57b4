#!/usr/bin/env python3
"""A stand-in for GNOME Shell's extension interface on the session bus, for
tests: one installed extension whose switching rewrites org.gnome.shell's
extension lists the way the shell does (enabled-extensions reordered,
disabled-extensions written)."""
import sys

from gi.repository import Gio, GLib

UUID = sys.argv[1] if len(sys.argv) > 1 else "ding@rastersoft.com"
XML = """
<node>
  <interface name="org.gnome.Shell.Extensions">
    <method name="GetExtensionInfo"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
    <method name="EnableExtension"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <method name="DisableExtension"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
</node>"""
ENABLED, DISABLED = 1.0, 2.0
settings = Gio.Settings.new("org.gnome.shell")


def active():
    return UUID in settings.get_strv("enabled-extensions")


def switch(on):
    enabled = [u for u in settings.get_strv("enabled-extensions") if u != UUID]
    disabled = [u for u in settings.get_strv("disabled-extensions") if u != UUID]
    if on:
        enabled.append(UUID)
    else:
        disabled.append(UUID)
    settings.set_strv("enabled-extensions", sorted(enabled))
    settings.set_strv("disabled-extensions", disabled)
    Gio.Settings.sync()


def on_call(conn, sender, path, iface, method, params, invocation):
    uuid = params.unpack()[0]
    if method == "GetExtensionInfo":
        info = {"uuid": GLib.Variant("s", UUID), "state": GLib.Variant("d", ENABLED if active() else DISABLED)}
        invocation.return_value(GLib.Variant("(a{sv})", (info if uuid == UUID else {},)))
    elif uuid != UUID:
        invocation.return_value(GLib.Variant("(b)", (False,)))
    else:
        switch(method == "EnableExtension")
        invocation.return_value(GLib.Variant("(b)", (True,)))


def on_bus(conn, name):
    conn.register_object("/org/gnome/Shell/Extensions", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0],
                         on_call, None, None)


def on_name(conn, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.gnome.Shell.Extensions", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, lambda *a: sys.exit(1))
GLib.MainLoop().run()
