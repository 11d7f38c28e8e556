#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The C interface as a foreign caller uses it: loads libqxappclient with
ctypes, names an application, fills a session message and releases it.

usage: c_interface_ctypes.py LIBRARY   (the path of libqxappclient.so.1)
"""
import ctypes
import sys

QX_OK = 1


class NWApplication(ctypes.Structure):
    """The session message, laid out as netmsg/nwapplication.h lays it out."""
    _fields_ = [
        ("scopeName", ctypes.c_char_p),
        ("clientName", ctypes.c_char_p),
        ("appType", ctypes.c_int),
        ("subclientName", ctypes.c_char_p),
        ("instanceName", ctypes.c_char_p),
        ("backupSetName", ctypes.c_char_p),
        ("numberString", ctypes.c_char_p),
        ("hasNames", ctypes.c_int),
        ("hasNumber", ctypes.c_int),
    ]


def bind(lib, name, restype, *argtypes):
    function = getattr(lib, name)
    function.restype = restype
    function.argtypes = argtypes
    return function


def main(path):
    offsets = {name: getattr(NWApplication, name).offset for name, _ in NWApplication._fields_}
    assert ctypes.sizeof(NWApplication) == 64, ctypes.sizeof(NWApplication)
    assert offsets == {"scopeName": 0, "clientName": 8, "appType": 16, "subclientName": 24,
                       "instanceName": 32, "backupSetName": 40, "numberString": 48,
                       "hasNames": 56, "hasNumber": 60}, offsets

    lib = ctypes.CDLL(path)
    app_p = ctypes.c_void_p
    text = ctypes.c_char_p
    msg_p = ctypes.POINTER(NWApplication)
    create = bind(lib, "qx_app_create", app_p)
    destroy = bind(lib, "qx_app_destroy", None, app_p)
    init_names = bind(lib, "qx_app_init_names_with_instance", ctypes.c_int, app_p, text, text,
                      ctypes.c_int32, text, text, text)
    init_number = bind(lib, "qx_app_init_number", ctypes.c_int, app_p, text)
    vorlen_id = bind(lib, "qx_app_get_vorlen_id", ctypes.c_int, app_p)
    construct = bind(lib, "qx_app_construct_session_msg", ctypes.c_int, app_p, msg_p)
    release = bind(lib, "qx_app_release_session_msg", ctypes.c_int, msg_p)

    app = create()
    assert app, "qx_app_create"
    try:
        assert init_names(app, b"scope", b"client01", -7, b"instance", b"sub", b"set") == QX_OK
        assert init_number(app, b"12:345") == QX_OK
        assert vorlen_id(app) == 12
        # A null scope name is refused, and the record keeps its names.
        assert init_names(app, None, b"client02", 1, b"i", b"s", b"b") == 0

        msg = NWApplication()
        assert construct(app, ctypes.byref(msg)) == QX_OK
        sent = {name: getattr(msg, name) for name, _ in NWApplication._fields_}
        assert sent == {"scopeName": b"scope", "clientName": b"client01", "appType": -7,
                        "subclientName": b"sub", "instanceName": b"instance",
                        "backupSetName": b"set", "numberString": b"12:345", "hasNames": 1,
                        "hasNumber": 1}, sent
        assert release(ctypes.byref(msg)) == QX_OK
        left = {name: getattr(msg, name) for name, _ in NWApplication._fields_}
        assert left == {name: None for name in left} | {"appType": 0, "hasNames": 0,
                                                        "hasNumber": 0}, left
    finally:
        destroy(app)
    print("ctypes: record named, message filled and released")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
