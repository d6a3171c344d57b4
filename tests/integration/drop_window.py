#!/usr/bin/python3
# A small GTK window that accepts drops, for the drag-out test: prints each
# received URI list on one line ("uris: ...") and the offered targets
# ("targets: ..."), flushing at once. Usage: drop_window.py X Y WIDTH HEIGHT
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def main():
    x, y, width, height = (int(v) for v in sys.argv[1:5])
    window = Gtk.Window(title="calventa-drop-target")
    window.set_wmclass("calventa-drop-target", "CalventaDropTarget")
    window.set_decorated(False)
    window.set_default_size(width, height)
    window.move(x, y)
    label = Gtk.Label(label="drop here")
    window.add(label)

    targets = [Gtk.TargetEntry.new("text/uri-list", 0, 0), Gtk.TargetEntry.new("text/plain", 0, 1)]
    window.drag_dest_set(Gtk.DestDefaults.ALL, targets, Gdk.DragAction.COPY)

    seen = set()

    def on_motion(widget, context, *_):
        names = " ".join(str(t) for t in context.list_targets())
        if names not in seen:
            seen.add(names)
            print("targets: " + names, flush=True)
        return False

    def on_received(widget, context, x, y, data, info, time):
        if info == 0:
            print("uris: " + " ".join(data.get_uris()), flush=True)
        else:
            print("text: " + (data.get_text() or ""), flush=True)
        print("action: " + str(int(context.get_selected_action())), flush=True)

    window.connect("drag-motion", on_motion)
    window.connect("drag-data-received", on_received)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    print("ready", flush=True)
    Gtk.main()


if __name__ == "__main__":
    main()
