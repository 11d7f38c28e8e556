// SPDX-License-Identifier: Apache-2.0
// Failure injection for the C tests: the test toolkit's allocation injector
// behind a C interface, and a C++ event handler that throws.
#include "c_injector.h"

#include <new>
#include <optional>
#include <stdexcept>

#include "allocation_injector.h"
#include "events/evevent.h"

namespace {

// The C tests run on one thread. Each injector counts from the call that
// set it up to the next one.
std::optional<qxtest::FailNothrowNew> nullBuffer;
std::optional<qxtest::ThrowingNew> badAlloc;

template <class Injector>
int restart(std::optional<Injector>& injector, int n) {
  int const counted = injector ? injector->calls() : 0;
  injector.emplace(n);
  return counted;
}

void throwing(EvReport const&, void* context) {
  switch (*static_cast<injected_throw const*>(context)) {
    case THROW_BAD_ALLOC:
      throw std::bad_alloc();
    case THROW_RUNTIME_ERROR:
      throw std::runtime_error("handler failed");
    case THROW_NOTHING:
      break;
  }
}

injected_throw handlerThrows = THROW_NOTHING;

}  // namespace

int inject_null_buffer_at(int n) { return restart(nullBuffer, n); }

int inject_bad_alloc_at(int n) { return restart(badAlloc, n); }

void inject_handler_throwing(injected_throw what) {
  handlerThrows = what;
  EvEvent::setHandler(what == THROW_NOTHING ? nullptr : throwing, &handlerThrows);
}
