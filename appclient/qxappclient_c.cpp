// SPDX-License-Identifier: Apache-2.0
// The C interface: each function turns its handles into the record, makes
// one call into QXApplication and turns its result, or what it throws, into
// a status. The combinators below are named by the status they give:
// status(call, handles...) the null test, okOnceReturned and okOrRefused
// the status of a member's result, statusOfAnyException that of what it
// throws. Written out,
//
//   status(statusOfAnyException(okOrRefused([=](QXApplication& record,
//       int& reason) { return record.init(number_string, reason); })), app)
//
// is, for qx_app_init_number:
//
//   if (app != nullptr) recordOf(app)->lastRefusal = 0;
//   if (app == nullptr) return QX_NULL_HANDLE;
//   try {
//     int reason = 0;
//     if (objectOf(app).init(number_string, reason) != 0) return QX_OK;
//     objectOf(app).lastRefusal = reason;
//     return QX_REFUSED;
//   } catch (...) {
//     return statusOfCurrentException();  // QX_NO_MEMORY for std::bad_alloc,
//   }                                     // QX_EXCEPTION for a handler's throw
//
// inside a noexcept function, so that an exception no combinator catches
// ends the process rather than reach C.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappindex.h"

// The C functions are exported through their declarations, so that the
// public header carries no build-only macro.
#pragma GCC visibility push(default)
#include "appclient/qxappclient_c.h"
#pragma GCC visibility pop

static_assert(std::is_same_v<std::underlying_type_t<QXAppType>, std::int32_t>,
              "qx_app_t passes the application type as an int32_t");
// The C names of the event codes stand for the same values.
static_assert(int{QX_EVENT_NO_MEMORY} == kQXEventNoMemory);
static_assert(int{QX_EVENT_CLIENT_NAME_NULL} == kQXEventClientNameNull);
static_assert(int{QX_EVENT_NUMBER_STRING_TOO_LONG} == kQXEventNumberStringTooLong);
static_assert(int{QX_EVENT_SCOPE_NAME_NULL} == kQXEventScopeNameNull);
static_assert(int{QX_EVENT_SUBCLIENT_NAME_NULL} == kQXEventSubclientNameNull);
static_assert(int{QX_EVENT_BACKUP_SET_NAME_NULL} == kQXEventBackupSetNameNull);
static_assert(int{QX_EVENT_INSTANCE_NAME_NULL} == kQXEventInstanceNameNull);
static_assert(int{QX_EVENT_SUBCLIENT_NAME_TOO_LONG} == kQXEventSubclientNameTooLong);
static_assert(int{QX_EVENT_BACKUP_SET_NAME_TOO_LONG} == kQXEventBackupSetNameTooLong);
// And so do those of the refusal reasons.
static_assert(int{QX_REFUSAL_SCOPE_NAME_TOO_LONG} == kQXRefusalScopeNameTooLong);
static_assert(int{QX_REFUSAL_INSTANCE_NAME_TOO_LONG} == kQXRefusalInstanceNameTooLong);
static_assert(int{QX_REFUSAL_NUMBER_STRING_NULL} == kQXRefusalNumberStringNull);
static_assert(int{QX_REFUSAL_NUMBER_STRING_TOO_LONG_TO_SET} == kQXRefusalNumberStringTooLongToSet);
static_assert(int{QX_REFUSAL_FLAG_NOT_ZERO_OR_ONE} == kQXRefusalFlagNotZeroOrOne);
static_assert(int{QX_REFUSAL_NO_FLAG} == kQXRefusalNoFlag);
static_assert(int{QX_REFUSAL_SHORT_CLIENT_NULL} == kQXRefusalShortClientNull);
static_assert(int{QX_REFUSAL_APP_TYPE_NAME_NULL} == kQXRefusalAppTypeNameNull);

