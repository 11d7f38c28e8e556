/* SPDX-License-Identifier: Apache-2.0 */
/* Failures reached from C: a buffer the library does not obtain from the
 * nothrow new[], std::bad_alloc thrown by the plain new at each allocation of
 * an operation in turn, and exceptions thrown by a C++ event handler. Each
 * comes back as the status the C header documents, each reads as a failure
 * in C's own idiom, and each record is left usable; leaks show under the
 * sanitizer and valgrind runs. */
#include <stddef.h>
#include <string.h>

#include "appclient/qxappclient_c.h"
#include "events/evevent_c.h"
#include "support/c_check.h"
#include "support/c_injector.h"

/* Longer than the 15 characters a std::string keeps in place, so that
 * storing it allocates. */
static char const long_text[] = "a-text-that-does-not-fit-in-place";

/* A message as received, with names only. */
static char received_scope[] = "scope";
static char received_client[] = "client02";
static char received_instance[] = "instance";
static char received_subclient[] = "sub";
static char received_backup_set[] = "set";
static NWApplication const received = {received_scope,
                                       received_client,
                                       7,
                                       received_subclient,
                                       received_instance,
                                       received_backup_set,
                                       NULL,
                                       1,
                                       0};

static qx_app_t* named_record(void) {
  qx_app_t* app = NULL;
  CHECK_INT(qx_app_create(&app), QX_OK);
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
  qx_app_t* copy = NULL;
  qx_app_t* target = NULL;
  NWApplication msg;
  memset(&msg, 0, sizeof msg);
  CHECK_INT(qx_app_create(&target), QX_OK);

  c_check_row = "named init";
  inject_null_buffer_at(1);
  CHECK_INT(qx_app_init_names(app, "scope", "client02", 7, "sub", "set"), QX_REFUSED);
  CHECK_INT(inject_null_buffer_at(0), 1);
  CHECK_TEXT(qx_app_get_client(app), NULL);

  CHECK_INT(qx_app_init_names(app, "scope", "client01", 7, "sub", "set"), QX_OK);
  c_check_row = "copy";
  inject_null_buffer_at(1);
  CHECK_INT(qx_app_copy(app, &copy), QX_OK);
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

  /* A record made from a received message stays as it was. */
  c_check_row = "received message";
  inject_null_buffer_at(1);
  CHECK_INT(qx_app_init_from_session_msg(app, &received), QX_REFUSED);
  CHECK_INT(inject_null_buffer_at(0), 1);
  CHECK_TEXT(qx_app_get_client(app), "client01");
  CHECK_TEXT(qx_app_get_instance(app), "");

  qx_app_destroy(app);
  qx_app_destroy(copy);
  qx_app_destroy(target);
}

/* Operations whose allocations the plain new makes, run on a source with
 * names and a fresh target; each returns its status. */
static int create(qx_app_t* source, qx_app_t* target) {
  qx_app_t* made = target;
  int const status = qx_app_create(&made);
  (void)source;
  CHECK(status == QX_OK ? made != NULL : made == NULL);
  qx_app_destroy(made);
  return status;
}

static int copy(qx_app_t* source, qx_app_t* target) {
  qx_app_t* made = target;
  int const status = qx_app_copy(source, &made);
  CHECK(status == QX_OK ? made != NULL : made == NULL);
  qx_app_destroy(made);
  return status;
}

static int assign(qx_app_t* source, qx_app_t* target) {
  int same = 0;
  int const status = qx_app_assign(target, source);
  if (status == QX_OK) {
    CHECK_INT(qx_app_compare(target, source, &same), QX_OK);
    CHECK_INT(same, 1);
  }
  return status;
}

static int set_short_client(qx_app_t* source, qx_app_t* target) {
  int status;
  /* A reason beforehand, which QX_NO_MEMORY must not leave standing. */
  CHECK_INT(qx_app_set_app_type_name(target, NULL), QX_REFUSED);
  status = qx_app_set_short_client(target, long_text);
  CHECK_INT(qx_app_last_refusal(target), 0);
  /* A string member that could not grow keeps its text. */
  CHECK_TEXT(qx_app_get_short_client(target), status == QX_OK ? long_text : "");
  (void)source;
  return status;
}

static int ignore_event(void const* source, int code, int const* arguments, int argument_count,
                        void* context) {
  (void)source;
  (void)code;
  (void)arguments;
  (void)argument_count;
  (void)context;
  return 0;
}

static int install_handler(qx_app_t* source, qx_app_t* target) {
  ev_handler_t* installed = (ev_handler_t*)(void*)target;
  int const status = ev_handler_install(ignore_event, NULL, &installed);
  (void)source;
  if (status != EV_OK) {
    CHECK(installed == NULL);
    return status;
  }
  CHECK(installed != NULL);
  return ev_handler_remove(installed);
}

struct throwing_row {
  char const* name;
  int (*run)(qx_app_t* source, qx_app_t* target);
  int ok;        /* its status when nothing throws */
  int no_memory; /* its status when an allocation throws */
};

