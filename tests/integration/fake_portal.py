#!/usr/bin/python3
"""A desktop portal with only GlobalShortcuts, for tests, on the session bus.

  fake_portal.py LOG [--refuse]   serve; each call adds a line to LOG:
                                  "session PATH", "bind PATH ID TRIGGER",
                                  "close PATH"; --refuse answers every bind
                                  with "cancelled"
Test control, on the same bus name and path:
  org.calventa.TestPortal.Activate(s session, s shortcut_id)
"""
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
    <signal name="Activated">
      <arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/>
    </signal>
  </interface>
  <interface name="org.calventa.TestPortal">
    <method name="Activate"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""
SESSION_XML = """
<node><interface name="org.freedesktop.portal.Session"><method name="Close"/></interface></node>
"""

log_path = sys.argv[1]
refuse = "--refuse" in sys.argv[2:]
bus = None
sessions = {}


def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


def sender_element(sender):
    return sender.lstrip(":").replace(".", "_")


def respond(sender, token, code, results):
    path = "%s/request/%s/%s" % (PATH, sender_element(sender), token)

    def emit():
        bus.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                        GLib.Variant("(ua{sv})", (code, results)))
        return False

    GLib.idle_add(emit)
    return path


def on_session_call(conn, sender, path, iface, method, params, invocation):
    log("close %s" % path)
    conn.unregister_object(sessions.pop(path))
    invocation.return_value(None)


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "CreateSession":
        opts = params.unpack()[0]
        token = opts["handle_token"]
        session = "%s/session/%s/%s" % (PATH, sender_element(sender), opts["session_handle_token"])
        node = Gio.DBusNodeInfo.new_for_xml(SESSION_XML)
        sessions[session] = conn.register_object(session, node.interfaces[0], on_session_call, None, None)
        log("session %s" % session)
        path = respond(sender, token, 0, {"session_handle": GLib.Variant("s", session)})
        invocation.return_value(GLib.Variant("(o)", (path,)))
    elif method == "BindShortcuts":
        session, shortcuts, _parent, opts = params.unpack()
        for sid, info in shortcuts:
            log("bind %s %s %s" % (session, sid, info.get("preferred_trigger", "")))
        bound = [] if refuse else [(sid, {"trigger_description": GLib.Variant("s", info.get("preferred_trigger", ""))})
                                   for sid, info in shortcuts]
        path = respond(sender, opts["handle_token"], 1 if refuse else 0,
                       {} if refuse else {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
        invocation.return_value(GLib.Variant("(o)", (path,)))
    elif method == "Activate":
        session, sid = params.unpack()
        conn.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                         GLib.Variant("(osta{sv})", (session, sid, 0, {})))
        invocation.return_value(None)


def on_get(conn, sender, path, iface, prop):
    return GLib.Variant("u", 1)


def main():
    global bus
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for iface in node.interfaces:
        bus.register_object(PATH, iface, on_call, on_get, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: log("ready"), lambda *a: sys.exit(1))
    GLib.MainLoop().run()


main()
