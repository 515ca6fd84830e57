#!/usr/bin/python3
# im_target.py TITLE FILE
# A GTK window with one text view, as a user's editor, for an input method to
# type into. At every change FILE is replaced by three lines: "text:" and the
# committed text, "preedit:" and the text the input method holds uncommitted,
# "changes:" and how often the input method has changed that text (a
# conversion changes it even where the candidate reads as the kana did).
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

title, out = sys.argv[1], sys.argv[2]
window = Gtk.Window(title=title)
view = Gtk.TextView()
window.add(view)
buffer = view.get_buffer()
preedit = [""]
changes = [0]


def write(*_):
    start, end = buffer.get_bounds()
    with open(out + ".new", "w", encoding="utf-8") as f:
        f.write("text:" + buffer.get_text(start, end, True) + "\npreedit:" + preedit[0] + "\nchanges:" + str(changes[0]) + "\n")
    os.replace(out + ".new", out)


def preedit_changed(_view, text):
    preedit[0] = text
    changes[0] += 1
    write()


buffer.connect("changed", write)
view.connect("preedit-changed", preedit_changed)
window.connect("destroy", Gtk.main_quit)
window.show_all()
write()
Gtk.main()