/* Each allocation of each operation throws in turn, until a run meets none. */
static void bad_alloc_at_each_point(void) {
  static struct throwing_row const rows[] = {
      {"create", create, QX_OK, QX_NO_MEMORY},
      {"copy", copy, QX_OK, QX_NO_MEMORY},
      {"assign", assign, QX_OK, QX_NO_MEMORY},
      {"set short client", set_short_client, QX_OK, QX_NO_MEMORY},
      {"install a handler", install_handler, EV_OK, EV_NO_MEMORY},
  };
  qx_app_t* source = named_record();
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    int point;
    int thrown = 0;
    c_check_row = rows[i].name;
    for (point = 1; point < 16; ++point) {
      qx_app_t* target = NULL;
      int status;
      CHECK_INT(qx_app_create(&target), QX_OK);
      inject_bad_alloc_at(point);
      status = rows[i].run(source, target);
      qx_app_destroy(target);
      if (inject_bad_alloc_at(0) < point) {
        CHECK_INT(status, rows[i].ok);
        break;
      }
      CHECK_INT(status, rows[i].no_memory);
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
    qx_app_t* copy = app;
    memset(&msg, 0, sizeof msg);
    c_check_row = rows[i].name;
    inject_handler_throwing(rows[i].what);
    /* The reason is set before the event is raised, yet an exception from
     * the handler leaves none on the handle: only QX_REFUSED has one. */
    CHECK_INT(qx_app_set_short_client(app, NULL), QX_REFUSED);
    CHECK_INT(qx_app_init_names(app, NULL, "client02", 7, "sub", "set"), rows[i].expected);
    CHECK_INT(qx_app_last_refusal(app), 0);
    CHECK_INT(qx_app_init_number(app, "1234567890123456789012345"), rows[i].expected);
    inject_null_buffer_at(1);
    CHECK_INT(qx_app_construct_session_msg(app, &msg), rows[i].expected);
    inject_null_buffer_at(1);
    CHECK_INT(qx_app_init_from_session_msg(app, &received), rows[i].expected);
    inject_null_buffer_at(1);
    CHECK_INT(qx_app_copy(app, &copy), rows[i].expected);
    CHECK(copy == NULL);
    inject_null_buffer_at(0);
    inject_handler_throwing(THROW_NOTHING);
    CHECK(msg.scopeName == NULL);
    CHECK_TEXT(qx_app_get_client(app), "client01");
  }
  qx_app_destroy(app);
}

struct failure_row {
  char const* name;
  char const* family; /* "qx" or "ev": the header whose statuses it is */
  int status;         /* what a real call returned */
  int expected;       /* the failure it must be */
  int ok;             /* that header's success */
};

static struct failure_row failure_rows[8];
static size_t failure_count = 0;

static void failure(char const* name, char const* family, int status, int expected, int ok) {
  struct failure_row const row = {name, family, status, expected, ok};
  failure_rows[failure_count++] = row;
}

/* Each failure status, as a real call returns it, is taken as a failure by
 * `if (status)` and by `if (status != QX_OK)`, as the headers recommend, and
 * no two failures of one header share a code. */
static void failures_read_as_failures(void) {
  qx_app_t* app = named_record();
  qx_app_t* made = NULL;
  ev_handler_t* first = NULL;
  ev_handler_t* second = NULL;
  size_t i, j;

  c_check_row = "success";
  if (qx_app_init_number(app, "1:2")) c_check_fail(__FILE__, __LINE__, "QX_OK read as a failure");

  failure("QX_REFUSED", "qx", qx_app_init_number(app, "1234567890123456789012345"), QX_REFUSED,
          QX_OK);
  inject_bad_alloc_at(1);
  failure("QX_NO_MEMORY", "qx", qx_app_create(&made), QX_NO_MEMORY, QX_OK);
  inject_bad_alloc_at(0);
  inject_handler_throwing(THROW_RUNTIME_ERROR);
  failure("QX_EXCEPTION", "qx", qx_app_init_names(app, NULL, "client02", 7, "sub", "set"),
          QX_EXCEPTION, QX_OK);
  inject_handler_throwing(THROW_NOTHING);
  failure("QX_NULL_HANDLE", "qx", qx_app_init_number(NULL, "1:2"), QX_NULL_HANDLE, QX_OK);

  CHECK_INT(ev_handler_install(ignore_event, NULL, &first), EV_OK);
  CHECK_INT(ev_handler_install(ignore_event, NULL, &second), EV_OK);
  failure("EV_REFUSED", "ev", ev_handler_remove(first), EV_REFUSED, EV_OK);
  CHECK_INT(ev_handler_remove(second), EV_OK);
  CHECK_INT(ev_handler_remove(first), EV_OK);
  inject_bad_alloc_at(1);
  failure("EV_NO_MEMORY", "ev", ev_handler_install(ignore_event, NULL, &first), EV_NO_MEMORY,
          EV_OK);
  inject_bad_alloc_at(0);
  failure("EV_NULL_ARGUMENT", "ev", ev_handler_remove(NULL), EV_NULL_ARGUMENT, EV_OK);

  for (i = 0; i < failure_count; ++i) {
    struct failure_row const* row = &failure_rows[i];
    int by_truth = 0, by_comparison = 0;
    c_check_row = row->name;
    CHECK_INT(row->status, row->expected);
    if (row->status) by_truth = 1;
    if (row->status != row->ok) by_comparison = 1;
    CHECK(by_truth);
    CHECK(by_comparison);
    for (j = 0; j < i; ++j) {
      if (strcmp(failure_rows[j].family, row->family) == 0)
        CHECK(failure_rows[j].status != row->status);
    }
  }
  qx_app_destroy(app);
}

int main(void) {
  buffer_not_obtained();
  bad_alloc_at_each_point();
  handler_throws();
  failures_read_as_failures();
  return c_check_status();
}
