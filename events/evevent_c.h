/* SPDX-License-Identifier: Apache-2.0 */
/* The C event bridge of the stand-in support library: a C component, or a
 * foreign-function interface (Python's ctypes, Go's cgo, Rust's FFI), sees
 * each critical event through a C handler. Valid C99, C11 and C++. Like the
 * handler API of events/evevent.h it exists only in the stand-in: the maker's
 * support library has none of it, and under it events go where it sends them.
 * What follows are the rules of the bridge, stated once.
 *
 * Handlers. An installed C handler takes the place of the process-wide
 * handler, and the one it replaced is kept in the same step
 * (EvEvent::exchangeHandler). It is then called for every event raised in the
 * process, on the raising thread; the bridge allocates nothing while it does.
 * Handlers form a stack, as "Chaining" in events/evevent.h describes: each
 * may pass an event on to the one it replaced, and they are removed in the
 * reverse order of their installation; a removal returns only once no call of
 * its handler runs on another thread (EvEvent::waitForReplacedHandlers), so
 * that its context may be freed then. Every function may be called from any
 * thread.
 *
 * Results. Each function that can fail returns a status: EV_OK, which is 0,
 * when it was done, else one of the non-zero codes below, so that
 * `if (status)` and `if (status != EV_OK)` both test for a failure. An answer
 * comes back through an out-parameter, never in the status, and the compiler
 * warns, where it can, when a status is dropped. */
#ifndef QX_EVENTS_EVEVENT_C_H_
#define QX_EVENTS_EVEVENT_C_H_

#if defined(__GNUC__)
#define EV_WARN_UNUSED_RESULT __attribute__((warn_unused_result))
#else
#define EV_WARN_UNUSED_RESULT
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EV_OK = 0,            /* done */
  EV_REFUSED = 1,       /* ev_handler_remove out of order: nothing changed */
  EV_NO_MEMORY = 2,     /* the installation could not be allocated: nothing installed */
  EV_NULL_ARGUMENT = 3, /* a null handler, installation or out-parameter: nothing done */
  EV_NOT_INSTALLED = 4  /* removed already, or never installed: nothing done */
};

/* A static text for any status, never NULL: "unknown status" for a value
 * that is none of the above. */
char const* ev_status_text(int status);

/* A C handler. source is the object the event was raised on, opaque: for an
 * event of a record of libqxappclient it equals that record's qx_app_t*
 * (appclient/qxappclient_c.h), so a handler compares it with the handles it
 * holds; another user of the support library gives its own object's address,
 * which names no record. arguments are the event's int arguments in the order
 * attached, argument_count of them (at most EV_EVENT_MAX_ARGUMENTS, the rest
 * left out), valid during the call only. The handler runs inside the
 * operation that raised the event and must neither change nor destroy that
 * record. A nonzero result passes the event on to the handler this one
 * replaced (to none when that was the line on standard error); 0 ends it. */
enum { EV_EVENT_MAX_ARGUMENTS = 8 };
typedef int (*ev_event_handler_t)(void const* source, int code, int const* arguments,
                                  int argument_count, void* context);

/* One installed C handler. */
typedef struct ev_handler_t ev_handler_t;

/* Installs handler with context: EV_OK with the installation in
 * *installation. Else nothing is installed and *installation, if any, is NULL:
 * EV_NO_MEMORY, or EV_NULL_ARGUMENT for a null handler or installation. */
EV_WARN_UNUSED_RESULT int ev_handler_install(ev_event_handler_t handler, void* context,
                                             ev_handler_t** installation);

/* Puts back the handler installation replaced, waits for the handler's calls
 * on other threads, not for one on this thread (free the context once it has
 * returned), and releases installation: EV_OK. EV_REFUSED, both kept, when a
 * handler installed since may still pass events on to this one (an event
 * raised meanwhile goes to the handler installation replaced).
 * EV_NOT_INSTALLED, nothing read through it, when installation was removed
 * already or never came from ev_handler_install (an address given again by
 * ev_handler_install names the new installation). EV_NULL_ARGUMENT for NULL. */
EV_WARN_UNUSED_RESULT int ev_handler_remove(ev_handler_t* installation);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QX_EVENTS_EVEVENT_C_H_ */
