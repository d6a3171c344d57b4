#!/usr/bin/python3
"""Another X client that holds a key combination: grabs KEYSYM with MODIFIERS
(e.g. "control+mod1") on the root window, prints "grabbed", and keeps the
grab until it is killed."""
import ctypes
import signal
import sys
import time

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                       ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

MASKS = {"shift": 1, "lock": 2, "control": 4, "mod1": 8, "mod2": 16}

keysym, modifiers = sys.argv[1], sys.argv[2]
mask = 0
for m in modifiers.split("+"):
    mask |= MASKS[m]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open display")
code = x.XKeysymToKeycode(d, x.XStringToKeysym(keysym.encode()))
x.XGrabKey(d, code, mask, x.XDefaultRootWindow(d), 0, 1, 1)
x.XSync(d, 0)
print("grabbed", flush=True)
signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
while True:
    time.sleep(3600)
