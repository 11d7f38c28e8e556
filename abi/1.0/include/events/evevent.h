// SPDX-License-Identifier: Apache-2.0
// EvEvent: the support library's event base class, as QXApplication relies on it.
//
// An object prepares an event by attaching arguments with addArgument (or the
// inline operator<<(int)) and raises it with CriticalEvent. This build of the
// support library is a small stand-in: every raised event goes to one
// process-wide handler set with EvEvent::setHandler, or, with no handler, to
// one line on standard error.
//
// Thread rule: an EvEvent object is used by one thread at a time; distinct
// objects share nothing but the handler, which setHandler may change from any
// thread.
#ifndef QX_EVENTS_EVEVENT_H_
#define QX_EVENTS_EVEVENT_H_

#include <vector>

#if defined(QXLIB_BUILDING)
#define QXLIB_EXPORT __attribute__((visibility("default")))
#else
#define QXLIB_EXPORT
#endif

class EvEvent;

// One argument attached with addArgument.
struct EvArgument {
  int type;                          // the type given to addArgument (5: a 32-bit int)
  std::vector<unsigned char> bytes;  // its bytes, as they were at the call
};

// One critical event, as raised. Valid only during the handler call.
struct EvReport {
  EvEvent const* source;  // the object it was raised on
  int code;
  long long detail;                   // CriticalEvent's second argument
  int flags;                          // CriticalEvent's third argument
  std::vector<EvArgument> arguments;  // in the order they were attached
};

// Receives every critical event. Called on the raising thread, after the
// handler lock is released, so a handler may call setHandler itself.
using EvHandler = void (*)(EvReport const& report, void* context);

// Puts *value into little-endian byte order, in place: a no-op on a
// little-endian host, a byte swap on a big-endian one.
QXLIB_EXPORT void littleEndianInt(int* value);

class QXLIB_EXPORT EvEvent {
 public:
  EvEvent();
  ~EvEvent();  // not virtual: EvEvent declares no virtual operation

  // The base part of an object is never copied nor assigned: a copy of a
  // derived record starts with no pending arguments of its own.
  EvEvent(EvEvent const&) = delete;
  EvEvent& operator=(EvEvent const&) = delete;

  // Attaches one argument to the event being prepared. Type 5 copies the
  // four bytes at data at once; any other type is ignored.
  void addArgument(void const* data, int type);

  // Raises the prepared event with the arguments attached so far, then
  // clears them, so the next event starts with none.
  void CriticalEvent(int code, long long detail, int flags);

  // Attaches a 32-bit int, in little-endian byte order, as type 5.
  EvEvent& operator<<(int value) {
    int copy = value;
    littleEndianInt(&copy);
    addArgument(&copy, 5);
    return *this;
  }

  // Sets the process-wide handler; nullptr restores the line on standard
  // error. May be called from any thread.
  static void setHandler(EvHandler handler, void* context);

 private:
  std::vector<EvArgument> pending_;
};

#endif  // QX_EVENTS_EVEVENT_H_
