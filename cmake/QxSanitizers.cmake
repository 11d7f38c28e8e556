# SPDX-License-Identifier: Apache-2.0
# Sanitizer and coverage instrumentation for every target of the project.
# Both are chosen by whoever configures the build, for the whole build, so
# they are set directory-wide here rather than per target:
#   QXAPPCLIENT_SANITIZE  e.g. "address;undefined" or "thread"
#   QXAPPCLIENT_COVERAGE  gcov counters, unoptimised so lines map to code
if(QXAPPCLIENT_SANITIZE)
  list(JOIN QXAPPCLIENT_SANITIZE "," qx_sanitizers)
  set(qx_sanitize_flags
    -fsanitize=${qx_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${qx_sanitize_flags})
  add_link_options(${qx_sanitize_flags})
  unset(qx_sanitizers)
  unset(qx_sanitize_flags)
endif()

# Atomic counters: the concurrency tests run the library on several threads,
# and plain counters would lose updates and give gcov inconsistent counts.
if(QXAPPCLIENT_COVERAGE)
  add_compile_options(--coverage -O0 -fprofile-update=atomic)
  add_link_options(--coverage)
endif()
