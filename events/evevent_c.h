/* SPDX-License-Identifier: Apache-2.0 */
/* The C event bridge of the stand-in support library: a C component, or a
 * foreign-function interface (Python's ctypes, Go's cgo, Rust's FFI), sees
 * each critical event through a C handler. Valid C99, C11 and C++. Like
 * EvEvent::setHandler, exchangeHandler, waitForReplacedHandlers, intArgument
 * and EvReport, it exists only in this stand-in: the maker's support library
 * has none of them, and under it events go where it sends them.
 *
 * Handlers. ev_handler_install puts a C handler in place of the process-wide
 * handler, keeping in the same step the one it replaced
 * (EvEvent::exchangeHandler). The handler is then called for every event
 * raised in the process, on the raising thread, with the object the event
 * was raised on, its code and its int arguments; the bridge allocates
 * nothing while it does. Handlers form a stack, as events/evevent.h
 * describes: each may pass an event on to the handler it replaced, and they
 * are removed in the reverse order of their installation. ev_handler_remove
 * refuses any other order, and returns only once no call of the handler runs
 * on another thread (EvEvent::waitForReplacedHandlers), so that its context
 * may be freed then. The functions may be called from any thread.
 *
 * Results. Each function that can fail returns a status: EV_OK, which is 0,
 * when it was done, else one of the non-zero codes below, so that
 * `if (status)` and `if (status != EV_OK)` both test for a failure. An
 * answer comes back through an out-parameter, never in the status.
 * ev_status_text gives a static text for any status. */
#ifndef QX_EVENTS_EVEVENT_C_H_
#define QX_EVENTS_EVEVENT_C_H_

/* Status functions warn when their result is dropped, where the compiler can. */
#if defined(__GNUC__)
#define EV_WARN_UNUSED_RESULT __attribute__((warn_unused_result))
#else
#define EV_WARN_UNUSED_RESULT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. */
enum {
  EV_OK = 0,            /* done */
  EV_REFUSED = 1,       /* ev_handler_remove out of order: nothing changed */
  EV_NO_MEMORY = 2,     /* the installation could not be allocated: nothing installed */
  EV_NULL_ARGUMENT = 3, /* a null handler, installation or out-parameter: nothing done */
  EV_NOT_INSTALLED = 4  /* removed already, or never installed: nothing done */
};

/* A static text for status, never NULL; "unknown status" for any value
 * that is none of the above. */
char const* ev_status_text(int status);

/* A C handler, called with the object the event was raised on, its code,
 * its int arguments in the order attached (at most EV_EVENT_MAX_ARGUMENTS of
 * them, the rest left out; valid during the call only), their number, and
 * the context it was installed with. source is opaque: for an event that a
 * record of libqxappclient raised, it equals that record's qx_app_t* (see
 * appclient/qxappclient_c.h), so a handler compares it with the handles it
 * holds; an event that another user of the support library raises on an
 * object of its own carries that object's address, which names no record.
 * The handler runs inside the operation that raised the event, and must
 * neither change nor destroy that record. A nonzero result passes the event
 * on to the handler this one replaced (to none when it replaced the line on
 * standard error); 0 ends it here. */
enum { EV_EVENT_MAX_ARGUMENTS = 8 };
typedef int (*ev_event_handler_t)(void const* source, int code, int const* arguments,
                                  int argument_count, void* context);

/* One installed C handler. */
typedef struct ev_handler_t ev_handler_t;

/* Installs handler with context as the process-wide handler and keeps the
 * one it replaced, in one step (EvEvent::exchangeHandler). EV_OK with the
 * installation in *installation, or, with *installation set to NULL and
 * nothing installed, EV_NO_MEMORY, or EV_NULL_ARGUMENT for a null handler
 * (installation not null) or a null installation. */
EV_WARN_UNUSED_RESULT int ev_handler_install(ev_event_handler_t handler, void* context,
                                             ev_handler_t** installation);

/* Puts back the handler that installation replaced (EvEvent::exchangeHandler),
 * waits until no call of installation's handler runs on another thread
 * (EvEvent::waitForReplacedHandlers), releases installation and returns
 * EV_OK. Called from inside its own handler, it does not wait for that call,
 * which goes on after it returns: free the context once the handler has
 * returned. EV_REFUSED, installation kept, when another handler has been
 * installed since and may still pass events on to this one; that handler
 * stays installed (an event raised meanwhile goes to the handler
 * installation replaced). EV_NOT_INSTALLED, nothing read through it, when
 * installation was removed already or never came from ev_handler_install
 * (its address, once given again by ev_handler_install, names the new
 * installation). EV_NULL_ARGUMENT for a null installation. */
EV_WARN_UNUSED_RESULT int ev_handler_remove(ev_handler_t* installation);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QX_EVENTS_EVEVENT_C_H_ */
