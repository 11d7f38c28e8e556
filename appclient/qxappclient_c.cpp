// SPDX-License-Identifier: Apache-2.0
// The C interface: each function turns its handles into the record, makes
// one call into QXApplication and turns what that call throws into a status.
// The event bridge hands each event to an installed C handler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

#include "appclient/qxappclient.h"

// The C functions are exported through their declarations, so that the
// public header carries no build-only macro.
#pragma GCC visibility push(default)
#include "appclient/qxappclient_c.h"
#pragma GCC visibility pop

static_assert(std::is_same_v<std::underlying_type_t<QXAppType>, std::int32_t>,
              "qx_app_t passes the application type as an int32_t");
// The C names of the event codes stand for the same values.
constexpr bool sameCode(int inC, int inCpp) { return inC == inCpp; }
static_assert(sameCode(QX_EVENT_NO_MEMORY, kQXEventNoMemory));
static_assert(sameCode(QX_EVENT_CLIENT_NAME_NULL, kQXEventClientNameNull));
static_assert(sameCode(QX_EVENT_NUMBER_STRING_TOO_LONG, kQXEventNumberStringTooLong));
static_assert(sameCode(QX_EVENT_SCOPE_NAME_NULL, kQXEventScopeNameNull));
static_assert(sameCode(QX_EVENT_SUBCLIENT_NAME_NULL, kQXEventSubclientNameNull));
static_assert(sameCode(QX_EVENT_BACKUP_SET_NAME_NULL, kQXEventBackupSetNameNull));
static_assert(sameCode(QX_EVENT_INSTANCE_NAME_NULL, kQXEventInstanceNameNull));
static_assert(sameCode(QX_EVENT_SUBCLIENT_NAME_TOO_LONG, kQXEventSubclientNameTooLong));
static_assert(sameCode(QX_EVENT_BACKUP_SET_NAME_TOO_LONG, kQXEventBackupSetNameTooLong));

namespace {
void bridge(EvReport const& report, void* context);
}  // namespace

// One installed C handler. Making it installs it, with the exchange that
// also gives the pair it replaced; the lock keeps a call of the bridge that
// begins during that exchange from reading the pair before it is written.
struct qx_handler_t {
  qx_handler_t(qx_event_handler_t cHandler, void* cContext) : handler(cHandler), context(cContext) {
    std::lock_guard<std::mutex> guard(lock);
    replaced = EvEvent::exchangeHandler(bridge, this, &replacedContext);
  }

  qx_event_handler_t const handler;
  void* const context;
  std::mutex lock;
  EvHandler replaced = nullptr;
  void* replacedContext = nullptr;
};

namespace {

// A handle is the address of the record itself, which C sees as an
// incomplete type.
QXApplication* recordOf(qx_app_t* app) {
  return static_cast<QXApplication*>(static_cast<void*>(app));
}
QXApplication const* recordOf(qx_app_t const* app) {
  return static_cast<QXApplication const*>(static_cast<void const*>(app));
}
qx_app_t* handleOf(QXApplication* record) {
  return static_cast<qx_app_t*>(static_cast<void*>(record));
}
qx_app_t const* handleOf(QXApplication const* record) {
  return static_cast<qx_app_t const*>(static_cast<void const*>(record));
}

QXApplication& objectOf(qx_app_t* app) { return *recordOf(app); }
QXApplication const& objectOf(qx_app_t const* app) { return *recordOf(app); }
// Any other handle (a message, an installed handler) is the object itself,
// changed through what this returns, which cppcheck misses.
template <typename Object>
// cppcheck-suppress constParameter
Object& objectOf(Object* object) {
  return *object;
}

// Calls call with the objects behind the handles: QX_NULL_HANDLE when one is
// null, QX_NO_MEMORY or QX_EXCEPTION when the call throws, else its result.
template <typename Call, typename... Handles>
int status(Call call, Handles... handles) noexcept {
  if ((... || !handles)) return QX_NULL_HANDLE;
  try {
    return call(objectOf(handles)...);
  } catch (std::bad_alloc const&) {
    return QX_NO_MEMORY;
  } catch (...) {
    return QX_EXCEPTION;
  }
}

// status() for a member that returns nothing: QX_OK once it has returned.
template <typename Call, typename... Handles>
int ran(Call call, Handles... handles) noexcept {
  return status(
      [&call](auto&... objects) {
        call(objects...);
        return QX_OK;
      },
      handles...);
}

// A new Object made from arguments, or null when making it throws.
template <typename Object, typename... Arguments>
Object* made(Arguments const&... arguments) noexcept {
  try {
    return std::make_unique<Object>(arguments...).release();
  } catch (...) {
    return nullptr;
  }
}

// What getter returns; the value-initialised result for a null handle.
template <auto getter>
auto read(qx_app_t const* app) noexcept {
  using Result = decltype((objectOf(app).*getter)());
  return app == nullptr ? Result{} : (objectOf(app).*getter)();
}

// Hands an event to the C handler of installed, then, when it asks, to the
// handler that installed replaced. The arguments go on the stack, so that
// the bridge allocates nothing; the installation may be released from inside
// the handler's call, so nothing of it is read after that call.
void bridge(EvReport const& report, void* context) {
  qx_handler_t& installed = *static_cast<qx_handler_t*>(context);
  EvHandler replaced = nullptr;
  void* replacedContext = nullptr;
  {
    std::lock_guard<std::mutex> guard(installed.lock);
    replaced = installed.replaced;
    replacedContext = installed.replacedContext;
  }
  int arguments[QX_EVENT_MAX_ARGUMENTS];
  std::size_t const count = std::min(report.arguments.size(), std::size(arguments));
  auto const first = report.arguments.begin();
  std::transform(first, first + static_cast<std::ptrdiff_t>(count), arguments,
                 EvEvent::intArgument);
  // A record raises its events on itself, and EvEvent has no virtual member
  // to check that with.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast)
  qx_app_t const* const app = handleOf(static_cast<QXApplication const*>(report.source));
  int const passOn =
      installed.handler(app, report.code, arguments, static_cast<int>(count), installed.context);
  if (passOn != 0 && replaced != nullptr) replaced(report, replacedContext);
}

}  // namespace

