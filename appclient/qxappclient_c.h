/* SPDX-License-Identifier: Apache-2.0 */
/* The C interface of libqxappclient, for components written in C and for
 * foreign-function interfaces (Python's ctypes, Go's cgo, Rust's FFI). It is
 * valid C99, C11 and C++, and each function is one call into a QXApplication
 * member: appclient/qxappclient.h holds the record's whole contract, and every
 * qx_app_* function below names the member it calls. What follows are the
 * rules of this layer, stated once.
 *
 * Handles. A qx_app_t is a record, opaque to C. qx_app_create and
 * qx_app_copy make one; the caller releases it with qx_app_destroy. The
 * thread rule is the record's: functions taking a const handle may run side
 * by side on a record that no thread changes; any other needs one thread at
 * a time. The text fields of a filled NWApplication are the holder's:
 * qx_app_release_session_msg releases them, unless the network layer has
 * taken the message over. A qx_handler_t is one installed C event handler,
 * released by qx_handler_remove.
 *
 * Results. Functions whose member returns 1 or 0 return that same 1 or 0
 * (QX_OK when done, QX_REFUSED when refused; for qx_app_compare, 1 when the
 * records name the same application). Functions whose member returns nothing
 * return QX_OK. A negative result is this layer's own, and says the member
 * did not complete:
 *   QX_NO_MEMORY    the member threw std::bad_alloc (a string member could not
 *                   grow, or an event handler threw it);
 *   QX_EXCEPTION    the member threw anything else (an event handler
 *                   elsewhere in the process threw it);
 *   QX_NULL_HANDLE  a handle or the message pointer was null: nothing was
 *                   called.
 * After QX_NO_MEMORY or QX_EXCEPTION the record is as the member leaves it
 * when that exception passes through it (qxappclient.h says what each
 * leaves); it stays valid and may be destroyed. No exception ever leaves a
 * function of this interface.
 *
 * Null arguments. A null handle is the layer's own rule: functions with a
 * status return QX_NULL_HANDLE, readers of a text return NULL, readers of a
 * number return 0, qx_app_destroy(NULL) does nothing and
 * qx_handler_install(NULL, ...) installs nothing. Any other null argument (a
 * name, a number string, an id pointer) goes to the member, whose contract
 * says what it does with it.
 *
 * Texts. Arguments are NUL-terminated and read during the call only. A
 * returned text points into the record and is valid for as long as its
 * member's line in qxappclient.h says; it is never freed by the caller.
 *
 * Events. A refusal raises its event on the record, as in C++, with the
 * codes below. A C component sees the events through a C handler: a bridge
 * installed with EvEvent::exchangeHandler calls it for every event raised in
 * the process, on the raising thread, with the record's handle, the code and
 * the int arguments, and allocates nothing while it does. Handlers form a
 * stack, as events/evevent.h describes: each may pass an event on to the
 * handler it replaced, and they are removed in the reverse order of their
 * installation. qx_handler_remove refuses any other order, and returns only
 * once no call of the handler runs on another thread (it waits with
 * EvEvent::waitForReplacedHandlers), so that its context may then be freed. */
#ifndef QX_APPCLIENT_QXAPPCLIENT_C_H_
#define QX_APPCLIENT_QXAPPCLIENT_C_H_

#include <stdint.h>

#include "netmsg/nwapplication.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A record. */
typedef struct qx_app_t qx_app_t;

/* Results; the negative ones are described above. */
enum {
  QX_OK = 1,          /* done; the C++ result 1 */
  QX_REFUSED = 0,     /* refused; the C++ result 0 */
  QX_NO_MEMORY = -1,  /* std::bad_alloc was caught */
  QX_EXCEPTION = -2,  /* another exception was caught */
  QX_NULL_HANDLE = -3 /* a null handle or message: nothing was called */
};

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

/* An empty record (QXApplication()); NULL when it could not be allocated. */
qx_app_t* qx_app_create(void);
/* A deep copy of source (the copy constructor); NULL when the copy threw, or
 * for a null source. */
qx_app_t* qx_app_copy(qx_app_t const* source);
/* operator=: target becomes a deep copy of source. */
int qx_app_assign(qx_app_t* target, qx_app_t const* source);
/* The destructor, and the record's memory. */
void qx_app_destroy(qx_app_t* app);

/* The named identity: init, five arguments, and init, six arguments. */
int qx_app_init_names(qx_app_t* app, char const* scope, char const* client, int32_t app_type,
                      char const* subclient, char const* backup_set);
