/* SPDX-License-Identifier: Apache-2.0 */
/* The C interface of libqxappclient, for components written in C and for
 * foreign-function interfaces (Python's ctypes, Go's cgo, Rust's FFI). It is
 * valid C99, C11 and C++, and each function is one call into a QXApplication
 * member: appclient/qxappclient.h holds the record's whole contract, and every
 * qx_app_* function below names the member it calls. What follows are the
 * rules of this layer, stated once.
 *
 * Handles. A qx_app_t is a record, opaque to C. qx_app_create and
 * qx_app_copy make one; the caller releases it with qx_app_destroy. A handle
 * is the record's address, which is also that of its EvEvent part (its one
 * base, at its start), so the source that the stand-in's C event bridge
 * (events/evevent_c.h) gives for an event this record raised equals the
 * handle. The thread rule is the record's:
 * functions taking a const handle may run side by side on a record that no
 * thread changes; any other needs one thread at a time. The text fields of a
 * filled NWApplication are the holder's: qx_app_release_session_msg releases
 * them, unless the network layer has taken the message over.
 *
 * Results. Each function that can fail returns a status, as C libraries
 * do: QX_OK, which is 0, when the member was done, else one of the non-zero
 * codes below, so that `if (status)` and `if (status != QX_OK)` both test
 * for a failure:
 *   QX_REFUSED      the member returned 0: it refused, and its comment in
 *                   qxappclient.h says what it left; qx_app_last_refusal
 *                   says why;
 *   QX_NO_MEMORY    the member threw std::bad_alloc (a string member or a
 *                   new record could not be allocated, or an event handler
 *                   threw it);
 *   QX_EXCEPTION    the member threw anything else (an event handler
 *                   elsewhere in the process threw it);
 *   QX_NULL_HANDLE  a handle, the message or an out-parameter was null:
 *                   nothing was called;
 *   QX_INDEX_FULL   an index call would pass the index's limits
 *                   (qxappindex.h): nothing was changed.
 * A dropped status warns, unless a null argument is all that fails and nothing comes back.
 * An answer (compare's same or different, a new handle) comes back through
 * an out-parameter, never in the status. After QX_NO_MEMORY or QX_EXCEPTION
 * the record is as the member leaves it when that exception passes through
 * it (qxappclient.h says what each leaves); it stays valid and may be
 * destroyed. No exception ever leaves a function of this interface.
 * qx_status_text and qx_event_text give a static text for any status and
 * any event code.
 *
 * Refusal reasons. After QX_REFUSED, qx_app_last_refusal(app) gives the
 * reason, which the member's own tests decided: the code of the event it
 * raised (QX_EVENT_*), or for a refusal that raises none a QX_REFUSAL_* code,
 * which equals no event code. Any other status of a function that may change
 * the handle, QX_OK included, leaves it 0; a function taking a const handle
 * leaves it as it was. qx_refusal_text(reason) says in words what failed. No
 * event handler, and nothing of the support library beyond the record's own
 * needs, is involved.
 *
 * Null arguments. Apart from the statuses, a null handle is answered here:
 * readers of a text return NULL, readers of a number return 0, and
 * qx_app_destroy(NULL) does nothing. Any other null argument (a name, a
 * number string, an id pointer of qx_app_get_numerics) goes to the member,
 * whose contract says what it does with it.
 *
 * Texts. Arguments are NUL-terminated and read during the call only. A
 * returned text points into the record and is valid for as long as its
 * member's line in qxappclient.h says; it is never freed by the caller.
 *
 * Events. A refusal raises its event on the record, as in C++, with the
 * codes below. This interface uses nothing of the support library beyond
 * what the record does; a C component sees the events through the C
 * handlers of the stand-in's bridge, events/evevent_c.h. */
#ifndef QX_APPCLIENT_QXAPPCLIENT_C_H_
#define QX_APPCLIENT_QXAPPCLIENT_C_H_

#include <stddef.h>
#include <stdint.h>

#include "appclient/qxappclient_version.h"
#include "netmsg/nwapplication.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The warning of a dropped status, where the compiler has one. */
#if defined(__GNUC__)
#define QX_WARN_UNUSED_RESULT __attribute__((warn_unused_result))
#else
#define QX_WARN_UNUSED_RESULT
#endif

/* A record. */
typedef struct qx_app_t qx_app_t;

/* Statuses, described above. */
enum {
  QX_OK = 0,          /* done */
  QX_REFUSED = 1,     /* the member returned 0 */
  QX_NO_MEMORY = 2,   /* std::bad_alloc was caught */
  QX_EXCEPTION = 3,   /* another exception was caught */
  QX_NULL_HANDLE = 4, /* a null handle, message or out-parameter: nothing was called */
  QX_INDEX_FULL = 5   /* past the index's limits: nothing was changed */
};

/* A static text for status, never NULL: "done", what each failure means, and
 * "unknown status" for any other value. */
char const* qx_status_text(int status);
/* A static text for an event code, never NULL: QXApplication::eventMeaning,
 * "unknown event code" for a code that is none of QX_EVENT_*. */