namespace {

// What a handle points to, which C sees as an incomplete type: the record,
// as its only base and so at its start, which keeps the handle equal to the
// record's address (the source of its events), and beside it the reason of
// the last refusal, which the record's own layout has no room for.
struct Handle final : QXApplication {
  Handle() = default;
  explicit Handle(QXApplication const& source) : QXApplication(source) {}
  int lastRefusal = 0;
};

Handle* recordOf(qx_app_t* app) { return static_cast<Handle*>(static_cast<void*>(app)); }
Handle const* recordOf(qx_app_t const* app) {
  return static_cast<Handle const*>(static_cast<void const*>(app));
}
qx_app_t* handleOf(Handle* record) { return static_cast<qx_app_t*>(static_cast<void*>(record)); }

Handle& objectOf(qx_app_t* app) { return *recordOf(app); }
Handle const& objectOf(qx_app_t const* app) { return *recordOf(app); }
// Any other handle (a message, an out-parameter) is the object itself,
// changed through what this returns, which cppcheck misses.
template <typename Object>
// cppcheck-suppress constParameter
Object& objectOf(Object* object) {
  return *object;
}

// Calls call with the objects behind the handles and returns its status;
// QX_NULL_HANDLE when one is null. A member that may throw is called through
// statusOfAnyException below; for any other an
// exception would be a fault of the member, and noexcept ends the process
// rather than let it into C. Every status call on a handle it may change
// starts by forgetting the last refusal: only a refusal (okOrRefused, below)
// sets one.
void forgetRefusal(qx_app_t* app) {
  if (app != nullptr) recordOf(app)->lastRefusal = 0;
}
template <typename Object>
void forgetRefusal(Object const* /*object*/) {}

template <typename Call, typename... Handles>
int status(Call call, Handles... handles) noexcept {
  (forgetRefusal(handles), ...);
  if ((... || !handles)) return QX_NULL_HANDLE;
  return call(objectOf(handles)...);
}

// The status of the exception being handled, for the one catch (...) of
// statusOfAnyException: QX_NO_MEMORY for std::bad_alloc, QX_INDEX_FULL for
// std::length_error (which only the index's limits throw), QX_EXCEPTION for
// anything else (which only an event handler throws). Every call shares this
// one function, so each type is one branch here, taken by some call, rather
// than a branch in each call's own instantiation that its member never takes.
int statusOfCurrentException() noexcept {
  try {
    throw;
  } catch (std::bad_alloc const&) {
    return QX_NO_MEMORY;
  } catch (std::length_error const&) {
    return QX_INDEX_FULL;
  } catch (...) {
    return QX_EXCEPTION;
  }
}

// call for a member that may throw, from new, a string member, the index's
// limits or an event handler: the status of what it throws.
template <typename Call>
auto statusOfAnyException(Call call) {
  return [call](auto&... objects) {
    try {
      return call(objects...);
    } catch (...) {
      return statusOfCurrentException();
    }
  };
}

// call for a member that returns nothing: QX_OK once it has returned.
template <typename Call>
auto okOnceReturned(Call call) {
  return [call](auto&... objects) {
    call(objects...);
    return int{QX_OK};
  };
}

// call for a member that returns 1 (done) or 0 (refused), giving its reason
// in its last argument. The handle keeps the reason only once the member has
// returned: a member ended by an exception leaves none.
template <typename Call>
auto okOrRefused(Call call) {
  return [call](Handle& record, auto&... objects) {
    int reason = 0;
    if (call(record, objects..., reason) != 0) return int{QX_OK};
    record.lastRefusal = reason;
    return int{QX_REFUSED};
  };
}

// What getter returns; the value-initialised result for a null handle.
template <auto getter>
auto read(qx_app_t const* app) noexcept {
  using Result = decltype((objectOf(app).*getter)());
  return app == nullptr ? Result{} : (objectOf(app).*getter)();
}

}  // namespace

char const* qx_status_text(int status) {
  switch (status) {
    case QX_OK:
      return "done";
    case QX_REFUSED:
      return "refused (qx_app_last_refusal says why)";
    case QX_NO_MEMORY:
      return "out of memory";
    case QX_EXCEPTION:
      return "an exception was caught";
    case QX_NULL_HANDLE:
      return "a null handle, message or out-parameter";
    case QX_INDEX_FULL:
      return "the index holds 2^32 - 1 entries, or a text 2^32 - 1 holders";
    default:
      return "unknown status";
  }
}

char const* qx_event_text(int code) { return QXApplication::eventMeaning(code); }

char const* qx_refusal_text(int reason) { return QXApplication::refusalText(reason); }

char const* qx_version(void) { return QXApplication::version(); }

int qx_app_last_refusal(qx_app_t const* app) {
  return app == nullptr ? 0 : objectOf(app).lastRefusal;
}

// A new record is in *made only once it is whole. Making one throws only
// what new throws: QXApplication() throws nothing.
int qx_app_create(qx_app_t** app) {
  return status(statusOfAnyException(okOnceReturned([](qx_app_t*& made) {
                  made = nullptr;
                  made = handleOf(std::make_unique<Handle>().release());
                })),
                app);
}

int qx_app_copy(qx_app_t const* source, qx_app_t** copy) {
  return status(statusOfAnyException(okOnceReturned([](QXApplication const& from, qx_app_t*& made) {
                  made = nullptr;
                  made = handleOf(std::make_unique<Handle>(from).release());
                })),
                source, copy);
}