int qx_app_init_names_with_instance(qx_app_t* app, char const* scope, char const* client,
                                    int32_t app_type, char const* instance, char const* subclient,
                                    char const* backup_set);

/* The numbered identity: init(char const*), setNumberString,
 * getAppNumberString, getVorlenID and getAppNumber. */
int qx_app_init_number(qx_app_t* app, char const* number_string);
int qx_app_set_number_string(qx_app_t* app, char const* number_string);
char const* qx_app_get_app_number_string(qx_app_t const* app);
int qx_app_get_vorlen_id(qx_app_t const* app);
int qx_app_get_app_number(qx_app_t const* app);

/* constructSessionMsg. Each field filled is a buffer that the holder of msg
 * releases, from C with qx_app_release_session_msg. */
int qx_app_construct_session_msg(qx_app_t* app, NWApplication* msg);
/* releaseSessionMsg: releases every text field of msg and leaves it as
 * freshly prepared. */
int qx_app_release_session_msg(NWApplication* msg);

/* compare: 1 when other names the same application, else 0. */
int qx_app_compare(qx_app_t const* app, qx_app_t const* other);

/* The getters of the same names. */
char const* qx_app_get_client(qx_app_t const* app);
char const* qx_app_get_instance(qx_app_t const* app);
char const* qx_app_get_subclient(qx_app_t const* app);
char const* qx_app_get_backup_set(qx_app_t const* app);
char const* qx_app_get_short_client(qx_app_t const* app);
char const* qx_app_get_app_type_name(qx_app_t const* app);
int32_t qx_app_get_app_type(qx_app_t const* app);

/* setShortClient and setAppTypeName. */
int qx_app_set_short_client(qx_app_t* app, char const* short_client);
int qx_app_set_app_type_name(qx_app_t* app, char const* app_type_name);

/* The numeric ids: setNumerics and getNumerics with three and with four ids,
 * and their four getters. */
int qx_app_set_numerics(qx_app_t* app, int client_id, int subclient_id, int backup_set_id);
int qx_app_set_numerics_with_instance(qx_app_t* app, int client_id, int instance_id,
                                      int subclient_id, int backup_set_id);
int qx_app_get_numerics(qx_app_t const* app, int* client_id, int* subclient_id, int* backup_set_id);
int qx_app_get_numerics_with_instance(qx_app_t const* app, int* client_id, int* instance_id,
                                      int* subclient_id, int* backup_set_id);
int qx_app_get_client_id(qx_app_t const* app);
int qx_app_get_instance_id(qx_app_t const* app);
int qx_app_get_subclient_id(qx_app_t const* app);
int qx_app_get_bkp_set_id(qx_app_t const* app);

/* Events seen from C. A handler is called with the handle of the record the
 * event was raised on, its code, its int arguments in the order attached (at
 * most QX_EVENT_MAX_ARGUMENTS of them, the rest left out; valid during the
 * call only), their number, and the context it was installed with. It runs
 * inside the operation that raised the event: it may read the record through
 * the handle, and must neither change nor destroy it. An event that another
 * user of the support library raises on an object of its own reaches the
 * handler too, with a code that is none of QX_EVENT_*; its handle names no
 * record and must not be used. A nonzero result passes the event on to the
 * handler this one replaced (to none when it replaced the line on standard
 * error); 0 ends it here. */
enum { QX_EVENT_MAX_ARGUMENTS = 8 };
typedef int (*qx_event_handler_t)(qx_app_t const* app, int code, int const* arguments,
                                  int argument_count, void* context);

/* One installed C handler. */
typedef struct qx_handler_t qx_handler_t;

/* Installs handler with context as the process-wide handler and keeps, in the
 * same step, the one it replaced (EvEvent::exchangeHandler). NULL when the
 * installation could not be allocated, or for a null handler: nothing was
 * installed. */
qx_handler_t* qx_handler_install(qx_event_handler_t handler, void* context);
/* Puts back the handler that installation replaced (EvEvent::exchangeHandler),
 * waits until no call of installation's handler runs on another thread
 * (EvEvent::waitForReplacedHandlers), releases installation and returns QX_OK.
 * Called from inside its own handler, it does not wait for that call, which
 * goes on after it returns: free the context once the handler has returned.
 * QX_REFUSED, installation kept, when another handler has been installed
 * since and may still pass events on to this one; that handler stays
 * installed (an event raised meanwhile goes to the handler installation
 * replaced). */
int qx_handler_remove(qx_handler_t* installation);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QX_APPCLIENT_QXAPPCLIENT_C_H_ */