char const* qx_event_text(int code);

/* The version of the library loaded, "major.minor.patch" (QXApplication::
 * version), which may be later than the QXAPPCLIENT_VERSION_STRING compiled
 * against. Static text, never NULL. */
char const* qx_version(void);

/* The event codes of QXEventCode, under C names. */
enum {
  QX_EVENT_NO_MEMORY = 0x13000001,
  QX_EVENT_CLIENT_NAME_NULL = 0x1300001d,
  QX_EVENT_NUMBER_STRING_TOO_LONG = 0x1300008d,
  QX_EVENT_SCOPE_NAME_NULL = 0x1300008e,
  QX_EVENT_SUBCLIENT_NAME_NULL = 0x1300008f,
  QX_EVENT_BACKUP_SET_NAME_NULL = 0x13000090,
  QX_EVENT_INSTANCE_NAME_NULL = 0x13000091,
  QX_EVENT_SUBCLIENT_NAME_TOO_LONG = 0x13000092,
  QX_EVENT_BACKUP_SET_NAME_TOO_LONG = 0x13000093
};

/* The reasons of the refusals that raise no event (QXRefusalReason), under C
 * names; a refusal that raises an event has its QX_EVENT_* code as reason. */
enum {
  QX_REFUSAL_NONE = 0,
  QX_REFUSAL_SCOPE_NAME_TOO_LONG = 1,
  QX_REFUSAL_INSTANCE_NAME_TOO_LONG = 2,
  QX_REFUSAL_NUMBER_STRING_NULL = 3,
  QX_REFUSAL_NUMBER_STRING_TOO_LONG_TO_SET = 4,
  QX_REFUSAL_FLAG_NOT_ZERO_OR_ONE = 5,
  QX_REFUSAL_NO_FLAG = 6,
  QX_REFUSAL_SHORT_CLIENT_NULL = 7,
  QX_REFUSAL_APP_TYPE_NAME_NULL = 8
};

/* The reason of the last status call on app that returned QX_REFUSED, 0
 * after any other status of a call that may change app; 0 for NULL. */
int qx_app_last_refusal(qx_app_t const* app);
/* A static text for a reason, never NULL: QXApplication::refusalText, equal
 * to qx_event_text for an event code, "not refused" for 0 and "unknown
 * refusal reason" for a value that is no reason. */
char const* qx_refusal_text(int reason);

/* An empty record (QXApplication()) in *app; NULL there after QX_NO_MEMORY. */
QX_WARN_UNUSED_RESULT int qx_app_create(qx_app_t** app);
/* A deep copy of source (the copy constructor) in *copy; NULL there after
 * QX_NO_MEMORY or QX_EXCEPTION. A client name not obtained leaves the copy
 * without one, as in C++: QX_OK. */
QX_WARN_UNUSED_RESULT int qx_app_copy(qx_app_t const* source, qx_app_t** copy);
/* operator=: target becomes a deep copy of source. */
QX_WARN_UNUSED_RESULT int qx_app_assign(qx_app_t* target, qx_app_t const* source);
/* The destructor, and the record's memory. */
void qx_app_destroy(qx_app_t* app);

/* The named identity: init, five arguments, and init, six arguments. */
QX_WARN_UNUSED_RESULT int qx_app_init_names(qx_app_t* app, char const* scope, char const* client,
                                            int32_t app_type, char const* subclient,
                                            char const* backup_set);
QX_WARN_UNUSED_RESULT int qx_app_init_names_with_instance(qx_app_t* app, char const* scope,
                                                          char const* client, int32_t app_type,
                                                          char const* instance,
                                                          char const* subclient,
                                                          char const* backup_set);

/* The numbered identity: init(char const*), setNumberString,
 * getAppNumberString, getVorlenID and getAppNumber. A number string that
 * setNumberString does not store (null, 25 or more characters) is
 * QX_REFUSED, though the member raises no event. */
QX_WARN_UNUSED_RESULT int qx_app_init_number(qx_app_t* app, char const* number_string);
QX_WARN_UNUSED_RESULT int qx_app_set_number_string(qx_app_t* app, char const* number_string);
char const* qx_app_get_app_number_string(qx_app_t const* app);
int qx_app_get_vorlen_id(qx_app_t const* app);
int qx_app_get_app_number(qx_app_t const* app);

/* constructSessionMsg. Each field filled is a buffer that the holder of msg
 * releases, from C with qx_app_release_session_msg. */
QX_WARN_UNUSED_RESULT int qx_app_construct_session_msg(qx_app_t* app, NWApplication* msg);
/* releaseSessionMsg: releases every text field of msg and leaves it as
 * freshly prepared. */
int qx_app_release_session_msg(NWApplication* msg);
/* initFromSessionMsg: the record names the application as a received msg
 * does; msg is only read, and its buffers stay the caller's. */
QX_WARN_UNUSED_RESULT int qx_app_init_from_session_msg(qx_app_t* app, NWApplication const* msg);

