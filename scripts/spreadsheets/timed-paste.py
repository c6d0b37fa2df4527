#!/usr/bin/python3
"""Presses Ctrl+V Ctrl+A Ctrl+C in WINDOW at once and prints the seconds until the window's
copy of the pasted grid takes the clipboard ('never' after LIMIT seconds). The window holds keys
pressed while a paste comes and acts on them once it has landed, so the copy is of the grid as
pasted.
  timed-paste.py WINDOW [LIMIT]"""
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

d = display.Display()
root = d.screen().root
window = d.create_resource_object('window', int(sys.argv[1]))
limit = float(sys.argv[2]) if len(sys.argv) > 2 else 120
clipboard = d.intern_atom('CLIPBOARD')
control = d.keysym_to_keycode(XK.XK_Control_L)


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
while owner() == before:
    if elapsed() > limit:
        give_up()
    time.sleep(0.01)
print(f'{elapsed():.2f}')
