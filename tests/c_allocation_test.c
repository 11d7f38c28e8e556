/* SPDX-License-Identifier: Apache-2.0 */
/* Failures reached from C: a buffer the library does not obtain from the
 * nothrow new[], std::bad_alloc thrown by the plain new at each allocation of
 * an operation in turn, and exceptions thrown by a C++ event handler. Each
 * comes back as the result the C header documents, and each record is left
 * usable; leaks show under the sanitizer and valgrind runs. */
#include <stddef.h>
#include <string.h>

#include "appclient/qxappclient_c.h"
#include "c_check.h"
#include "c_injector.h"

/* Longer than the 15 characters a std::string keeps in place, so that
 * storing it allocates. */
static char const long_text[] = "a-text-that-does-not-fit-in-place";

static qx_app_t* named_record(void) {
  qx_app_t* app = qx_app_create();
  CHECK(app != NULL);
  CHECK_INT(qx_app_init_names(app, "scope", "client01", 7, "sub", "set"), QX_OK);
  CHECK_INT(qx_app_set_short_client(app, long_text), QX_OK);
  CHECK_INT(qx_app_set_app_type_name(app, long_text), QX_OK);
  return app;
}

/* The nothrow new[] failing at its first call, in each operation that takes
 * a buffer from it: the record goes on without the buffer. */
static void buffer_not_obtained(void) {
  qx_app_t* app = named_record();
  qx_app_t* copy;
  qx_app_t* target = qx_app_create();
  NWApplication msg;
  memset(&msg, 0, sizeof msg);

  c_check_row = "named init";
  inject_null_buffer_at(1);
  CHECK_INT(qx_app_init_names(app, "scope", "client02", 7, "sub", "set"), QX_REFUSED);
  CHECK_INT(inject_null_buffer_at(0), 1);
  CHECK_TEXT(qx_app_get_client(app), NULL);

  CHECK_INT(qx_app_init_names(app, "scope", "client01", 7, "sub", "set"), QX_OK);
  c_check_row = "copy";
  inject_null_buffer_at(1);
  copy = qx_app_copy(app);
  CHECK_INT(inject_null_buffer_at(0), 1);
  CHECK(copy != NULL);
  CHECK_TEXT(qx_app_get_client(copy), NULL);
  CHECK_TEXT(qx_app_get_subclient(copy), "sub");

  c_check_row = "assignment";
  inject_null_buffer_at(1);
  CHECK_INT(qx_app_assign(target, app), QX_OK);
  CHECK_INT(inject_null_buffer_at(0), 1);
  CHECK_TEXT(qx_app_get_client(target), NULL);
  CHECK_TEXT(qx_app_get_subclient(target), "sub");

  /* The scope name is filled, the client name is not: the message holds
   * what was filled, and its release takes it back. */
  c_check_row = "session message";
  inject_null_buffer_at(2);
  CHECK_INT(qx_app_construct_session_msg(app, &msg), QX_REFUSED);
  CHECK_INT(inject_null_buffer_at(0), 2);
  CHECK_TEXT(msg.scopeName, "scope");
  CHECK(msg.clientName == NULL && msg.hasNames == 0);
  CHECK_INT(qx_app_release_session_msg(&msg), QX_OK);
  CHECK(msg.scopeName == NULL);

  qx_app_destroy(app);
  qx_app_destroy(copy);
  qx_app_destroy(target);
}

/* Operations whose allocations the plain new makes, run on a source with
 * names and a fresh target; each returns its status, a record made standing
 * for QX_OK and none for QX_NO_MEMORY. */
static int create(qx_app_t* source, qx_app_t* target) {
  qx_app_t* made = qx_app_create();
  (void)source;
  (void)target;
  qx_app_destroy(made);
  return made != NULL ? QX_OK : QX_NO_MEMORY;
}

static int copy(qx_app_t* source, qx_app_t* target) {
  qx_app_t* made = qx_app_copy(source);
  (void)target;
  qx_app_destroy(made);
  return made != NULL ? QX_OK : QX_NO_MEMORY;
}

static int assign(qx_app_t* source, qx_app_t* target) {
  int const status = qx_app_assign(target, source);
  if (status == QX_OK) CHECK_INT(qx_app_compare(target, source), 1);
  return status;
}

static int set_short_client(qx_app_t* source, qx_app_t* target) {
  int const status = qx_app_set_short_client(target, long_text);
  /* A string member that could not grow keeps its text. */
  CHECK_TEXT(qx_app_get_short_client(target), status == QX_OK ? long_text : "");
  (void)source;
  return status;
}

static int ignore_event(qx_app_t const* app, int code, int const* arguments, int argument_count,
                        void* context) {
  (void)app;
  (void)code;
  (void)arguments;
  (void)argument_count;
  (void)context;
  return 0;
}

static int install_handler(qx_app_t* source, qx_app_t* target) {
  qx_handler_t* const installed = qx_handler_install(ignore_event, NULL);
  (void)source;
  (void)target;
  return installed != NULL ? qx_handler_remove(installed) : QX_NO_MEMORY;
}

struct throwing_row {
  char const* name;
  int (*run)(qx_app_t* source, qx_app_t* target);
};

/* Each allocation of each operation throws in turn, until a run meets none. */
static void bad_alloc_at_each_point(void) {
  static struct throwing_row const rows[] = {
      {"create", create},
      {"copy", copy},
      {"assign", assign},
      {"set short client", set_short_client},
      {"install a handler", install_handler},
  };
  qx_app_t* source = named_record();
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    int point;
    int thrown = 0;
    c_check_row = rows[i].name;
    for (point = 1; point < 16; ++point) {
      qx_app_t* target = qx_app_create();
      int status;
      inject_bad_alloc_at(point);
      status = rows[i].run(source, target);
      qx_app_destroy(target);
      if (inject_bad_alloc_at(0) < point) {
        CHECK_INT(status, QX_OK);
        break;
      }
      CHECK_INT(status, QX_NO_MEMORY);
      ++thrown;
    }
    CHECK(thrown > 0 && point < 16);
  }
  qx_app_destroy(source);
}

struct handler_row {
  char const* name;
  enum injected_throw what;
  int expected;
};

/* An exception from a C++ event handler stops at the C function that raised
 * the event. */
static void handler_throws(void) {
  static struct handler_row const rows[] = {
      {"handler throws std::bad_alloc", THROW_BAD_ALLOC, QX_NO_MEMORY},
      {"handler throws std::runtime_error", THROW_RUNTIME_ERROR, QX_EXCEPTION},
  };
  qx_app_t* app = named_record();
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    NWApplication msg;
    memset(&msg, 0, sizeof msg);
    c_check_row = rows[i].name;
    inject_handler_throwing(rows[i].what);
    CHECK_INT(qx_app_init_names(app, NULL, "client02", 7, "sub", "set"), rows[i].expected);
    CHECK_INT(qx_app_init_number(app, "1234567890123456789012345"), rows[i].expected);
    inject_null_buffer_at(1);
    CHECK_INT(qx_app_construct_session_msg(app, &msg), rows[i].expected);
    inject_null_buffer_at(1);
    CHECK(qx_app_copy(app) == NULL);
    inject_null_buffer_at(0);
    inject_handler_throwing(THROW_NOTHING);
    CHECK(msg.scopeName == NULL);
    CHECK_TEXT(qx_app_get_client(app), "client01");
  }
  qx_app_destroy(app);
}

int main(void) {
  buffer_not_obtained();
  bad_alloc_at_each_point();
  handler_throws();
  return c_check_status();
}