int qx_app_assign(qx_app_t* target, qx_app_t const* source) {
  return status(statusOfAnyException(okOnceReturned(
                    [](QXApplication& record, QXApplication const& from) { record = from; })),
                target, source);
}

void qx_app_destroy(qx_app_t* app) { delete recordOf(app); }

int qx_app_init_names(qx_app_t* app, char const* scope, char const* client, int32_t app_type,
                      char const* subclient, char const* backup_set) {
  return status(statusOfAnyException(okOrRefused([&](QXApplication& record, int& reason) {
                  return record.init(scope, client, QXAppType{app_type}, subclient, backup_set,
                                     reason);
                })),
                app);
}

int qx_app_init_names_with_instance(qx_app_t* app, char const* scope, char const* client,
                                    int32_t app_type, char const* instance, char const* subclient,
                                    char const* backup_set) {
  return status(statusOfAnyException(okOrRefused([&](QXApplication& record, int& reason) {
                  return record.init(scope, client, QXAppType{app_type}, instance, subclient,
                                     backup_set, reason);
                })),
                app);
}

int qx_app_init_number(qx_app_t* app, char const* number_string) {
  return status(statusOfAnyException(okOrRefused([=](QXApplication& record, int& reason) {
                  return record.init(number_string, reason);
                })),
                app);
}

int qx_app_set_number_string(qx_app_t* app, char const* number_string) {
  return status(okOrRefused([=](QXApplication& record, int& reason) {
                  return record.setNumberString(number_string, reason);
                }),
                app);
}

char const* qx_app_get_app_number_string(qx_app_t const* app) {
  return read<&QXApplication::getAppNumberString>(app);
}

int qx_app_get_vorlen_id(qx_app_t const* app) { return read<&QXApplication::getVorlenID>(app); }

int qx_app_get_app_number(qx_app_t const* app) { return read<&QXApplication::getAppNumber>(app); }

int qx_app_construct_session_msg(qx_app_t* app, NWApplication* msg) {
  return status(statusOfAnyException(
                    okOrRefused([](QXApplication& record, NWApplication& message, int& reason) {
                      return record.constructSessionMsg(message, reason);
                    })),
                app, msg);
}

int qx_app_release_session_msg(NWApplication* msg) {
  return status(
      okOnceReturned([](NWApplication& message) { QXApplication::releaseSessionMsg(message); }),
      msg);
}

int qx_app_init_from_session_msg(qx_app_t* app, NWApplication const* msg) {
  return status(statusOfAnyException(okOrRefused(
                    [](QXApplication& record, NWApplication const& message, int& reason) {
                      return record.initFromSessionMsg(message, reason);
                    })),
                app, msg);
}

int qx_app_compare(qx_app_t const* app, qx_app_t const* other, int* same) {
  return status(okOnceReturned([](QXApplication const& record, QXApplication const& with,
                                  int& answer) { answer = record.compare(with); }),
                app, other, same);
}

char const* qx_app_get_client(qx_app_t const* app) { return read<&QXApplication::getClient>(app); }

char const* qx_app_get_instance(qx_app_t const* app) {
  return read<&QXApplication::getInstance>(app);
}

char const* qx_app_get_subclient(qx_app_t const* app) {
  return read<&QXApplication::getSubclient>(app);
}

char const* qx_app_get_backup_set(qx_app_t const* app) {
  return read<&QXApplication::getBackupSet>(app);
}

char const* qx_app_get_short_client(qx_app_t const* app) {
  return read<&QXApplication::getShortClient>(app);
}

char const* qx_app_get_app_type_name(qx_app_t const* app) {
  return read<&QXApplication::getAppTypeName>(app);
}

int32_t qx_app_get_app_type(qx_app_t const* app) {
  return static_cast<int32_t>(read<&QXApplication::getAppType>(app));
}

int qx_app_set_short_client(qx_app_t* app, char const* short_client) {
  return status(statusOfAnyException(okOrRefused([=](QXApplication& record, int& reason) {
                  return record.setShortClient(short_client, reason);
                })),
                app);
}

int qx_app_set_app_type_name(qx_app_t* app, char const* app_type_name) {
  return status(statusOfAnyException(okOrRefused([=](QXApplication& record, int& reason) {
                  return record.setAppTypeName(app_type_name, reason);
                })),
                app);
}

int qx_app_set_numerics(qx_app_t* app, int client_id, int subclient_id, int backup_set_id) {
  return status(okOnceReturned([=](QXApplication& record) {
                  record.setNumerics(client_id, subclient_id, backup_set_id);
                }),
                app);
}