/* compare: *same is 1 when other names the same application, else 0. */
QX_WARN_UNUSED_RESULT int qx_app_compare(qx_app_t const* app, qx_app_t const* other, int* same);

/* The getters of the same names. */
char const* qx_app_get_client(qx_app_t const* app);
char const* qx_app_get_instance(qx_app_t const* app);
char const* qx_app_get_subclient(qx_app_t const* app);
char const* qx_app_get_backup_set(qx_app_t const* app);
char const* qx_app_get_short_client(qx_app_t const* app);
char const* qx_app_get_app_type_name(qx_app_t const* app);
int32_t qx_app_get_app_type(qx_app_t const* app);

/* setShortClient and setAppTypeName; NULL, which stores nothing, is
 * QX_REFUSED. */
QX_WARN_UNUSED_RESULT int qx_app_set_short_client(qx_app_t* app, char const* short_client);
QX_WARN_UNUSED_RESULT int qx_app_set_app_type_name(qx_app_t* app, char const* app_type_name);

/* The numeric ids: setNumerics and getNumerics with three and with four ids,
 * and their four getters. */
int qx_app_set_numerics(qx_app_t* app, int client_id, int subclient_id, int backup_set_id);
int qx_app_set_numerics_with_instance(qx_app_t* app, int client_id, int instance_id,
                                      int subclient_id, int backup_set_id);
QX_WARN_UNUSED_RESULT int qx_app_get_numerics(qx_app_t const* app, int* client_id,
                                              int* subclient_id, int* backup_set_id);
QX_WARN_UNUSED_RESULT int qx_app_get_numerics_with_instance(qx_app_t const* app, int* client_id,
                                                            int* instance_id, int* subclient_id,
                                                            int* backup_set_id);
int qx_app_get_client_id(qx_app_t const* app);
int qx_app_get_instance_id(qx_app_t const* app);
int qx_app_get_subclient_id(qx_app_t const* app);
int qx_app_get_bkp_set_id(qx_app_t const* app);

/* An index of known applications (QXAppIndex, appclient/qxappindex.h): the
 * keys whose records a probe names, exactly as compare decides. Made by
 * qx_index_create, released with qx_index_destroy; the thread rule is the
 * index's: the functions taking a const index may run side by side on an
 * index that no thread changes, anything else needs one thread at a time. */
typedef struct qx_index_t qx_index_t;

/* An empty index in *index; NULL there after QX_NO_MEMORY. */
QX_WARN_UNUSED_RESULT int qx_index_create(qx_index_t** index);
/* The index and its memory; NULL does nothing. */
void qx_index_destroy(qx_index_t* index);
/* add: holds under key what compare reads of app, replacing what key held;
 * *added, unless added is NULL, is 1 for a new key, 0 for a replaced one.
 * After QX_NO_MEMORY or QX_INDEX_FULL the index is as it was. */
QX_WARN_UNUSED_RESULT int qx_index_add(qx_index_t* index, uint64_t key, qx_app_t const* app,
                                       int* added);
/* remove: *removed is 1 when key was held, else 0. */
QX_WARN_UNUSED_RESULT int qx_index_remove(qx_index_t* index, uint64_t key, int* removed);
/* contains: *held is 1 when key is held, else 0. */
QX_WARN_UNUSED_RESULT int qx_index_contains(qx_index_t const* index, uint64_t key, int* held);
/* clear: empties the index and releases what it holds. */
int qx_index_clear(qx_index_t* index);
/* reserve: room for entries entries in all. After QX_NO_MEMORY or
 * QX_INDEX_FULL the index is as it was, its memory included. */
QX_WARN_UNUSED_RESULT int qx_index_reserve(qx_index_t* index, size_t entries);
/* find: *found is the number of keys probe names; the first of them, at
 * most capacity, ascending, are written to keys. QX_OK even when capacity
 * is smaller than *found: call again with room for all. keys may be NULL
 * only when capacity is 0 (QX_NULL_HANDLE otherwise). *found is 0 after
 * QX_NO_MEMORY. Letter case folds as in the locale of each add: after
 * LC_CTYPE changes, an entry added before may not be found, even by a probe
 * of its own bytes. */
QX_WARN_UNUSED_RESULT int qx_index_find(qx_index_t const* index, qx_app_t const* probe,
                                        uint64_t* keys, size_t capacity, size_t* found);
/* keys: *count is the number of keys held; the first of them, at most
 * capacity, ascending, are written to keys, as qx_index_find writes them. */
QX_WARN_UNUSED_RESULT int qx_index_keys(qx_index_t const* index, uint64_t* keys, size_t capacity,
                                        size_t* count);
/* size: the number of keys held; 0 for NULL. */
size_t qx_index_size(qx_index_t const* index);
/* bytesHeld: the bytes the index holds of operator new; 0 for NULL. */
size_t qx_index_bytes(qx_index_t const* index);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QX_APPCLIENT_QXAPPCLIENT_C_H_ */
