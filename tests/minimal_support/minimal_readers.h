// SPDX-License-Identifier: Apache-2.0
// The minimal support library's own functions (minimal_evevent.cpp), looked
// up at run time: a program is linked against the stand-in, and finds them
// only when the minimal library is the libQxLib.so.1 loaded.
#ifndef QX_TESTS_MINIMAL_SUPPORT_MINIMAL_READERS_H_
#define QX_TESTS_MINIMAL_SUPPORT_MINIMAL_READERS_H_

#include <dlfcn.h>

#include <cstdio>

struct MinimalReaders {
  using Reader = int (*)();
  Reader eventsRaised = nullptr;
  Reader lastCode = nullptr;
  Reader lastArgumentCount = nullptr;
  Reader lastFirstArgument = nullptr;

  // False, with a message, when the library loaded is not the minimal one.
  bool find() {
    if (find(eventsRaised, "minimal_events_raised") && find(lastCode, "minimal_last_code") &&
        find(lastArgumentCount, "minimal_last_argument_count") &&
        find(lastFirstArgument, "minimal_last_first_argument")) {
      return true;
    }
    std::fprintf(stderr, "the libQxLib.so.1 loaded is not the minimal one: %s\n", dlerror());
    return false;
  }

 private:
  static bool find(Reader& reader, char const* name) {
    // POSIX: a function pointer and an object pointer convert to each other.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    reader = reinterpret_cast<Reader>(dlsym(RTLD_DEFAULT, name));
    return reader != nullptr;
  }
};

#endif  // QX_TESTS_MINIMAL_SUPPORT_MINIMAL_READERS_H_
