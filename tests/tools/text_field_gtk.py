#!/usr/bin/python3
# A GTK 3 text view that prints what it receives, for the tests of keys arriving in real
# programs. Argument: the window title.
# Lines on standard output: "ready" once the view has the keyboard focus, after each change
# "value <the view's whole text as UTF-8 bytes in hex>", and "keydown <X keysym in hex>" and
# "keyup <X keysym in hex>" for each key event.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def on_changed(buffer):
    text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
    say("value " + text.encode().hex())


window = Gtk.Window(title=sys.argv[1])
window.set_default_size(320, 80)
window.connect("destroy", Gtk.main_quit)
view = Gtk.TextView()
view.get_buffer().connect("changed", on_changed)
view.connect("focus-in-event", lambda *_: say("ready") or False)
view.connect("key-press-event", lambda _, event: say("keydown %x" % event.keyval) or False)
view.connect("key-release-event", lambda _, event: say("keyup %x" % event.keyval) or False)
window.add(view)
window.show_all()
view.grab_focus()
Gtk.main()
