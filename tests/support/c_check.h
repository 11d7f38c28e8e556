/* SPDX-License-Identifier: Apache-2.0 */
/* Checks for the C test programs: each failed check prints where it stands
 * and the row being run, and c_check_status() is the program's exit status. */
#ifndef QX_TESTS_C_CHECK_H_
#define QX_TESTS_C_CHECK_H_

#include <stdio.h>
#include <string.h>

/* The case being run, printed with every failure: set it at each row. */
static char const* c_check_row = "";
static int c_check_failures = 0;

static inline void c_check_fail(char const* file, int line, char const* what) {
  fprintf(stderr, "%s:%d: [%s] %s\n", file, line, c_check_row, what);
  ++c_check_failures;
}

static inline void c_check_int(char const* file, int line, char const* what, long long actual,
                               long long expected) {
  if (actual == expected) return;
  fprintf(stderr, "%s:%d: [%s] %s is %lld, expected %lld\n", file, line, c_check_row, what, actual,
          expected);
  ++c_check_failures;
}

/* NULL stands apart from every text, the empty one included. */
static inline void c_check_text(char const* file, int line, char const* what, char const* actual,
                                char const* expected) {
  if (actual == expected) return;
  if (actual != NULL && expected != NULL && strcmp(actual, expected) == 0) return;
  fprintf(stderr, "%s:%d: [%s] %s is %s%s%s, expected %s%s%s\n", file, line, c_check_row, what,
          actual ? "\"" : "", actual ? actual : "NULL", actual ? "\"" : "", expected ? "\"" : "",
          expected ? expected : "NULL", expected ? "\"" : "");
  ++c_check_failures;
}

static inline int c_check_status(void) {
  if (c_check_failures == 0) return 0;
  fprintf(stderr, "%d checks failed\n", c_check_failures);
  return 1;
}

#define CHECK(condition) \
  ((condition) ? (void)0 : c_check_fail(__FILE__, __LINE__, "failed: " #condition))
#define CHECK_INT(actual, expected) c_check_int(__FILE__, __LINE__, #actual, (actual), (expected))
#define CHECK_TEXT(actual, expected) c_check_text(__FILE__, __LINE__, #actual, (actual), (expected))

#endif /* QX_TESTS_C_CHECK_H_ */
