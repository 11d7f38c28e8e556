#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The C interface as a foreign caller uses it: loads libqxappclient with
ctypes, asks its version, names an application, sees a refusal through a C
handler of the stand-in's event bridge (libQxLib, loaded with it) and learns
the reason of each refusal without one, fills a session message, makes a
record from it, finds both records in an index of known applications, and
releases them.

usage: c_interface_ctypes.py LIBRARY   (the path of libqxappclient.so.1)
"""
import ctypes
import sys

QX_OK = 0
QX_REFUSED = 1
QX_INDEX_FULL = 5
EV_OK = 0
QX_EVENT_SCOPE_NAME_NULL = 0x1300008E
QX_REFUSAL_SCOPE_NAME_TOO_LONG = 1
QX_REFUSAL_NUMBER_STRING_TOO_LONG_TO_SET = 4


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


# int handler(void const* source, int code, int const* arguments, int count, void* context)
EventHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                                ctypes.POINTER(ctypes.c_int), ctypes.c_int, ctypes.c_void_p)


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

    # dlsym on this handle also searches its dependencies: libQxLib's ev_
    # functions come through it too.
    lib = ctypes.CDLL(path)
    app_p = ctypes.c_void_p
    text = ctypes.c_char_p
    msg_p = ctypes.POINTER(NWApplication)
    status_text = bind(lib, "qx_status_text", text, ctypes.c_int)
    event_text = bind(lib, "qx_event_text", text, ctypes.c_int)
    ev_status_text = bind(lib, "ev_status_text", text, ctypes.c_int)
    version = bind(lib, "qx_version", text)
    refusal_text = bind(lib, "qx_refusal_text", text, ctypes.c_int)
    last_refusal = bind(lib, "qx_app_last_refusal", ctypes.c_int, app_p)
    create = bind(lib, "qx_app_create", ctypes.c_int, ctypes.POINTER(app_p))
    destroy = bind(lib, "qx_app_destroy", None, app_p)
    init_names = bind(lib, "qx_app_init_names_with_instance", ctypes.c_int, app_p, text, text,
                      ctypes.c_int32, text, text, text)
    init_number = bind(lib, "qx_app_init_number", ctypes.c_int, app_p, text)
    set_number_string = bind(lib, "qx_app_set_number_string", ctypes.c_int, app_p, text)
    get_number_string = bind(lib, "qx_app_get_app_number_string", text, app_p)
    vorlen_id = bind(lib, "qx_app_get_vorlen_id", ctypes.c_int, app_p)
    construct = bind(lib, "qx_app_construct_session_msg", ctypes.c_int, app_p, msg_p)
    release = bind(lib, "qx_app_release_session_msg", ctypes.c_int, msg_p)
    init_from_msg = bind(lib, "qx_app_init_from_session_msg", ctypes.c_int, app_p, msg_p)
    index_p = ctypes.c_void_p
    index_create = bind(lib, "qx_index_create", ctypes.c_int, ctypes.POINTER(index_p))
    index_destroy = bind(lib, "qx_index_destroy", None, index_p)
    index_add = bind(lib, "qx_index_add", ctypes.c_int, index_p, ctypes.c_uint64, app_p,
                     ctypes.POINTER(ctypes.c_int))
    index_contains = bind(lib, "qx_index_contains", ctypes.c_int, index_p, ctypes.c_uint64,
                          ctypes.POINTER(ctypes.c_int))
    index_clear = bind(lib, "qx_index_clear", ctypes.c_int, index_p)
    index_reserve = bind(lib, "qx_index_reserve", ctypes.c_int, index_p, ctypes.c_size_t)
    index_keys = bind(lib, "qx_index_keys", ctypes.c_int, index_p, ctypes.POINTER(ctypes.c_uint64),
                      ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t))
    index_bytes = bind(lib, "qx_index_bytes", ctypes.c_size_t, index_p)
    index_remove = bind(lib, "qx_index_remove", ctypes.c_int, index_p, ctypes.c_uint64,
                        ctypes.POINTER(ctypes.c_int))
    index_find = bind(lib, "qx_index_find", ctypes.c_int, index_p, app_p,
                      ctypes.POINTER(ctypes.c_uint64), ctypes.c_size_t,
                      ctypes.POINTER(ctypes.c_size_t))
    index_size = bind(lib, "qx_index_size", ctypes.c_size_t, index_p)
    install = bind(lib, "ev_handler_install", ctypes.c_int, EventHandler, ctypes.c_void_p,
                   ctypes.POINTER(ctypes.c_void_p))
    remove = bind(lib, "ev_handler_remove", ctypes.c_int, ctypes.c_void_p)

    # What an errcheck would raise: the status, and the reason of a refusal.
    def expect(what, status, expected=QX_OK):
        reason = refusal_text(last_refusal(app)).decode() if status == QX_REFUSED else ""
        assert status == expected, f"{what}: {status_text(status).decode()} {reason}"

    def expect_ev(what, status):
        assert status == EV_OK, f"{what}: {ev_status_text(status).decode()}"

    seen = []

    def on_event(source, code, arguments, count, context):
        seen.append((source, code, [arguments[i] for i in range(count)]))
        return 0

    handler = EventHandler(on_event)  # kept alive until it is removed
    installation = ctypes.c_void_p()
    expect_ev("ev_handler_install", install(handler, None, ctypes.byref(installation)))

    assert version().count(b".") == 2, version()
    app = app_p()
    expect("qx_app_create", create(ctypes.byref(app)))
    try:
        expect("qx_app_init_names_with_instance",
               init_names(app, b"scope", b"client01", -7, b"instance", b"sub", b"set"))
        expect("qx_app_init_number", init_number(app, b"12:345"))
        assert vorlen_id(app) == 12
        # A null scope name is refused, the record keeps its names, and the
        # handler sees the event with the record's handle as its source.
        expect("qx_app_init_names_with_instance, no scope",
               init_names(app, None, b"client02", 1, b"i", b"s", b"b"), QX_REFUSED)
        assert seen == [(app.value, QX_EVENT_SCOPE_NAME_NULL, [])], seen
        assert event_text(seen[0][1]) == b"scope name missing", event_text(seen[0][1])
        assert last_refusal(app) == QX_EVENT_SCOPE_NAME_NULL, last_refusal(app)
        assert refusal_text(last_refusal(app)) == event_text(QX_EVENT_SCOPE_NAME_NULL)
        # Refusals that raise no event: the reason alone says why.
        expect("qx_app_init_names_with_instance, long scope",
               init_names(app, b"s" * 1024, b"client02", 1, b"i", b"s", b"b"), QX_REFUSED)
        assert last_refusal(app) == QX_REFUSAL_SCOPE_NAME_TOO_LONG, last_refusal(app)
        assert refusal_text(last_refusal(app)) == b"scope name longer than 1023 characters"
        expect("qx_app_set_number_string, 30 characters", set_number_string(app, b"9" * 30),
               QX_REFUSED)
        assert last_refusal(app) == QX_REFUSAL_NUMBER_STRING_TOO_LONG_TO_SET, last_refusal(app)
        assert get_number_string(app) == b"12:345", get_number_string(app)
        assert len(seen) == 1, seen
        expect("qx_app_set_number_string", set_number_string(app, b"12:345"))
        assert last_refusal(app) == 0, last_refusal(app)

        msg = NWApplication()
        expect("qx_app_construct_session_msg", construct(app, ctypes.byref(msg)))
        sent = {name: getattr(msg, name) for name, _ in NWApplication._fields_}
        assert sent == {"scopeName": b"scope", "clientName": b"client01", "appType": -7,
                        "subclientName": b"sub", "instanceName": b"instance",
                        "backupSetName": b"set", "numberString": b"12:345", "hasNames": 1,
                        "hasNumber": 1}, sent
        # The other end of the session makes the same record from it.
        received = app_p()
        expect("qx_app_create", create(ctypes.byref(received)))
        try:
            expect("qx_app_init_from_session_msg", init_from_msg(received, ctypes.byref(msg)))
            assert vorlen_id(received) == 12
            # Both name the application by its number string: an index of
            # the two finds both, ascending, and says how many when given
            # room for fewer.
            index = index_p()
            expect("qx_index_create", index_create(ctypes.byref(index)))
            try:
                expect("qx_index_reserve", index_reserve(index, 2))
                held_bytes = index_bytes(index)
                assert held_bytes > 0, held_bytes
                added = ctypes.c_int(-1)
                expect("qx_index_add", index_add(index, 2**64 - 1, app, ctypes.byref(added)))
                assert added.value == 1, added.value
                expect("qx_index_add", index_add(index, 7, received, None))
                expect("qx_index_add", index_add(index, 7, received, ctypes.byref(added)))
                assert added.value == 0, added.value
                assert index_bytes(index) > held_bytes
                held = ctypes.c_int(-1)
                expect("qx_index_contains", index_contains(index, 7, ctypes.byref(held)))
                assert held.value == 1, held.value
                keys = (ctypes.c_uint64 * 2)()
                found = ctypes.c_size_t(99)
                expect("qx_index_keys", index_keys(index, keys, 2, ctypes.byref(found)))
                assert (found.value, list(keys)) == (2, [7, 2**64 - 1]), (found.value, list(keys))
                keys = (ctypes.c_uint64 * 2)()
                expect("qx_index_find", index_find(index, app, keys, 1, ctypes.byref(found)))
                assert (found.value, keys[0], keys[1]) == (2, 7, 0), (found.value, list(keys))
                expect("qx_index_find", index_find(index, app, keys, 2, ctypes.byref(found)))
                assert list(keys) == [7, 2**64 - 1], list(keys)
                removed = ctypes.c_int(-1)
                expect("qx_index_remove", index_remove(index, 7, ctypes.byref(removed)))
                assert (removed.value, index_size(index)) == (1, 1), removed.value
                expect("qx_index_contains", index_contains(index, 7, ctypes.byref(held)))
                assert held.value == 0, held.value
                expect("qx_index_reserve, past the limit", index_reserve(index, 2**32),
                       QX_INDEX_FULL)
                expect("qx_index_clear", index_clear(index))
                assert (index_size(index), index_bytes(index)) == (0, 0)
            finally:
                index_destroy(index)
        finally:
            destroy(received)
        expect("qx_app_release_session_msg", release(ctypes.byref(msg)))
        left = {name: getattr(msg, name) for name, _ in NWApplication._fields_}
        assert left == {name: None for name in left} | {"appType": 0, "hasNames": 0,
                                                        "hasNumber": 0}, left
    finally:
        destroy(app)
        expect_ev("ev_handler_remove", remove(installation))
    print("ctypes: record named, refusals seen and explained, message filled, received, "
          "indexed and released")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
