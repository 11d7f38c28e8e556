// SPDX-License-Identifier: Apache-2.0
// EvEvent: the support library's event base class, as QXApplication relies on it.
//
// An object prepares an event by attaching arguments with addArgument (or the
// inline operator<<(int)) and raises it with CriticalEvent. This build of the
// support library is a small stand-in: every raised event goes to one
// process-wide handler set with EvEvent::setHandler or exchangeHandler, or,
// with no handler, to one line on standard error.
//
// Stand-in only. The maker's support library provides, of what is declared
// here, EvEvent's default constructor and destructor, addArgument,
// CriticalEvent and littleEndianInt (with the inline operator<< built on
// them), and libqxappclient uses nothing else. EvArgument, EvReport,
// EvHandler, intArgument, setHandler, exchangeHandler,
// waitForReplacedHandlers and the C event bridge of events/evevent_c.h exist
// only in this stand-in, for its tests, tools and C callers: under the
// maker's library events go where it sends them, and code that uses these
// parts runs only with the stand-in.
//
// The line on standard error: "critical event 0xCCCCCCCC detail=D flags=F",
// then " int=N" for each argument in order, then a newline. Its text keeps at
// most 250 characters: an argument that would take it past 250 is left out,
// with every argument after it, and " ..." ends the text instead. A line is
// thus at most 254 characters before its newline.
//
// Thread rule: an EvEvent object is used by one thread at a time; distinct
// objects share nothing but the handler, which setHandler and exchangeHandler
// may change, and waitForReplacedHandlers wait for, from any thread.
//
// Chaining. A component that wants the events installs its handler with
// exchangeHandler, keeps the pair it replaced and hands each event on to it;
// when it is done it puts that pair back with exchangeHandler, calls
// waitForReplacedHandlers, and only then frees its context. Handlers chained
// this way form a stack, and only last-in-first-out restores are safe: when
// A installs, then B, and A restores first, A's restore puts back the handler
// A replaced and silently drops B, and B's later restore reinstalls A's
// handler, whose owner has gone and whose context may be freed; the next
// event then runs it. Nothing here detects that. Restore in LIFO order, or
// restore only your own: when the exchange that restores hands back a
// handler or context other than your own, a later component installed
// itself over yours and still chains to it; put that pair back with
// exchangeHandler (events raised in between go to the pair you restored)
// and keep your context alive.
//
// Throwing handlers. An exception thrown by a handler leaves CriticalEvent
// and reaches the caller of the operation that raised the event. By then the
// event's arguments are cleared and the call no longer counts as running for
// waitForReplacedHandlers. The operation is cut short at the event: each
// raising operation says in its own header what state it leaves.
#ifndef QX_EVENTS_EVEVENT_H_
#define QX_EVENTS_EVEVENT_H_

#include <vector>

#if defined(QXLIB_BUILDING)
#define QXLIB_EXPORT __attribute__((visibility("default")))
#else
#define QXLIB_EXPORT
#endif

class EvEvent;

// One argument attached with addArgument. Stand-in only.
struct EvArgument {
  int type;                          // the type given to addArgument (kIntArgument: a 32-bit int)
  std::vector<unsigned char> bytes;  // its bytes, as they were at the call
};

// One critical event, as raised. Valid only during the handler call.
// Stand-in only.
struct EvReport {
  EvEvent const* source;  // the object it was raised on
  int code;
  long long detail;                   // CriticalEvent's second argument
  int flags;                          // CriticalEvent's third argument
  std::vector<EvArgument> arguments;  // in the order they were attached
};

// Receives every critical event (stand-in only). Called on the raising
// thread, after the handler lock is released, so a handler may call
// setHandler, exchangeHandler and waitForReplacedHandlers itself. It may
// throw (see above).
using EvHandler = void (*)(EvReport const& report, void* context);

// Puts *value into little-endian byte order, in place: a no-op on a
// little-endian host, a byte swap on a big-endian one.
QXLIB_EXPORT void littleEndianInt(int* value);

class QXLIB_EXPORT EvEvent {
 public:
  // The type of an int argument: four bytes in little-endian byte order.
  static constexpr int kIntArgument = 5;

  EvEvent();
  ~EvEvent();  // not virtual: EvEvent declares no virtual operation

  // The base part of an object is never copied nor assigned: a copy of a
  // derived record starts with no pending arguments of its own.
  EvEvent(EvEvent const&) = delete;
  EvEvent& operator=(EvEvent const&) = delete;

  // Attaches one argument to the event being prepared. kIntArgument copies
  // the four bytes at data at once; any other type is ignored.
  void addArgument(void const* data, int type);

  // Raises the prepared event with the arguments attached so far and clears
  // them, so the next event starts with none, also when the handler throws.
  // Allocates nothing beyond what the arguments already hold.
  void CriticalEvent(int code, long long detail, int flags);

  // Attaches a 32-bit int, in little-endian byte order, as kIntArgument.
  EvEvent& operator<<(int value) {
    int copy = value;
    littleEndianInt(&copy);
    addArgument(&copy, kIntArgument);
    return *this;
  }

  // Stand-in only: the int an argument of type kIntArgument carries, in host
  // byte order; 0 for an argument of another type or with other than four
  // bytes.
  static int intArgument(EvArgument const& argument);

  // Stand-in only: sets the process-wide handler; nullptr restores the line
  // on standard error. May be called from any thread.
  static void setHandler(EvHandler handler, void* context);

  // Stand-in only: sets the process-wide handler as setHandler does and
  // returns, in the same step, the handler it replaced (nullptr for the line
  // on standard error), writing that handler's context to *replacedContext
  // when replacedContext is not null. Calls of the replaced handler that have
  // begun may still be running on other threads when it returns.
  static EvHandler exchangeHandler(EvHandler handler, void* context, void** replacedContext);

  // Stand-in only: returns once no call of a handler that was replaced or
  // removed before this call is still running on another thread; from then
  // on no such call uses its context, which may be freed if no installed
  // handler chains to it. Calls of the handler installed when the wait
  // begins, and all later calls, are not waited for. Nor is a call on the waiting thread itself,
  // so a handler may replace the handler and wait from inside its own call
  // without deadlock; that call still runs when the wait returns, and its
  // context must outlive it. Two handler calls on two threads that wait at
  // once, each while the other's handler is replaced, wait for each other
  // forever; so does a wait while holding a lock that a running handler
  // needs.
  static void waitForReplacedHandlers();

 private:
  std::vector<EvArgument> pending_;
};

#endif  // QX_EVENTS_EVEVENT_H_
