// SPDX-License-Identifier: Apache-2.0
// EvEvent: the support library's event base class, as QXApplication relies
// on it. An object attaches arguments with addArgument (or the inline
// operator<<(int)) and raises the event with CriticalEvent.
//
// Stand-in. This build of the support library is a small stand-in; the
// maker's library provides, of what is declared here, EvEvent's default
// constructor and destructor, addArgument, CriticalEvent and littleEndianInt
// (with the inline operator<< built on them), and libqxappclient uses nothing
// else. The parts marked "stand-in only" below, and the C event bridge of
// events/evevent_c.h, exist only here, for its tests, tools and C callers:
// under the maker's library events go where it sends them, and code that uses
// these parts runs only with the stand-in.
//
// Where events go. Every raised event goes to one process-wide handler, set
// with setHandler or exchangeHandler, or, with none, to one line on standard
// error: "critical event 0xCCCCCCCC detail=D flags=F", then " int=N" for each
// argument in order, then a newline. Its text keeps at most 250 characters:
// an argument that would take it past 250 is left out, with every argument
// after it, and " ..." ends the text instead, so a line is at most 254
// characters before its newline.
//
// Threads. An EvEvent object is used by one thread at a time; distinct
// objects share nothing but the handler, which setHandler and exchangeHandler
// may change, and waitForReplacedHandlers wait for, from any thread.
//
// Chaining (docs/events.md, "Sharing the handler", shows it in code). A
// component installs its handler with exchangeHandler, keeps the pair it
// replaced and hands each event on to it; when done it puts that pair back with
// exchangeHandler, calls waitForReplacedHandlers, and only then frees its
// context. Such handlers form a stack, and only last-in-first-out restores are
// safe: when A installs, then B, and A restores first, A drops B, and B's
// restore then reinstalls A's handler, whose owner has gone and whose context
// may be freed; the next event runs it. Nothing here detects that. So restore
// in that order, or only your own: when the restoring exchange hands back
// another handler or context than yours, a later component stands over yours
// and still chains to it; put its pair back with exchangeHandler (events
// raised in between go to the pair you restored) and keep your context alive.
// The wait does not wait for calls of the handler installed when it begins,
// for calls begun later, nor for a call on the waiting thread, so a handler
// may restore and wait inside its own call; that call goes on after the wait,
// and its context must outlive it. Two handler calls on two threads, each
// waiting while the other's handler is replaced, wait for each other forever;
// so does a wait that holds a lock a running handler needs.
//
// Throwing handlers. A handler's exception leaves CriticalEvent and reaches
// the caller of the operation that raised the event, with the event's
// arguments cleared and the call no longer counted as running by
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

// One critical event, as raised; valid only during the handler call.
// Stand-in only.
struct EvReport {
  EvEvent const* source;  // the object it was raised on
  int code;
  long long detail;                   // CriticalEvent's second argument
  int flags;                          // CriticalEvent's third argument
  std::vector<EvArgument> arguments;  // in the order they were attached
};

// Receives every critical event, on the raising thread and outside the
// handler lock, so it may itself call setHandler, exchangeHandler and
// waitForReplacedHandlers; it may throw (see the top). Stand-in only.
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

  // The base part is never copied nor assigned: a copy of a derived record
  // starts with no pending arguments of its own.
  EvEvent(EvEvent const&) = delete;
  EvEvent& operator=(EvEvent const&) = delete;

  // Attaches one argument to the event being prepared: kIntArgument copies
  // the four bytes at data at once; any other type is ignored.
  void addArgument(void const* data, int type);

  // Raises the prepared event with the arguments attached so far and clears
  // them, also when the handler throws. Allocates nothing beyond what the
  // arguments already hold.
  void CriticalEvent(int code, long long detail, int flags);

  // Attaches a 32-bit int, in little-endian byte order, as kIntArgument.
  EvEvent& operator<<(int value) {
    int copy = value;
    littleEndianInt(&copy);
    addArgument(&copy, kIntArgument);
    return *this;
  }

  // Stand-in only: a kIntArgument's int in host byte order; 0 for another
  // type, or for other than four bytes.
  static int intArgument(EvArgument const& argument);

  // Stand-in only: sets the process-wide handler, from any thread; nullptr
  // restores the line on standard error.
  static void setHandler(EvHandler handler, void* context);

  // Stand-in only: setHandler that also returns, in one step, the handler it
  // replaced (nullptr for the line) and, when replacedContext is not null, its
  // context there. Calls of the replaced one may still run on other threads.
  static EvHandler exchangeHandler(EvHandler handler, void* context, void** replacedContext);

  // Stand-in only: returns once no call of a handler replaced (or removed)
  // before it runs on another thread, so that such a context may go if no
  // installed handler chains to it; what it does not wait for: Chaining.
  static void waitForReplacedHandlers();

 private:
  std::vector<EvArgument> pending_;
};

#endif  // QX_EVENTS_EVEVENT_H_
