#!/usr/bin/python3
"""Presses Ctrl+V in WINDOW and prints the seconds until the pasted grid is in place, told by
the window's own copy of it taking the clipboard ('never' after LIMIT seconds).
  timed-paste.py WINDOW [LIMIT]
Ctrl+A Ctrl+C go right after Ctrl+V: a paste that ends within half a second holds them back
and copies once it has landed. A longer one shows its progress box ("Вставка") at half a
second, and the keys held back are carried out then, before the paste has landed; so once a
box was seen, this waits for it to close, takes the clipboard itself and presses Ctrl+A Ctrl+C
every 50 ms until the window's copy takes the clipboard back: the window takes the keys only
after the paste has landed in the grid."""
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

d = display.Display()
root = d.screen().root
window = d.create_resource_object('window', int(sys.argv[1]))
limit = float(sys.argv[2]) if len(sys.argv) > 2 else 120
clipboard = d.intern_atom('CLIPBOARD')
net_wm_name = d.intern_atom('_NET_WM_NAME')
utf8 = d.intern_atom('UTF8_STRING')
control = d.keysym_to_keycode(XK.XK_Control_L)
ours = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)


def owner():
    found = d.get_selection_owner(clipboard)
    return getattr(found, 'id', found)


def press(*letters):
    for letter in letters:
        key = d.keysym_to_keycode(XK.string_to_keysym(letter))
        xtest.fake_input(d, X.KeyPress, control)
        xtest.fake_input(d, X.KeyPress, key)
        xtest.fake_input(d, X.KeyRelease, key)
        xtest.fake_input(d, X.KeyRelease, control)
    d.sync()


def progress_shown():
    """Whether a window titled "Вставка" is on the screen (no window manager: top-level
    windows are the root's children)."""
    for child in root.query_tree().children:
        try:
            if child.get_attributes().map_state != X.IsViewable:
                continue
            name = child.get_full_property(net_wm_name, utf8)
        except Exception:  # gone meanwhile
            continue
        if name is not None and 'Вставка'.encode() in bytes(name.value):
            return True
    return False


def elapsed():
    return time.monotonic() - start


def give_up():
    print('never')
    sys.exit(1)


before = owner()
window.set_input_focus(X.RevertToParent, X.CurrentTime)
d.sync()
start = time.monotonic()
press('v', 'a', 'c')
copied = None
seen = False
# Until the copy came with no box, and well past the half second at which a box would show.
while not seen and (copied is None or elapsed() < 1.0):
    if elapsed() > limit:
        give_up()
    if copied is None and owner() != before:
        copied = elapsed()
    seen = progress_shown()
    time.sleep(0.01)
if not seen:
    print(f'{copied:.2f}')
    sys.exit(0)
while progress_shown():
    if elapsed() > limit:
        give_up()
    time.sleep(0.02)
ours.set_selection_owner(clipboard, X.CurrentTime)
d.sync()
while owner() == ours.id:
    if elapsed() > limit:
        give_up()
    # A modal box that closed leaves the keyboard nowhere: give it back each time.
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    press('a', 'c')
    time.sleep(0.05)
print(f'{elapsed():.2f}')
