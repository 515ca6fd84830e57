#!/usr/bin/python3
"""Waits until GNOME Shell gives the keyboard focus to a window with the title.

    wait_for_focused_window.py TITLE TIMEOUT_SECONDS

exits 0 once the focused window has the title, 1 when the timeout passes first.

The shell tells which window has the focus (org.gnome.Shell.Introspect) only to
its portal backends. On the tests' private session bus the helper takes the
name of the GTK backend, which that session does not run, and asks as it.
"""
import sys
import time

from gi.repository import Gio, GLib

ALLOWED_NAME = "org.freedesktop.impl.portal.desktop.gtk"
POLL_SECONDS = 0.05


def focused_title(bus):
    reply = bus.call_sync("org.gnome.Shell.Introspect", "/org/gnome/Shell/Introspect",
                          "org.gnome.Shell.Introspect", "GetWindows", None,
                          GLib.VariantType.new("(a{ta{sv}})"), Gio.DBusCallFlags.NONE, -1, None)
    for window in reply.unpack()[0].values():
        if window.get("has-focus"):
            return window.get("title")
    return None


def main():
    title, timeout = sys.argv[1], float(sys.argv[2])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", (ALLOWED_NAME, 4)), None, Gio.DBusCallFlags.NONE, -1, None)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if focused_title(bus) == title:
                return 0
        except GLib.Error:
            pass  # the shell has not seen the name taken yet
        time.sleep(POLL_SECONDS)
    return 1


if __name__ == "__main__":
    sys.exit(main())
