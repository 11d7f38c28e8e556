/* SPDX-License-Identifier: Apache-2.0 */
/* The C interface walked as a C component uses it: a named identity, the
 * ids, a number string, the session message sent and received, compare, copy
 * and assignment, an index of known applications,
 * a refusal, C event handlers through the stand-in's bridge, and the null
 * handles the C layer answers for itself. Built as C99 and as C11; it exits
 * 0 when every check holds. */
#include <stddef.h>
#include <string.h>

#include "appclient/qxappclient_c.h"
#include "events/evevent_c.h"
#include "support/c_check.h"

/* A subclient name of 1024 characters: one over the limit. */
static char long_name[1025];

/* Needs the fresh record from main and leaves it as later functions expect it: scope "scope",
   client "client01", type -7, instance "instance", subclient "subclient", backup set "backupset".
   Changing one of these names here breaks the checks on the message, the received record, the copy
   and the refusals. */
static void named_identity_and_ids(qx_app_t* app) {
  int client = -1, instance = -1, subclient = -1, backup_set = -1;
  c_check_row = "named identity and ids";
  CHECK_INT(qx_app_init_names_with_instance(app, "scope", "client01", -7, "instance", "subclient",
                                            "backupset"),
            QX_OK);
  CHECK_TEXT(qx_app_get_client(app), "client01");
  CHECK_TEXT(qx_app_get_instance(app), "instance");
  CHECK_TEXT(qx_app_get_subclient(app), "subclient");
  CHECK_TEXT(qx_app_get_backup_set(app), "backupset");
  CHECK_INT(qx_app_get_app_type(app), -7);
  /* Both texts are set here so that the five-argument init at the end has something to empty; on a
     record where they were already empty those checks would prove nothing. */
  CHECK_INT(qx_app_set_short_client(app, "c01"), QX_OK);
  CHECK_INT(qx_app_set_app_type_name(app, "payroll"), QX_OK);
  CHECK_TEXT(qx_app_get_short_client(app), "c01");
  CHECK_TEXT(qx_app_get_app_type_name(app), "payroll");

  CHECK_INT(qx_app_set_numerics_with_instance(app, 1, 2, 3, 4), QX_OK);
  /* The four variables start at -1, a value not among the ids set, so an id that was not written
     would show. */
  CHECK_INT(qx_app_get_numerics_with_instance(app, &client, &instance, &subclient, &backup_set),
            QX_OK);
  CHECK(client == 1 && instance == 2 && subclient == 3 && backup_set == 4);
  /* Three ids leave the instance id as it is; a null pointer skips its id. */
  CHECK_INT(qx_app_set_numerics(app, 10, 30, 40), QX_OK);
  /* The variable still holds 3 from the read above while the record now holds 30. Putting it back
     to -1 shows that the NULL argument left it alone: a write would make it 30. */
  subclient = -1;
  CHECK_INT(qx_app_get_numerics(app, &client, NULL, &backup_set), QX_OK);
  CHECK(client == 10 && subclient == -1 && backup_set == 40);
  CHECK_INT(qx_app_get_client_id(app), 10);
  /* Still 2 from the four-id setter, because the three-id setter takes no instance id. */
  CHECK_INT(qx_app_get_instance_id(app), 2);
  CHECK_INT(qx_app_get_subclient_id(app), 30);
  CHECK_INT(qx_app_get_bkp_set_id(app), 40);

  /* The five-argument init empties the short client and type names. */
  CHECK_INT(qx_app_init_names(app, "scope", "client01", -7, "subclient", "backupset"), QX_OK);
  CHECK_TEXT(qx_app_get_short_client(app), "");
  CHECK_TEXT(qx_app_get_app_type_name(app), "");
  /* The init without an instance argument keeps the instance name from the seven-argument one. The
     session message checks rely on that. */
  CHECK_TEXT(qx_app_get_instance(app), "instance");
}

/* Must run before anything gives the record a number, since the first check expects NULL, and not
   an empty text, from a record that has only names. It ends with "12:345" stored, which the later
   functions read back. */
