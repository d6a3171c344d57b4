#!/usr/bin/env python3
"""Moves the pointer as an input device would (XTest), through the points
given: unlike xdotool's warp, this makes XInput2 raw motion.

    xtest_move.py [--grab-until FILE] X Y [X Y ...]

With --grab-until it first grabs the pointer, as a window manager does while
it moves a window: no other client then sees motion or crossing events, only
raw motion. The grab lasts until FILE exists (at most 20 s)."""
import ctypes
import os
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                             ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]

args = sys.argv[1:]
release = None
if args[:1] == ["--grab-until"]:
    release, args = args[1], args[2:]
points = [(int(args[i]), int(args[i + 1])) for i in range(0, len(args) - 1, 2)]
if not points:
    sys.exit(__doc__)

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("xtest_move: cannot open the display")
if release:
    POINTER_MOTION_MASK, GRAB_MODE_ASYNC, GRAB_SUCCESS = 1 << 6, 1, 0
    status = x11.XGrabPointer(display, x11.XDefaultRootWindow(display), 0, POINTER_MOTION_MASK,
                              GRAB_MODE_ASYNC, GRAB_MODE_ASYNC, 0, 0, 0)
    if status != GRAB_SUCCESS:
        sys.exit("xtest_move: XGrabPointer failed: %d" % status)
    x11.XSync(display, 0)
for x, y in points:
    if not xtst.XTestFakeMotionEvent(display, -1, x, y, 0):
        sys.exit("xtest_move: XTestFakeMotionEvent failed")
    x11.XSync(display, 0)
    time.sleep(0.02)
if release:
    for _ in range(200):
        if os.path.exists(release):
            break
        time.sleep(0.1)
    x11.XUngrabPointer(display, 0)
    x11.XSync(display, 0)
x11.XCloseDisplay(display)
