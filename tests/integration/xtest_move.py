#!/usr/bin/env python3
"""Moves the pointer as an input device would (XTest): unlike xdotool's
warp, this makes XInput2 raw motion. Usage: xtest_move.py X Y"""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("xtest_move: cannot open the display")
if not xtst.XTestFakeMotionEvent(display, -1, int(sys.argv[1]), int(sys.argv[2]), 0):
    sys.exit("xtest_move: XTestFakeMotionEvent failed")
x11.XSync(display, 0)
x11.XCloseDisplay(display)