static void number_string(qx_app_t* app) {
  c_check_row = "number string";
  CHECK_TEXT(qx_app_get_app_number_string(app), NULL);
  CHECK_INT(qx_app_init_number(app, "12:345"), QX_OK);
  CHECK_TEXT(qx_app_get_app_number_string(app), "12:345");
  /* The string is split at the colon: "12:345" gives 12 as the first id and 345 as the application
     number. */
  CHECK_INT(qx_app_get_vorlen_id(app), 12);
  CHECK_INT(qx_app_get_app_number(app), 345);
  /* The setter has to bring the parsed number along with the text, so the number goes from 345 to
     346. The last call puts "12:345" back for the functions that follow. */
  CHECK_INT(qx_app_set_number_string(app, "12:346"), QX_OK);
  CHECK_INT(qx_app_get_app_number(app), 346);
  CHECK_INT(qx_app_set_number_string(app, "12:345"), QX_OK);
}

/* Builds a message from the names and the number that the two functions before it left in the
   record, so both flags are expected to be 1. */
static void session_message(qx_app_t* app) {
  NWApplication msg;
  c_check_row = "session message";
  memset(&msg, 0, sizeof msg);
  CHECK_INT(qx_app_construct_session_msg(app, &msg), QX_OK);
  CHECK_TEXT(msg.scopeName, "scope");
  CHECK_TEXT(msg.clientName, "client01");
  CHECK_INT(msg.appType, -7);
  CHECK_TEXT(msg.instanceName, "instance");
  CHECK_TEXT(msg.subclientName, "subclient");
  CHECK_TEXT(msg.backupSetName, "backupset");
  CHECK_TEXT(msg.numberString, "12:345");
  CHECK(msg.hasNames == 1 && msg.hasNumber == 1);
  CHECK_INT(qx_app_release_session_msg(&msg), QX_OK);
  /* Release also resets the caller's struct: the pointers checked here are null and the type and
     flags are 0 afterwards, so the struct holds no pointers to released texts. */
  CHECK(msg.scopeName == NULL && msg.clientName == NULL && msg.numberString == NULL);
  CHECK(msg.appType == 0 && msg.hasNames == 0 && msg.hasNumber == 0);
}

/* A record made from a received message names the application as the
 * message does; a message that says it carries neither part is refused. */
static void received_message(qx_app_t* app) {
  /* The receiving record starts out empty, so whatever it answers after the init came from the
     message. Comparing it with the sender then covers the whole trip from record to message to
     record. */
  NWApplication msg;
  qx_app_t* received = NULL;
  int answer = -1;
  c_check_row = "received message";
  memset(&msg, 0, sizeof msg);
  CHECK_INT(qx_app_construct_session_msg(app, &msg), QX_OK);
  CHECK_INT(qx_app_create(&received), QX_OK);
  CHECK_INT(qx_app_init_from_session_msg(received, &msg), QX_OK);
  CHECK_TEXT(qx_app_get_client(received), "client01");
  CHECK_TEXT(qx_app_get_instance(received), "instance");
  CHECK_TEXT(qx_app_get_app_number_string(received), "12:345");
  CHECK_INT(qx_app_get_app_type(received), -7);
  CHECK_INT(qx_app_compare(received, app, &answer), QX_OK);
  CHECK_INT(answer, 1);
  /* Only the flags change; the texts are still in the message. The refusal therefore follows from
     the flags, and the client name read afterwards shows that the refused init left the earlier
     identity in place. */
  msg.hasNames = 0;
  msg.hasNumber = 0;
  CHECK_INT(qx_app_init_from_session_msg(received, &msg), QX_REFUSED);
  CHECK_TEXT(qx_app_get_client(received), "client01");
  /* The flags go back to the values construct gave them, so that release gets the message as it
     was built. */
  msg.hasNames = 1;
  msg.hasNumber = 1;
  CHECK_INT(qx_app_release_session_msg(&msg), QX_OK);
  qx_app_destroy(received);
}

/* compare's answer, which comes through its out-parameter; -1 when the
 * call failed. */
static int same(qx_app_t const* app, qx_app_t const* other) {
  int answer = -1;
  CHECK_INT(qx_app_compare(app, other, &answer), QX_OK);
  return answer;
}

/* Takes two ways to duplicate a record, a new one through copy and an existing one through assign,
   and checks that the result compares equal but has its own state. The original is only read, so
   it goes on unchanged to the next functions. */