int qx_app_set_numerics_with_instance(qx_app_t* app, int client_id, int instance_id,
                                      int subclient_id, int backup_set_id) {
  return status(okOnceReturned([=](QXApplication& record) {
                  record.setNumerics(client_id, instance_id, subclient_id, backup_set_id);
                }),
                app);
}

int qx_app_get_numerics(qx_app_t const* app, int* client_id, int* subclient_id,
                        int* backup_set_id) {
  return status(okOnceReturned([=](QXApplication const& record) {
                  record.getNumerics(client_id, subclient_id, backup_set_id);
                }),
                app);
}

int qx_app_get_numerics_with_instance(qx_app_t const* app, int* client_id, int* instance_id,
                                      int* subclient_id, int* backup_set_id) {
  return status(okOnceReturned([=](QXApplication const& record) {
                  record.getNumerics(client_id, instance_id, subclient_id, backup_set_id);
                }),
                app);
}

int qx_app_get_client_id(qx_app_t const* app) { return read<&QXApplication::getClientID>(app); }

int qx_app_get_instance_id(qx_app_t const* app) { return read<&QXApplication::getInstanceID>(app); }

int qx_app_get_subclient_id(qx_app_t const* app) {
  return read<&QXApplication::getSubclientID>(app);
}

int qx_app_get_bkp_set_id(qx_app_t const* app) { return read<&QXApplication::getBkpSetID>(app); }

// An index handle is this wrapper's address, so that C sees an incomplete
// type and the calls above reach the index through it.
struct qx_index_t {
  QXAppIndex index;
};

int qx_index_create(qx_index_t** index) {
  return status(statusOfAnyException(okOnceReturned([](qx_index_t*& made) {
                  made = nullptr;
                  made = std::make_unique<qx_index_t>().release();
                })),
                index);
}

void qx_index_destroy(qx_index_t* index) { delete index; }

// added is optional, and so not one of the handles.
int qx_index_add(qx_index_t* index, uint64_t key, qx_app_t const* app, int* added) {
  return status(statusOfAnyException(
                    okOnceReturned([key, added](qx_index_t& held, QXApplication const& record) {
                      int const answer = held.index.add(key, record);
                      if (added != nullptr) *added = answer;
                    })),
                index, app);
}

int qx_index_contains(qx_index_t const* index, uint64_t key, int* held) {
  return status(okOnceReturned([key](qx_index_t const& from, int& answer) {
                  answer = from.index.contains(key);
                }),
                index, held);
}

int qx_index_clear(qx_index_t* index) {
  return status(okOnceReturned([](qx_index_t& held) { held.index.clear(); }), index);
}

int qx_index_reserve(qx_index_t* index, size_t entries) {
  return status(statusOfAnyException(
                    okOnceReturned([entries](qx_index_t& held) { held.index.reserve(entries); })),
                index);
}

int qx_index_remove(qx_index_t* index, uint64_t key, int* removed) {
  return status(
      okOnceReturned([key](qx_index_t& held, int& answer) { answer = held.index.remove(key); }),
      index, removed);
}

namespace {

// find and keys: the whole answer, of which the first capacity keys are
// copied out.
void copyOut(std::vector<std::uint64_t> const& all, uint64_t* keys, size_t capacity) {
  std::copy_n(all.begin(), std::min(capacity, all.size()), keys);
}

}  // namespace

int qx_index_find(qx_index_t const* index, qx_app_t const* probe, uint64_t* keys, size_t capacity,
                  size_t* found) {
  if (keys == nullptr && capacity > 0) return QX_NULL_HANDLE;
  return status(statusOfAnyException(okOnceReturned(
                    [=](qx_index_t const& held, QXApplication const& record, size_t& count) {
                      count = 0;
                      std::vector<std::uint64_t> all;
                      count = held.index.find(record, all);
                      copyOut(all, keys, capacity);
                    })),
                index, probe, found);
}

int qx_index_keys(qx_index_t const* index, uint64_t* keys, size_t capacity, size_t* count) {
  if (keys == nullptr && capacity > 0) return QX_NULL_HANDLE;
  return status(statusOfAnyException(okOnceReturned([=](qx_index_t const& held, size_t& answer) {
                  answer = 0;
                  std::vector<std::uint64_t> all;
                  answer = held.index.keys(all);
                  copyOut(all, keys, capacity);
                })),
                index, count);
}

size_t qx_index_size(qx_index_t const* index) { return index == nullptr ? 0 : index->index.size(); }

size_t qx_index_bytes(qx_index_t const* index) {
  return index == nullptr ? 0 : index->index.bytesHeld();
}