qx_app_t* qx_app_create(void) { return handleOf(made<QXApplication>()); }

qx_app_t* qx_app_copy(qx_app_t const* source) {
  if (source == nullptr) return nullptr;
  return handleOf(made<QXApplication>(objectOf(source)));
}

int qx_app_assign(qx_app_t* target, qx_app_t const* source) {
  return ran([](QXApplication& record, QXApplication const& from) { record = from; }, target,
             source);
}

void qx_app_destroy(qx_app_t* app) { delete recordOf(app); }

int qx_app_init_names(qx_app_t* app, char const* scope, char const* client, int32_t app_type,
                      char const* subclient, char const* backup_set) {
  return status(
      [&](QXApplication& record) {
        return record.init(scope, client, QXAppType{app_type}, subclient, backup_set);
      },
      app);
}

int qx_app_init_names_with_instance(qx_app_t* app, char const* scope, char const* client,
                                    int32_t app_type, char const* instance, char const* subclient,
                                    char const* backup_set) {
  return status(
      [&](QXApplication& record) {
        return record.init(scope, client, QXAppType{app_type}, instance, subclient, backup_set);
      },
      app);
}

int qx_app_init_number(qx_app_t* app, char const* number_string) {
  return status([=](QXApplication& record) { return record.init(number_string); }, app);
}

int qx_app_set_number_string(qx_app_t* app, char const* number_string) {
  return ran([=](QXApplication& record) { record.setNumberString(number_string); }, app);
}

char const* qx_app_get_app_number_string(qx_app_t const* app) {
  return read<&QXApplication::getAppNumberString>(app);
}

int qx_app_get_vorlen_id(qx_app_t const* app) { return read<&QXApplication::getVorlenID>(app); }

int qx_app_get_app_number(qx_app_t const* app) { return read<&QXApplication::getAppNumber>(app); }

int qx_app_construct_session_msg(qx_app_t* app, NWApplication* msg) {
  return status([](QXApplication& record,
                   NWApplication& message) { return record.constructSessionMsg(message); },
                app, msg);
}

int qx_app_release_session_msg(NWApplication* msg) {
  return ran([](NWApplication& message) { QXApplication::releaseSessionMsg(message); }, msg);
}

int qx_app_compare(qx_app_t const* app, qx_app_t const* other) {
  return status(
      [](QXApplication const& record, QXApplication const& with) { return record.compare(with); },
      app, other);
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
  return ran([=](QXApplication& record) { record.setShortClient(short_client); }, app);
}

int qx_app_set_app_type_name(qx_app_t* app, char const* app_type_name) {
  return ran([=](QXApplication& record) { record.setAppTypeName(app_type_name); }, app);
}

int qx_app_set_numerics(qx_app_t* app, int client_id, int subclient_id, int backup_set_id) {
  return ran(
      [=](QXApplication& record) { record.setNumerics(client_id, subclient_id, backup_set_id); },
      app);
}

int qx_app_set_numerics_with_instance(qx_app_t* app, int client_id, int instance_id,
                                      int subclient_id, int backup_set_id) {
  return ran(
      [=](QXApplication& record) {
        record.setNumerics(client_id, instance_id, subclient_id, backup_set_id);
      },
      app);
}

int qx_app_get_numerics(qx_app_t const* app, int* client_id, int* subclient_id,
                        int* backup_set_id) {
  return ran(
      [=](QXApplication const& record) {
        record.getNumerics(client_id, subclient_id, backup_set_id);
      },
      app);
}

int qx_app_get_numerics_with_instance(qx_app_t const* app, int* client_id, int* instance_id,
                                      int* subclient_id, int* backup_set_id) {
  return ran(
      [=](QXApplication const& record) {
        record.getNumerics(client_id, instance_id, subclient_id, backup_set_id);
      },
      app);
}

int qx_app_get_client_id(qx_app_t const* app) { return read<&QXApplication::getClientID>(app); }

int qx_app_get_instance_id(qx_app_t const* app) { return read<&QXApplication::getInstanceID>(app); }

int qx_app_get_subclient_id(qx_app_t const* app) {
  return read<&QXApplication::getSubclientID>(app);
}

int qx_app_get_bkp_set_id(qx_app_t const* app) { return read<&QXApplication::getBkpSetID>(app); }

qx_handler_t* qx_handler_install(qx_event_handler_t handler, void* context) {
  return handler == nullptr ? nullptr : made<qx_handler_t>(handler, context);
}

int qx_handler_remove(qx_handler_t* installation) {
  return status(
      [](qx_handler_t& installed) {
        void* current = nullptr;
        EvHandler const was =
            EvEvent::exchangeHandler(installed.replaced, installed.replacedContext, &current);
        if (was != bridge || current != &installed) {
          // Installed over since, and maybe chaining to this one: put that back.
          EvEvent::exchangeHandler(was, current, nullptr);
          return QX_REFUSED;
        }
        // Taken back from C, and released, once no call of the bridge on
        // another thread can still read it.
        EvEvent::waitForReplacedHandlers();
        std::unique_ptr<qx_handler_t> const released(&installed);
        return QX_OK;
      },
      installation);
}