static void compare_copy_assign(qx_app_t* app) {
  qx_app_t* copy = NULL;
  qx_app_t* other = NULL;
  c_check_row = "compare, copy and assignment";
  CHECK_INT(qx_app_copy(app, &copy), QX_OK);
  CHECK_INT(qx_app_create(&other), QX_OK);
  CHECK(copy != NULL && other != NULL);
  CHECK_INT(same(app, copy), 1);
  CHECK_INT(same(app, other), 0);
  /* Changing the number of the copy alone turns the answer from 1 to 0. That shows both that the
     number counts in the comparison and that the copy does not write through to the original. */
  CHECK_INT(qx_app_set_number_string(copy, "12:346"), QX_OK);
  CHECK_INT(same(app, copy), 0);
  CHECK_INT(qx_app_assign(other, app), QX_OK);
  CHECK_INT(same(app, other), 1);
  CHECK_TEXT(qx_app_get_client(other), "client01");
  /* Compares the pointers, not the texts: the assigned record must hold its own client name, or
     destroying one record would take the text from the other. */
  CHECK(qx_app_get_client(other) != qx_app_get_client(app));
  qx_app_destroy(copy);
  qx_app_destroy(other);
}

/* Two records with the same names under two keys, and one with other names:
 * find gives the two, ascending, and their number even when given room for
 * fewer. */
