#!/usr/bin/python3
"""Answers GNOME's remote-desktop consent dialog as a user would: ticks
"Allow remote interaction" and presses Share, through the accessibility bus.

    answer_remote_desktop_consent.py COUNT TIMEOUT_SECONDS

answers COUNT dialogs, one after another, and exits 0; exits 1 when they
have not all come and gone within the timeout.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

DIALOG_APPLICATION = "xdg-desktop-portal-gnome"
# The dialog's accessible tree is a dozen levels deep; deeper is not the dialog.
MAX_DEPTH = 30
POLL_SECONDS = 0.2
SETTLE_SECONDS = 0.5
# Long enough for a dialog that has been answered to go.
AFTER_ANSWER_SECONDS = 1.0


def descendants(node, depth=0):
    yield node
    if depth >= MAX_DEPTH:
        return
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from descendants(child, depth + 1)


def find_dialog_controls():
    """The consent check box and the Share button, or None while no dialog shows."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != DIALOG_APPLICATION:
            continue
        nodes = list(descendants(application))
        boxes = [n for n in nodes
                 if n.get_role() == Atspi.Role.CHECK_BOX and n.get_name() == "Allow remote interaction"]
        shares = [n for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON and "Share" in n.get_name()]
        if boxes and shares:
            return boxes[0], shares[0]
    return None


def press(node):
    Atspi.Action.do_action(node, 0)


def read_dialog_controls():
    try:
        return find_dialog_controls()
    except gi.repository.GLib.Error:
        return None  # the dialog went, or came, while it was being read


def main():
    count, timeout = int(sys.argv[1]), float(sys.argv[2])
    deadline = time.monotonic() + timeout
    answered = 0
    while answered < count:
        if time.monotonic() > deadline:
            print(f"answered {answered} of {count} consent dialogs", file=sys.stderr)
            return 1
        controls = read_dialog_controls()
        if controls is None:
            time.sleep(POLL_SECONDS)
            continue
        # A dialog just mapped may not take a press yet; it counts as answered
        # only once it has gone, and is pressed again while it stays.
        time.sleep(SETTLE_SECONDS)
        box, share = controls
        if not box.get_state_set().contains(Atspi.StateType.CHECKED):
            press(box)
            time.sleep(POLL_SECONDS)
        press(share)
        time.sleep(AFTER_ANSWER_SECONDS)
        if read_dialog_controls() is None:
            answered += 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
