// SPDX-License-Identifier: Apache-2.0
// The C event bridge: an installed C handler is an EvHandler, the bridge,
// whose context is the installation; it hands each event on to the C
// function with the event's int arguments on the stack.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>
#include <type_traits>

#include "events/evevent.h"

// The C functions are exported through their declarations, so that the
// public header carries no build-only macro.
#pragma GCC visibility push(default)
#include "events/evevent_c.h"
#pragma GCC visibility pop

namespace {
void bridge(EvReport const& report, void* context);

// The installations not yet removed, newest first, and the lock held by each
// installation's exchange and by each removal's exchanges: a refused removal
// takes two (its own, then the one that puts back what it found), and an
// installation between them would replace the wrong pair and then be
// replaced itself. Never held while waiting or while a handler runs; on
// every path taken before an installation's own lock, never after it.
// Constant-initialized and never destroyed, like the handler slot.
struct Installations {
  std::mutex lock;
  ev_handler_t* newest = nullptr;
};

Installations& installations() {
  static_assert(std::is_trivially_destructible_v<Installations>, "a thread may install at exit");
  static Installations instance;
  return instance;
}
}  // namespace

// One installed C handler. Making it installs it, with the exchange that
// also gives the pair it replaced; its lock keeps a call of the bridge that
// begins during that exchange from reading the pair before it is written.
struct ev_handler_t {
  ev_handler_t(ev_event_handler_t cHandler, void* cContext) : handler(cHandler), context(cContext) {
    Installations& live = installations();
    std::lock_guard<std::mutex> const order(live.lock);
    std::lock_guard<std::mutex> const guard(lock);
    replaced = EvEvent::exchangeHandler(bridge, this, &replacedContext);
    older = live.newest;
    live.newest = this;
  }

  ev_event_handler_t const handler;
  void* const context;
  std::mutex lock;
  EvHandler replaced = nullptr;     // under lock
  void* replacedContext = nullptr;  // under lock
  ev_handler_t* older = nullptr;    // under installations().lock
};

namespace {

// Hands an event to the C handler of installed, then, when it asks, to the
// handler that installed replaced. The arguments go on the stack, so that
// the bridge allocates nothing; the installation may be released from inside
// the handler's call, so nothing of it is read after that call. The source
// reaches C as the address it is, whatever object raised the event.
void bridge(EvReport const& report, void* context) {
  ev_handler_t& installed = *static_cast<ev_handler_t*>(context);
  EvHandler replaced = nullptr;
  void* replacedContext = nullptr;
  {
    std::lock_guard<std::mutex> guard(installed.lock);
    replaced = installed.replaced;
    replacedContext = installed.replacedContext;
  }
  int arguments[EV_EVENT_MAX_ARGUMENTS];
  std::size_t const count = std::min(report.arguments.size(), std::size(arguments));
  auto const first = report.arguments.begin();
  std::transform(first, first + static_cast<std::ptrdiff_t>(count), arguments,
                 EvEvent::intArgument);
  int const passOn = installed.handler(report.source, report.code, arguments,
                                       static_cast<int>(count), installed.context);
  if (passOn != 0 && replaced != nullptr) replaced(report, replacedContext);
}

}  // namespace

char const* ev_status_text(int status) {
  switch (status) {
    case EV_OK:
      return "done";
    case EV_REFUSED:
      return "refused: a handler installed later may still pass events on to this one";
    case EV_NO_MEMORY:
      return "no memory for the installation";
    case EV_NULL_ARGUMENT:
      return "a null argument";
    case EV_NOT_INSTALLED:
      return "not installed: removed already, or never given by ev_handler_install";
    default:
      return "unknown status";
  }
}

int ev_handler_install(ev_event_handler_t handler, void* context, ev_handler_t** installation) {
  if (installation == nullptr) return EV_NULL_ARGUMENT;
  *installation = nullptr;
  if (handler == nullptr) return EV_NULL_ARGUMENT;
  // Of making the installation only the allocation fails: a fresh mutex
  // locks, and the exchange throws nothing.
  try {
    *installation = std::make_unique<ev_handler_t>(handler, context).release();
  } catch (...) {
    return EV_NO_MEMORY;
  }
  return EV_OK;
}

namespace {

// The link that points to installation among the live ones, or null when it
// is none of them. Only addresses are compared: installation may have been
// released, or never have been one, so nothing is read through it. Called
// with installations().lock held.
ev_handler_t** linkTo(ev_handler_t const* installation) {
  ev_handler_t** link = &installations().newest;
  while (*link != nullptr && *link != installation) link = &(*link)->older;
  return *link != nullptr ? link : nullptr;
}

}  // namespace

int ev_handler_remove(ev_handler_t* installation) {
  if (installation == nullptr) return EV_NULL_ARGUMENT;
  {
    std::lock_guard<std::mutex> const order(installations().lock);
    ev_handler_t** const link = linkTo(installation);
    if (link == nullptr) return EV_NOT_INSTALLED;
    // Found, so it is live and may be read: its pair under its own lock, as
    // the installation wrote it and as the bridge reads it.
    std::lock_guard<std::mutex> const guard(installation->lock);
    void* current = nullptr;
    EvHandler const was =
        EvEvent::exchangeHandler(installation->replaced, installation->replacedContext, &current);
    if (was != bridge || current != installation) {
      // Installed over since, and maybe chaining to this one: put that back.
      EvEvent::exchangeHandler(was, current, nullptr);
      return EV_REFUSED;
    }
    *link = installation->older;
  }
  // Taken back from C, and released, once no call of the bridge on another
  // thread can still read it.
  EvEvent::waitForReplacedHandlers();
  std::default_delete<ev_handler_t>{}(installation);
  return EV_OK;
}