static void known_applications(void) {
  /* Uses records of its own and leaves the shared one alone. The value 99 marks outputs not yet
     written, and -1 does the same for the flags, so a check can tell "left alone" from "written as
     0". */
  qx_index_t* index = NULL;
  qx_app_t* known = NULL;
  qx_app_t* probe = NULL;
  uint64_t keys[3] = {99, 99, 99};
  size_t found = 99;
  int removed = -1;
  int added = -1;
  int held = -1;
  c_check_row = "known applications";
  CHECK_INT(qx_index_create(&index), QX_OK);
  CHECK(qx_index_bytes(index) == 0);
  CHECK_INT(qx_app_create(&known), QX_OK);
  CHECK_INT(qx_app_create(&probe), QX_OK);
  CHECK_INT(qx_app_init_names(known, "scope", "client01", 7, "sub", "set"), QX_OK);
  CHECK_INT(qx_index_add(index, 30, known, &added), QX_OK);
  CHECK_INT(added, 1);
  /* The out-parameter of add may be NULL, unlike those of remove and contains, which are refused
     further down. */
  CHECK_INT(qx_index_add(index, 4, known, NULL), QX_OK);
  /* The same record is renamed and added again under key 5. Keys 30 and 4 must keep the client01
     names they were added with, which the find below confirms: the index does not follow later
     changes to a record. */
  CHECK_INT(qx_app_init_names(known, "scope", "client02", 7, "sub", "set"), QX_OK);
  CHECK_INT(qx_index_add(index, 5, known, &added), QX_OK);
  CHECK_INT(added, 1);
  /* Adding under a key already held is done, not refused, but reports 0 because no new entry came
     about. The index stays at the three keys 4, 5 and 30. */
  CHECK_INT(qx_index_add(index, 5, known, &added), QX_OK);
  CHECK_INT(added, 0);
  CHECK(qx_index_bytes(index) > 0);
  CHECK_INT(qx_index_contains(index, 30, &held), QX_OK);
  CHECK_INT(held, 1);
  CHECK_INT(qx_index_contains(index, 31, &held), QX_OK);
  CHECK_INT(held, 0);
  /* With room for two of three keys, the two smallest are written, the third slot keeps its 99,
     and found still says 3. A caller can so learn how much room to provide. */
  CHECK_INT(qx_index_keys(index, keys, 2, &found), QX_OK);
  CHECK(found == 3 && keys[0] == 4 && keys[1] == 5 && keys[2] == 99);
  CHECK_INT(qx_index_keys(index, keys, 3, &found), QX_OK);
  CHECK(found == 3 && keys[0] == 4 && keys[1] == 5 && keys[2] == 30);
  /* A NULL array goes with a room of 0 and asks for the count alone. With a room of 1 the same
     NULL is refused, as checked below. */
  CHECK_INT(qx_index_keys(index, NULL, 0, &found), QX_OK);
  CHECK(found == 3);
  keys[0] = keys[1] = keys[2] = 99;
  /* Scope and client are written in other letter case than in the index, and the two client01
     entries are still found. Key 5, with client02, stays out. */
  CHECK_INT(qx_app_init_names(probe, "SCOPE", "Client01", 7, "sub", "set"), QX_OK);
  CHECK_INT(qx_index_find(index, probe, keys, 1, &found), QX_OK);
  CHECK(found == 2 && keys[0] == 4 && keys[1] == 99);
  CHECK_INT(qx_index_find(index, probe, keys, 2, &found), QX_OK);
  CHECK(found == 2 && keys[0] == 4 && keys[1] == 30);
  CHECK_INT(qx_index_find(index, probe, NULL, 0, &found), QX_OK);
  CHECK(found == 2);
  /* Removing reports through its flag whether the key was there. The second removal of key 4 is
     therefore done as well, with 0, and the size falls only once, from 3 to 2. */
  CHECK_INT(qx_index_remove(index, 4, &removed), QX_OK);
  CHECK_INT(removed, 1);
  CHECK_INT(qx_index_remove(index, 4, &removed), QX_OK);
  CHECK_INT(removed, 0);
  CHECK(qx_index_size(index) == 2);

  /* From here on the calls miss a handle or a needed pointer. The marker 99 is set again because
     the finds above wrote to found; the checks after each group show that a refused call wrote
     nothing. */
  found = 99;
  CHECK_INT(qx_index_find(index, probe, NULL, 1, &found), QX_NULL_HANDLE);
  CHECK_INT(qx_index_find(NULL, probe, keys, 2, &found), QX_NULL_HANDLE);
  CHECK_INT(qx_index_find(index, NULL, keys, 2, &found), QX_NULL_HANDLE);
  CHECK_INT(qx_index_find(index, probe, keys, 2, NULL), QX_NULL_HANDLE);
  CHECK(found == 99);
  CHECK_INT(qx_index_add(NULL, 1, probe, &added), QX_NULL_HANDLE);
  CHECK_INT(qx_index_add(index, 1, NULL, &added), QX_NULL_HANDLE);
  CHECK_INT(qx_index_remove(NULL, 5, &removed), QX_NULL_HANDLE);
  CHECK_INT(qx_index_remove(index, 5, NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_index_create(NULL), QX_NULL_HANDLE);
  CHECK(qx_index_size(NULL) == 0 && qx_index_size(index) == 2);
  keys[0] = 99;
  CHECK_INT(qx_index_contains(NULL, 5, &held), QX_NULL_HANDLE);
  CHECK_INT(qx_index_contains(index, 5, NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_index_keys(NULL, keys, 2, &found), QX_NULL_HANDLE);
  CHECK_INT(qx_index_keys(index, NULL, 1, &found), QX_NULL_HANDLE);
  CHECK_INT(qx_index_keys(index, keys, 2, NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_index_reserve(NULL, 5), QX_NULL_HANDLE);
  CHECK_INT(qx_index_clear(NULL), QX_NULL_HANDLE);
  CHECK(qx_index_bytes(NULL) == 0);
  /* The outputs are checked after the whole group: found and the first key keep 99, and held keeps
     the 0 from the lookup of key 31. */
  CHECK(found == 99 && keys[0] == 99 && held == 0);

  c_check_row = "known applications: clear and reserve";
  CHECK_INT(qx_index_clear(index), QX_OK);
  /* Clearing brings the byte count back to 0 as well as the size, and the index stays usable: the
     find that follows is done and finds nothing. */
  CHECK(qx_index_size(index) == 0 && qx_index_bytes(index) == 0);
  CHECK_INT(qx_index_find(index, probe, keys, 2, &found), QX_OK);
  CHECK(found == 0);
  /* Reserving takes memory without adding entries, so bytes grow while the size stays 0. */
  CHECK_INT(qx_index_reserve(index, 100), QX_OK);
  CHECK(qx_index_size(index) == 0 && qx_index_bytes(index) > 0);
  /* The cast comes before the addition: with a 64-bit size_t the sum is 4294967296, one more than
     the limit in the text below, while in 32 bits it would wrap to 0 and ask for nothing. */
  CHECK_INT(qx_index_reserve(index, (size_t)UINT32_MAX + 1), QX_INDEX_FULL);
  CHECK_TEXT(qx_status_text(QX_INDEX_FULL),
             "the index holds 2^32 - 1 entries, or a text 2^32 - 1 holders");
#ifdef QX_INDEX_LIMIT
  /* This build holds at most QX_INDEX_LIMIT entries. */
  {
    uint64_t key;
    /* Kept to show that a refused reserve leaves the memory in use as it was. */
    size_t const bytes = qx_index_bytes(index);
    CHECK_INT(qx_index_reserve(index, QX_INDEX_LIMIT + 1), QX_INDEX_FULL);
    CHECK(qx_index_bytes(index) == bytes);
    /* The index was cleared above, so keys 0 to QX_INDEX_LIMIT - 1 fill it exactly. The loop
       leaves key equal to QX_INDEX_LIMIT, a key not yet held, and the next add uses it to go one
       over. */
    for (key = 0; key < QX_INDEX_LIMIT; ++key) {
      CHECK_INT(qx_index_add(index, key, known, NULL), QX_OK);
    }
    added = -1;
    CHECK_INT(qx_index_add(index, key, known, &added), QX_INDEX_FULL);
    CHECK_INT(added, -1);
    /* A replacing add of texts not at their limit is done. */
    CHECK_INT(qx_app_init_number(probe, "1:1"), QX_OK);
    /* Key 0 is already held, so this add needs no new entry and works in a full index. It reports
       0 and the size stays at the limit. */
    CHECK_INT(qx_index_add(index, 0, probe, &added), QX_OK);
    CHECK_INT(added, 0);
    CHECK(qx_index_size(index) == QX_INDEX_LIMIT);
  }
#endif
  qx_index_destroy(NULL);
  qx_index_destroy(index);
  qx_app_destroy(known);
  qx_app_destroy(probe);
}

/* Each refusal leaves its reason on the handle, whether it raised an event
 * or not, and the next call that is done forgets it. */
static void refusals(qx_app_t* app) {
  /* Static storage starts as zeros, so after 30 nines are written the 31st byte still ends the
     string. */
  static char thirty_nines[31];
  qx_app_t* copy = NULL;
  memset(thirty_nines, '9', 30);
  c_check_row = "refusals";
  /* The inits refused here must not store part of their arguments: each passes at least one value
     that differs from the record, and the client, subclient and number are read back at the end of
     the group. */
  CHECK_INT(qx_app_init_names(app, NULL, "client02", 1, "sub", "set"), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_EVENT_SCOPE_NAME_NULL);
  CHECK_TEXT(qx_refusal_text(qx_app_last_refusal(app)), "scope name missing");
  CHECK_INT(qx_app_init_names(app, "scope", "client02", 1, long_name, "set"), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_EVENT_SUBCLIENT_NAME_TOO_LONG);
  CHECK_INT(qx_app_init_names(app, long_name, "client02", 1, "sub", "set"), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_REFUSAL_SCOPE_NAME_TOO_LONG);
  CHECK_TEXT(qx_refusal_text(qx_app_last_refusal(app)), "scope name longer than 1023 characters");
  CHECK_INT(qx_app_init_number(app, "1234567890123456789012345"), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_EVENT_NUMBER_STRING_TOO_LONG);
  CHECK_INT(qx_app_init_number(app, NULL), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_REFUSAL_NUMBER_STRING_NULL);
  CHECK_TEXT(qx_app_get_client(app), "client01");
  CHECK_TEXT(qx_app_get_subclient(app), "subclient");
  CHECK_TEXT(qx_app_get_app_number_string(app), "12:345");

  c_check_row = "a setter that stores nothing";
  /* The setter has a refusal code of its own for a number that is too long, different from the one
     init gives for the 25 characters above. */
  CHECK_INT(qx_app_set_number_string(app, thirty_nines), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_REFUSAL_NUMBER_STRING_TOO_LONG_TO_SET);
  CHECK_INT(qx_app_set_number_string(app, NULL), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_REFUSAL_NUMBER_STRING_NULL);
  CHECK_TEXT(qx_app_get_app_number_string(app), "12:345");
  /* The short client has been empty since the five-argument init. Setting it first gives the
     refused NULL something to overwrite, so that "c01" read back means the old value was kept. */
  CHECK_INT(qx_app_set_short_client(app, "c01"), QX_OK);
  CHECK_INT(qx_app_set_short_client(app, NULL), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_REFUSAL_SHORT_CLIENT_NULL);
  CHECK_INT(qx_app_set_app_type_name(app, NULL), QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), QX_REFUSAL_APP_TYPE_NAME_NULL);
  CHECK_TEXT(qx_app_get_short_client(app), "c01");

  c_check_row = "a call that is done forgets the reason";
  /* The value is the one already stored, but the call is done and so resets the reason to 0. */
  CHECK_INT(qx_app_set_number_string(app, "12:345"), QX_OK);
  CHECK_INT(qx_app_last_refusal(app), 0);
  /* A new refusal is put in place first, because the point is the call after it: one answered with
     QX_NULL_HANDLE for a missing message also resets the reason, although it was not done. */
  CHECK_INT(qx_app_set_short_client(app, NULL), QX_REFUSED);
  CHECK_INT(qx_app_construct_session_msg(app, NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_app_last_refusal(app), 0);

  c_check_row = "a copy of a refused record was never refused";
  CHECK_INT(qx_app_init_number(app, NULL), QX_REFUSED);
  CHECK_INT(qx_app_copy(app, &copy), QX_OK);
  CHECK_INT(qx_app_last_refusal(copy), 0);
  /* The original keeps its reason although the copy was done: being copied from does not count as
     a call that forgets it. The new record starts at 0. */
  CHECK_INT(qx_app_last_refusal(app), QX_REFUSAL_NUMBER_STRING_NULL);
  qx_app_destroy(copy);
}

/* The version of the library loaded is that of the headers it was built
 * from, in its text and in its number. */
static void version(void) {
  c_check_row = "version";
  CHECK_TEXT(qx_version(), QXAPPCLIENT_VERSION_STRING);
  /* The number packs the three parts in decimal, two digits each for minor and patch: 1.2.3 would
     give 1 * 10000 + 2 * 100 + 3 = 10203. */
  CHECK_INT(QXAPPCLIENT_VERSION_NUMBER, QXAPPCLIENT_VERSION_MAJOR * 10000 +
                                            QXAPPCLIENT_VERSION_MINOR * 100 +
                                            QXAPPCLIENT_VERSION_PATCH);
}

/* What a C handler saw of the events it was called for, and what it does. */
struct seen {
  /* Runs on through the whole of the events function and is not reset between its parts, so the
     expected counts there build on each other. */
  int calls;
  void const* source;
  int code;
  int arguments[EV_EVENT_MAX_ARGUMENTS];
  int argument_count;
  qx_app_t const* app;   /* the record whose handle is the source, if any */
  char const* subclient; /* read through that handle during the call */
  int pass_on;           /* what the handler returns */
  /* Good for one call: the handler sets it back to NULL after using it. */
  ev_handler_t* remove;  /* removed from inside the next call when set */
  int removed;           /* what that removal returned */
};

/* Context is the struct seen given at installation, which must live as long as the handler is
   installed. What the event brought is recorded first, and only then may the handler remove
   itself. The return value decides whether the handler below is called: nonzero passes the event
   on, 0 ends it here. */
static int see_event(void const* source, int code, int const* arguments, int argument_count,
                     void* context) {
  struct seen* seen = context;
  int i;
  ++seen->calls;
  seen->source = source;
  seen->code = code;
  seen->argument_count = argument_count;
  /* Copies the values so that the checks can read them after the event is over. The array has
     EV_EVENT_MAX_ARGUMENTS places, so the loop relies on the count not exceeding that. */
  for (i = 0; i < argument_count; ++i) seen->arguments[i] = arguments[i];
  /* The source is compared with the handle, never converted to one. */
  if (seen->app != NULL && source == seen->app) seen->subclient = qx_app_get_subclient(seen->app);
  /* Removes a handler while the event is still being handled. The pointer is cleared right after,
     since a second removal would use a handle already given up. */
  if (seen->remove != NULL) seen->removed = ev_handler_remove(seen->remove);
  seen->remove = NULL;
  return seen->pass_on;
}

/* C handlers installed, chained and removed, in order and out of it. */
static void events(qx_app_t* app) {
  /* Both structs serve as handler contexts and live until the function returns, so the handlers
     have to be removed before that. Only the first gets the record, so only it reads the subclient
     during the call. */
  struct seen first, second;
  ev_handler_t* first_handler = NULL;
  ev_handler_t* second_handler = NULL;
  memset(&first, 0, sizeof first);
  memset(&second, 0, sizeof second);
  first.app = app;

  c_check_row = "events: a refusal with its argument";
  /* It replaced the line on standard error: passing on ends there. */
  first.pass_on = 1;
  CHECK_INT(ev_handler_install(see_event, &first, &first_handler), EV_OK);
  CHECK(first_handler != NULL);
  CHECK_INT(qx_app_init_names(app, "scope", "client02", 1, long_name, "set"), QX_REFUSED);
  CHECK_INT(first.calls, 1);
  CHECK(first.source == app);
  CHECK_INT(first.code, QX_EVENT_SUBCLIENT_NAME_TOO_LONG);
  CHECK_INT(first.argument_count, 1);
  /* The single argument is the length of the refused name, 1024 characters. */
  CHECK_INT(first.arguments[0], 1024);
  /* Read during the event, the record still has its old subclient: the refusal is raised before
     the new name is stored. */
  CHECK_TEXT(first.subclient, "subclient");

  c_check_row = "events: chained";
  second.pass_on = 1;
  CHECK_INT(ev_handler_install(see_event, &second, &second_handler), EV_OK);
  CHECK(second_handler != NULL);
  /* The handler installed last is called first. It returns 1, so the first handler sees the same
     event, and the counts become 1 and 2. */
  CHECK_INT(qx_app_init_number(app, "1234567890123456789012345"), QX_REFUSED);
  CHECK(second.calls == 1 && first.calls == 2);
  CHECK(second.code == QX_EVENT_NUMBER_STRING_TOO_LONG && second.argument_count == 0);
  CHECK_INT(first.code, QX_EVENT_NUMBER_STRING_TOO_LONG);
  /* Now the upper handler returns 0 and the event ends with it: its count rises to 2 while the
     first stays at 2. */
  second.pass_on = 0;
  CHECK_INT(qx_app_init_names(app, NULL, "client02", 1, "sub", "set"), QX_REFUSED);
  CHECK(second.calls == 2 && first.calls == 2);
  CHECK_INT(second.code, QX_EVENT_SCOPE_NAME_NULL);

  c_check_row = "events: removed out of order";
  /* The first handler lies under the second, which still passes events to it, so removal is
     refused and changes nothing. The next event proves it by reaching both, 3 and 3. */
  CHECK_INT(ev_handler_remove(first_handler), EV_REFUSED);
  second.pass_on = 1;
  CHECK_INT(qx_app_init_names(app, "scope", NULL, 1, "sub", "set"), QX_REFUSED);
  CHECK(second.calls == 3 && first.calls == 3);
  CHECK_INT(first.code, QX_EVENT_CLIENT_NAME_NULL);

  c_check_row = "events: removed in reverse order";
  /* Taking the upper handler off first works, and the lower one is then called directly: the
     counts are 3 and 4. With that one gone too, the init is still refused but its count stays at
     4. */
  CHECK_INT(ev_handler_remove(second_handler), EV_OK);
  CHECK_INT(qx_app_init_names(app, "scope", NULL, 1, "sub", "set"), QX_REFUSED);
  CHECK(second.calls == 3 && first.calls == 4);
  CHECK_INT(ev_handler_remove(first_handler), EV_OK);
  CHECK_INT(qx_app_init_names(app, "scope", NULL, 1, "sub", "set"), QX_REFUSED);
  CHECK_INT(first.calls, 4);

  c_check_row = "events: removed from inside its own call";
  CHECK_INT(ev_handler_install(see_event, &first, &first_handler), EV_OK);
  /* The handler gets its own handle to remove during the next event. That call still counts, as
     the fifth, and the removal succeeds; the refusal after it no longer reaches the handler. */
  first.remove = first_handler;
  CHECK_INT(qx_app_init_names(app, "scope", NULL, 1, "sub", "set"), QX_REFUSED);
  CHECK(first.calls == 5 && first.removed == EV_OK);
  CHECK_INT(qx_app_init_names(app, "scope", NULL, 1, "sub", "set"), QX_REFUSED);
  CHECK_INT(first.calls, 5);

  c_check_row = "events: no handler, no installation";
  first_handler = (ev_handler_t*)(void*)&first; /* not NULL: it must come back NULL */
  CHECK_INT(ev_handler_install(NULL, &first, &first_handler), EV_NULL_ARGUMENT);
  CHECK(first_handler == NULL);
  CHECK_INT(ev_handler_install(see_event, &first, NULL), EV_NULL_ARGUMENT);
  CHECK_INT(ev_handler_remove(NULL), EV_NULL_ARGUMENT);
}

/* The one rule of the C layer: a null handle reaches no member. */
static void null_handles(qx_app_t* app) {
  NWApplication msg;
  int id = -1;
  /* Starts as a known non-null pointer, so that the check after the refused copy can show the
     out-parameter was left as it was. This differs from ev_handler_install, which sets its
     out-parameter to NULL on a missing handler. */
  qx_app_t* made = app;
  c_check_row = "null handles";
  memset(&msg, 0, sizeof msg);
  CHECK_INT(qx_app_init_number(NULL, "1:2"), QX_NULL_HANDLE);
  CHECK_INT(qx_app_get_numerics(NULL, &id, &id, &id), QX_NULL_HANDLE);
  CHECK_INT(id, -1);
  CHECK_INT(qx_app_compare(app, NULL, &id), QX_NULL_HANDLE);
  CHECK_INT(qx_app_compare(NULL, app, &id), QX_NULL_HANDLE);
  CHECK_INT(qx_app_compare(app, app, NULL), QX_NULL_HANDLE);
  CHECK_INT(id, -1);
  CHECK_INT(qx_app_assign(app, NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_app_construct_session_msg(NULL, &msg), QX_NULL_HANDLE);
  CHECK_INT(qx_app_construct_session_msg(app, NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_app_release_session_msg(NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_app_init_from_session_msg(app, NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_app_init_from_session_msg(NULL, &msg), QX_NULL_HANDLE);
  CHECK(msg.scopeName == NULL && msg.hasNames == 0);
  /* Getters have no status to return, so a null handle shows as NULL for a text and 0 for a
     number. */
  CHECK_TEXT(qx_app_get_client(NULL), NULL);
  CHECK_INT(qx_app_get_vorlen_id(NULL), 0);
  CHECK_INT(qx_app_get_app_type(NULL), 0);
  CHECK_INT(qx_app_copy(NULL, &made), QX_NULL_HANDLE);
  CHECK(made == app);
  CHECK_INT(qx_app_copy(app, NULL), QX_NULL_HANDLE);
  CHECK_INT(qx_app_create(NULL), QX_NULL_HANDLE);
  qx_app_destroy(NULL);
}

/* The order of the calls matters: one record goes through them, and the functions read back names
   and a number that earlier ones stored. A new step must leave the record as it found it, or sit
   after the checks that depend on it. */
int main(void) {
  qx_app_t* app = NULL;
  /* Fills 1024 of the 1025 bytes; the last stays 0 from static storage and ends the string. This
     has to come before refusals and events, where the name must be too long. */
  memset(long_name, 'n', sizeof long_name - 1);
  c_check_row = "create";
  CHECK_INT(qx_app_create(&app), QX_OK);
  CHECK(app != NULL);
  /* Without a record the remaining functions would have nothing to work on, so the run ends here
     with the status so far. */
  if (app == NULL) return c_check_status();
  CHECK_INT(qx_app_last_refusal(app), 0); /* never refused */
  named_identity_and_ids(app);
  number_string(app);
  session_message(app);
  received_message(app);
  compare_copy_assign(app);
  known_applications();
  refusals(app);
  version();
  events(app);
  null_handles(app);
  qx_app_destroy(app);
  return c_check_status();
}
