#!/usr/bin/env python3
"""Closes the X display's windows as a window manager's close button does.

Waits until some top-level window takes WM_DELETE_WINDOW (at most SECONDS, default 60), then
sends that message to every such window, so the program runs its own close (Sparkburn's window
saves its settings then). Exit status 0 when a window was asked, 1 when none appeared. Python 3
standard library and the system's libX11 only; DISPLAY says which display.

Usage: tests/closewindow.py [SECONDS]
"""

import ctypes
import ctypes.util
import sys
import time

CLIENT_MESSAGE = 33  # X11's ClientMessage event type


class ClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):  # XEvent is 24 longs
    _fields_ = [("xclient", ClientMessageEvent), ("pad", ctypes.c_long * 24)]


def xlib():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    ulong_p = ctypes.POINTER(ctypes.c_ulong)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ulong_p, ulong_p,
                             ctypes.POINTER(ulong_p), ctypes.POINTER(ctypes.c_uint)]
    x.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ulong_p),
                                  ctypes.POINTER(ctypes.c_int)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    return x


def closable_windows(x, display, delete):
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x.XQueryTree(display, x.XDefaultRootWindow(display), ctypes.byref(root),
                 ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
    found = []
    for i in range(count.value):
        atoms, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_int()
        if x.XGetWMProtocols(display, children[i], ctypes.byref(atoms), ctypes.byref(n)):
            if delete in [atoms[k] for k in range(n.value)]:
                found.append(children[i])
            x.XFree(atoms)
    if children:
        x.XFree(children)
    return found


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
    x = xlib()
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("closewindow.py: cannot open the X display")
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    deadline = time.monotonic() + seconds
    while not (windows := closable_windows(x, display, delete)):
        if time.monotonic() > deadline:
            sys.exit("closewindow.py: no window appeared")
        time.sleep(0.1)
    for window in windows:
        event = Event()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = protocols
        event.xclient.format = 32
        event.xclient.data[0] = delete  # data[1], the time, 0: CurrentTime
        x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XSync(display, 0)


if __name__ == "__main__":
    main()
