// SPDX-License-Identifier: Apache-2.0
// Fuzzes the C interface against the record itself. The input decodes into
// a sequence of qx_app_* calls on three handles, each slot of which may be
// empty, and each call may be given a null handle, message or out-parameter
// in any position, texts of every length around the limits or pointers a
// getter returned, and a failure: the n-th nothrow new[] returning null, the
// n-th plain new throwing std::bad_alloc, or an event handler that throws;
// a received session message may hold any of those texts and any flags.
// The same call is made in C++ on a twin record with the same failure, and
// the C call must give what the C++ call gives: the status its result or
// exception stands for (QX_NULL_HANDLE, with nothing called, where the C++
// call has no object), the same out-values and message, the same events
// raised on the corresponding records, and after every call the same
// fields of every record through the getters and, on every handle, the
// last refusal the C++ reason overload gave. The qx_index_* calls work on
// one index and its twin QXAppIndex, the records of the slots as entries and
// probes, and must give the same answers, sizes and bytes held.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "allocation_injector.h"
#include "appclient/qxappclient.h"
#include "appclient/qxappclient_c.h"
#include "appclient/qxappindex.h"
#include "events/evevent.h"
#include "netmsg/nwapplication.h"

namespace {

[[noreturn]] void fault(char const* what, int step) {
  std::fprintf(stderr, "c_interface_fuzzer: %s (step %d)\n", what, step);
  std::abort();
}

// ---- Events: kept in fixed storage, so that recording allocates nothing
// and the two sides of a call count the same allocations.

enum class Throw { kNothing, kBadAlloc, kRuntimeError };

struct Event {
  void const* source;
  int code;
  long long detail;
  int flags;
  int count;  // arguments attached
  int arguments[4];
};

struct Events {
  Event seen[8];
  int count = 0;
  Throw thrown = Throw::kNothing;
};

Events events;  // those of the C calls

void keepEvent(EvReport const& report, void* context) {
  auto& into = *static_cast<Events*>(context);
  if (into.count < 8) {
    Event& event = into.seen[into.count];
    event = Event{report.source,
                  report.code,
                  report.detail,
                  report.flags,
                  static_cast<int>(report.arguments.size()),
                  {}};
    for (int i = 0; i < event.count && i < 4; ++i) {
      event.arguments[i] = EvEvent::intArgument(report.arguments[static_cast<std::size_t>(i)]);
    }
  }
  ++into.count;
  if (into.thrown == Throw::kBadAlloc) throw std::bad_alloc();
  if (into.thrown == Throw::kRuntimeError) throw std::runtime_error("handler failed");
}

// ---- The failure a call is made under, the same for both sides.

struct Trouble {
  enum Kind { kNone, kNullBuffer, kThrowingNew } kind = kNone;
  int at = 0;
  Throw thrown = Throw::kNothing;
};

Trouble takeTrouble(FuzzedDataProvider& in) {
  Trouble trouble;
  switch (in.ConsumeIntegralInRange(0, 15)) {
    case 10:
    case 11:
      trouble.kind = Trouble::kNullBuffer;
      break;
    case 12:
    case 13:
      trouble.kind = Trouble::kThrowingNew;
      break;
    case 14:
      trouble.thrown = Throw::kBadAlloc;
      break;
    case 15:
      trouble.thrown = Throw::kRuntimeError;
      break;
    default:
      break;
  }
  if (trouble.kind != Trouble::kNone) trouble.at = in.ConsumeIntegralInRange(1, 6);
  return trouble;
}

// Runs call under trouble, its events recorded into recorded.
template <typename Call>
int under(Trouble const& trouble, Events& recorded, Call call) {
  recorded.count = 0;
  recorded.thrown = trouble.thrown;
  EvEvent::setHandler(keepEvent, &recorded);
  std::optional<qxtest::FailNothrowNew> nullBuffer;
  std::optional<qxtest::ThrowingNew> throwing;
  if (trouble.kind == Trouble::kNullBuffer) nullBuffer.emplace(trouble.at);
  if (trouble.kind == Trouble::kThrowingNew) throwing.emplace(trouble.at);
  int const status = call();
  recorded.thrown = Throw::kNothing;
  return status;
}

// The status a C++ call stands for: QX_OK or QX_REFUSED by its result, the
// exception it throws as QX_NO_MEMORY, QX_INDEX_FULL or QX_EXCEPTION.
template <typename Call>
int statusOf(Call call) {
  try {
    return call();
  } catch (std::bad_alloc const&) {
    return QX_NO_MEMORY;
  } catch (std::length_error const&) {
    return QX_INDEX_FULL;
  } catch (...) {
    return QX_EXCEPTION;
  }
}

int doneOrRefused(int result) { return result != 0 ? QX_OK : QX_REFUSED; }

// ---- The getters, C and C++ side by side.

template <typename Result>
struct Getter {
  Result (*c)(qx_app_t const*);
  Result (QXApplication::*cpp)() const;
};
constexpr Getter<char const*> kTextGetters[] = {
    {qx_app_get_client, &QXApplication::getClient},
    {qx_app_get_instance, &QXApplication::getInstance},
    {qx_app_get_subclient, &QXApplication::getSubclient},
    {qx_app_get_backup_set, &QXApplication::getBackupSet},
    {qx_app_get_short_client, &QXApplication::getShortClient},
    {qx_app_get_app_type_name, &QXApplication::getAppTypeName},
    {qx_app_get_app_number_string, &QXApplication::getAppNumberString},
};
constexpr int kTextGetterCount = sizeof kTextGetters / sizeof kTextGetters[0];

constexpr Getter<int> kNumberGetters[] = {
    {qx_app_get_vorlen_id, &QXApplication::getVorlenID},
    {qx_app_get_app_number, &QXApplication::getAppNumber},
    {qx_app_get_client_id, &QXApplication::getClientID},
    {qx_app_get_instance_id, &QXApplication::getInstanceID},
    {qx_app_get_subclient_id, &QXApplication::getSubclientID},
    {qx_app_get_bkp_set_id, &QXApplication::getBkpSetID},
};

// The checks below are left out of the coverage feedback: their branches
// say nothing about the code under test, and they run after every call.
#define QX_NOT_FEEDBACK __attribute__((no_sanitize("coverage")))

QX_NOT_FEEDBACK bool sameText(char const* left, char const* right) {
  if (left == nullptr || right == nullptr) return left == right;
  return std::strcmp(left, right) == 0;
}

// Texts of every length around the limits: a name of 1023 characters fits,
// 1024 does not; a number string of 24 fits, 25 does not.
std::string const kName1023(1023, 'n');
std::string const kName1024(1024, 'N');
char const* const kTexts[] = {
    nullptr,
    "",
    "a",
    "Scope",
    "sCOPE",
    "a-client-name-longer-than-in-place",
    "12:345",
    ":5",
    "-7:2147483648",
    "123456789012345678901234",
    "1234567890123456789012345",
    kName1023.c_str(),
    kName1024.c_str(),
};
constexpr int kTextCount = sizeof kTexts / sizeof kTexts[0];

// ---- The records: a handle and its twin in each slot; the slot kSlots
// stands for a null handle.

constexpr int kSlots = 3;

// The operations, by the value the input gives for them. A new one goes at
// the end, so that the committed corpus keeps its meaning.
enum Operation {
  kCreate,
  kCopy,
  kAssign,
  kDestroy,
  kInitNames,
  kInitNamesWithInstance,
  kInitNumber,
  kSetNumberString,
  kSessionMsg,
  kInitFromSessionMsg,
  kCompare,
  kSetShortClient,
  kSetAppTypeName,
  kSetNumerics,
  kSetNumericsWithInstance,
  kGetNumerics,
  kGetNumericsWithInstance,
  kStatusAndEventTexts,
  kIndexAdd,
  kIndexRemove,
  kIndexFind,
  kIndexContains,
  kIndexClear,
  kIndexReserve,
  kIndexKeys,
};
constexpr Operation kLastOperation = kIndexKeys;

// Whether a named init or a numerics call takes the instance too.
enum class Instance { kLeftOut, kGiven };

// Whether operation's C call is a status call that may change the step's
// handle, and so sets or forgets its last refusal. The others leave it:
// the const calls, and those that make or destroy a handle, whose slot
// place starts afresh.
bool changesStepHandle(Operation operation) {
  switch (operation) {
    case kAssign:
    case kInitNames:
    case kInitNamesWithInstance:
    case kInitNumber:
    case kSetNumberString:
    case kSessionMsg:
    case kInitFromSessionMsg:
    case kSetShortClient:
    case kSetAppTypeName:
    case kSetNumerics:
    case kSetNumericsWithInstance:
      return true;
    default:
      return false;
  }
}

class Run {
 public:
  Run() {
    if (qx_index_create(&index_) != QX_OK) fault("no index", 0);
  }
  ~Run() {
    for (qx_app_t* handle : handles_) qx_app_destroy(handle);
    qx_index_destroy(index_);
  }
  Run(Run const&) = delete;
  Run& operator=(Run const&) = delete;

  void step(FuzzedDataProvider& in);

 private:
  qx_app_t* handle(int slot) const { return slot < kSlots ? handles_[slot] : nullptr; }
  QXApplication* twin(int slot) const { return slot < kSlots ? twins_[slot].get() : nullptr; }
  int takeSlot(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange(0, kSlots); }
  [[noreturn]] void fail(char const* what) const { fault(what, steps_); }

  // A text argument: one of kTexts, or what a getter of some slot returns,
  // on each side from that side's record.
  struct Text {
    int pick;
    char const* c(Run const& run) const {
      if (pick < kTextCount) return kTexts[pick];
      int const slot = (pick - kTextCount) / kTextGetterCount;
      return kTextGetters[(pick - kTextCount) % kTextGetterCount].c(run.handle(slot));
    }
    char const* cpp(Run const& run) const {
      if (pick < kTextCount) return kTexts[pick];
      int const slot = (pick - kTextCount) / kTextGetterCount;
      QXApplication const* record = run.twin(slot);
      if (record == nullptr) return nullptr;
      return (record->*kTextGetters[(pick - kTextCount) % kTextGetterCount].cpp)();
    }
  };
  Text takeText(FuzzedDataProvider& in) {
    return Text{in.ConsumeIntegralInRange(0, kTextCount + kSlots * kTextGetterCount - 1)};
  }

  // The C call of the step, on the step's handle, under the step's trouble.
  template <typename Call>
  void callC(Call call) {
    cStatus_ = under(trouble_, events, call);
  }
  // The C++ call of the step, on the twins; without the objects it needs,
  // what the C side must give is QX_NULL_HANDLE, with nothing called.
  template <typename Call>
  void callCpp(bool objects, Call call) {
    cppStatus_ =
        under(trouble_, cppEvents_, [&] { return objects ? statusOf(call) : int{QX_NULL_HANDLE}; });
  }
  qx_app_t* app() const { return handle(slot_); }
  QXApplication* record() const { return twin(slot_); }

  void makeRecord(FuzzedDataProvider& in, Operation operation);  // kCreate or kCopy
  void assign(FuzzedDataProvider& in);
  void destroy();
  void initNames(FuzzedDataProvider& in, Instance instance);
  void withText(FuzzedDataProvider& in, int (*c)(qx_app_t*, char const*),
                int (*cpp)(QXApplication&, char const*, int&));
  void sessionMsg(FuzzedDataProvider& in);
  void initFromSessionMsg(FuzzedDataProvider& in);
  void compare(FuzzedDataProvider& in);
  void setNumerics(FuzzedDataProvider& in, Instance instance);
  void getNumerics(FuzzedDataProvider& in, Instance instance);
  void statusAndEventTexts(FuzzedDataProvider& in);
  // The index's calls: a key of four, and the index handle null or not.
  void indexAdd(FuzzedDataProvider& in);
  template <typename C, typename Cpp>
  void listing(FuzzedDataProvider& in, bool probed, C c, Cpp cpp, char const* differ);
  template <typename C, typename Cpp>
  void keyAnswer(FuzzedDataProvider& in, C c, Cpp cpp, char const* differ);
  void indexClear(FuzzedDataProvider& in);
  void indexReserve(FuzzedDataProvider& in);
  void checkIndex() const;
  qx_index_t* takeIndex(FuzzedDataProvider& in) { return in.ConsumeBool() ? index_ : nullptr; }
  std::uint64_t takeKey(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange(0u, 3u); }

  // The slot a source stands for; kSlots for a record just made, -1 for any
  // other object.
  int slotOf(void const* source, bool cSide, void const* made) const {
    for (int slot = 0; slot < kSlots; ++slot) {
      void const* record =
          cSide ? static_cast<void const*>(handles_[slot])
                : static_cast<void const*>(static_cast<EvEvent*>(twins_[slot].get()));
      if (record != nullptr && source == record) return slot;
    }
    return made != nullptr && source == made ? kSlots : -1;
  }

  void checkEvents(Events const& c, void const* cMade, void const* cppMade) const;
  void checkRecords() const;
  void checkRefusals(Operation operation);
  void checkMessages(NWApplication const& c, NWApplication const& cpp) const;
  // Puts a record made by create or copy into slot, in place of the one
  // there.
  void place(int slot, qx_app_t* made, std::unique_ptr<QXApplication> twin) {
    qx_app_destroy(handles_[slot]);
    handles_[slot] = made;
    twins_[slot] = std::move(twin);
    reasons_[slot] = 0;
  }

  qx_app_t* handles_[kSlots] = {};
  std::unique_ptr<QXApplication> twins_[kSlots];
  // What qx_app_last_refusal must give for each handle.
  int reasons_[kSlots] = {};
  qx_index_t* index_ = nullptr;
  QXAppIndex twinIndex_;
  Events cppEvents_;
  int steps_ = 0;  // the steps run before this one
  // The step's slot, trouble, and the statuses its two calls gave.
  int slot_ = 0;
  Trouble trouble_;
  int cStatus_ = QX_OK;
  int cppStatus_ = QX_OK;
  int cppReason_ = 0;  // what the C++ call's reason overload gave
};

QX_NOT_FEEDBACK void Run::checkEvents(Events const& c, void const* cMade,
                                      void const* cppMade) const {
  Events const& cpp = cppEvents_;
  if (c.count != cpp.count) fail("a different number of events");
  for (int i = 0; i < c.count && i < 8; ++i) {
    Event const& left = c.seen[i];
    Event const& right = cpp.seen[i];
    if (left.code != right.code || left.detail != right.detail || left.flags != right.flags ||
        left.count != right.count) {
      fail("a different event");
    }
    for (int a = 0; a < left.count && a < 4; ++a) {
      if (left.arguments[a] != right.arguments[a]) fail("a different event argument");
    }
    if (slotOf(left.source, true, cMade) != slotOf(right.source, false, cppMade)) {
      fail("an event raised on another record");
    }
  }
}

QX_NOT_FEEDBACK void Run::checkRecords() const {
  for (int slot = 0; slot <= kSlots; ++slot) {
    qx_app_t const* c = handle(slot);
    QXApplication const* cpp = twin(slot);
    if ((c == nullptr) != (cpp == nullptr)) fail("a handle without its twin");
    for (Getter<char const*> const& getter : kTextGetters) {
      if (!sameText(getter.c(c), cpp != nullptr ? (cpp->*getter.cpp)() : nullptr)) {
        fail("a text getter differs");
      }
    }
    for (Getter<int> const& getter : kNumberGetters) {
      if (getter.c(c) != (cpp != nullptr ? (cpp->*getter.cpp)() : 0)) {
        fail("a number getter differs");
      }
    }
    if (qx_app_get_app_type(c) != (cpp != nullptr ? cpp->getAppType() : 0)) {
      fail("the application type differs");
    }
  }
}

// A refusal keeps the C++ call's reason on the step's handle; any other
// status of a call that may change it leaves 0; every other handle keeps
// what it had.
QX_NOT_FEEDBACK void Run::checkRefusals(Operation operation) {
  if (cStatus_ == QX_REFUSED && cppReason_ == 0) fail("a refusal without a reason");
  if (slot_ < kSlots && changesStepHandle(operation)) {
    reasons_[slot_] = cStatus_ == QX_REFUSED ? cppReason_ : 0;
  }
  for (int slot = 0; slot <= kSlots; ++slot) {
    int const expected = handle(slot) != nullptr ? reasons_[slot] : 0;
    if (qx_app_last_refusal(handle(slot)) != expected) fail("a last refusal differs");
  }
}

QX_NOT_FEEDBACK void Run::checkMessages(NWApplication const& c, NWApplication const& cpp) const {
  bool const same =
      sameText(c.scopeName, cpp.scopeName) && sameText(c.clientName, cpp.clientName) &&
      c.appType == cpp.appType && sameText(c.instanceName, cpp.instanceName) &&
      sameText(c.subclientName, cpp.subclientName) &&
      sameText(c.backupSetName, cpp.backupSetName) && sameText(c.numberString, cpp.numberString) &&
      c.hasNames == cpp.hasNames && c.hasNumber == cpp.hasNumber;
  if (!same) fail("the session messages differ");
}

// slot_ is the source of a copy; the new record goes to a target slot, and
// kSlots there stands for a null out-parameter.
void Run::makeRecord(FuzzedDataProvider& in, Operation operation) {
  bool const copying = operation == kCopy;
  int const target = takeSlot(in);
  // Anything but NULL: a failure sets it to NULL, a null source leaves it.
  qx_app_t* const unset = static_cast<qx_app_t*>(static_cast<void*>(&cppEvents_));
  qx_app_t* made = unset;
  std::unique_ptr<QXApplication> twinMade;
  qx_app_t** out = target < kSlots ? &made : nullptr;
  callC([&] { return copying ? qx_app_copy(app(), out) : qx_app_create(out); });
  callCpp(target < kSlots && (!copying || record() != nullptr), [&] {
    twinMade =
        copying ? std::make_unique<QXApplication>(*record()) : std::make_unique<QXApplication>();
    return QX_OK;
  });
  if (out != nullptr) {
    bool const kept = cStatus_ == QX_NULL_HANDLE;
    if (kept ? made != unset : (made == nullptr) != (cStatus_ != QX_OK)) {
      fail("a new record without QX_OK, or none with it");
    }
  }
  checkEvents(events, made, static_cast<EvEvent const*>(twinMade.get()));
  if (cStatus_ == QX_OK && cppStatus_ == QX_OK) place(target, made, std::move(twinMade));
}

void Run::assign(FuzzedDataProvider& in) {
  int const source = takeSlot(in);
  callC([&] { return qx_app_assign(app(), handle(source)); });
  callCpp(record() != nullptr && twin(source) != nullptr, [&] {
    *record() = *twin(source);
    return QX_OK;
  });
}

void Run::destroy() {
  if (slot_ < kSlots) {
    place(slot_, nullptr, nullptr);
  } else {
    qx_app_destroy(nullptr);
  }
}

void Run::initNames(FuzzedDataProvider& in, Instance instanceForm) {
  Text const scope = takeText(in), client = takeText(in), instance = takeText(in),
             subclient = takeText(in), backupSet = takeText(in);
  int32_t const type = in.ConsumeIntegral<int32_t>();
  QXApplication* const twinRecord = record();
  if (instanceForm == Instance::kLeftOut) {
    callC([&] {
      return qx_app_init_names(app(), scope.c(*this), client.c(*this), type, subclient.c(*this),
                               backupSet.c(*this));
    });
    callCpp(twinRecord != nullptr, [&] {
      return doneOrRefused(twinRecord->init(scope.cpp(*this), client.cpp(*this), QXAppType{type},
                                            subclient.cpp(*this), backupSet.cpp(*this),
                                            cppReason_));
    });
  } else {
    callC([&] {
      return qx_app_init_names_with_instance(app(), scope.c(*this), client.c(*this), type,
                                             instance.c(*this), subclient.c(*this),
                                             backupSet.c(*this));
    });
    callCpp(twinRecord != nullptr, [&] {
      return doneOrRefused(twinRecord->init(scope.cpp(*this), client.cpp(*this), QXAppType{type},
                                            instance.cpp(*this), subclient.cpp(*this),
                                            backupSet.cpp(*this), cppReason_));
    });
  }
}

// A call that takes one text: c on the handle, cpp on its twin with the
// reason overload.
void Run::withText(FuzzedDataProvider& in, int (*c)(qx_app_t*, char const*),
                   int (*cpp)(QXApplication&, char const*, int&)) {
  Text const text = takeText(in);
  callC([&] { return c(app(), text.c(*this)); });
  callCpp(record() != nullptr, [&] { return cpp(*record(), text.cpp(*this), cppReason_); });
}

void Run::sessionMsg(FuzzedDataProvider& in) {
  bool const nullMessage = in.ConsumeBool();
  NWApplication cMsg{};
  NWApplication cppMsg{};
  callC([&] { return qx_app_construct_session_msg(app(), nullMessage ? nullptr : &cMsg); });
  callCpp(record() != nullptr && !nullMessage,
          [&] { return doneOrRefused(record()->constructSessionMsg(cppMsg, cppReason_)); });
  checkMessages(cMsg, cppMsg);
  if (qx_app_release_session_msg(&cMsg) != QX_OK) fail("a message not released");
  QXApplication::releaseSessionMsg(cppMsg);
  checkMessages(cMsg, cppMsg);
  if (qx_app_release_session_msg(nullptr) != QX_NULL_HANDLE) fail("a null message");
}

// A received message: texts of any kind, flags from -1 to 2, and a null
// message.
void Run::initFromSessionMsg(FuzzedDataProvider& in) {
  Text texts[6];
  for (Text& text : texts) text = takeText(in);
  int const type = in.ConsumeIntegral<int>();
  int const hasNames = in.ConsumeIntegralInRange(-1, 2);
  int const hasNumber = in.ConsumeIntegralInRange(-1, 2);
  bool const nullMessage = in.ConsumeBool();
  // The member only reads the texts it is given.
  auto received = [&](bool cSide) {
    char* fields[6];
    for (int i = 0; i < 6; ++i) {
      fields[i] = const_cast<char*>(cSide ? texts[i].c(*this) : texts[i].cpp(*this));
    }
    return NWApplication{fields[0], fields[1], type,     fields[2], fields[3],
                         fields[4], fields[5], hasNames, hasNumber};
  };
  callC([&] {
    NWApplication const msg = received(true);
    return qx_app_init_from_session_msg(app(), nullMessage ? nullptr : &msg);
  });
  callCpp(record() != nullptr && !nullMessage, [&] {
    NWApplication const msg = received(false);
    return doneOrRefused(record()->initFromSessionMsg(msg, cppReason_));
  });
}

void Run::compare(FuzzedDataProvider& in) {
  int const other = takeSlot(in);
  bool const nullAnswer = in.ConsumeBool();
  int cSame = -1;
  int cppSame = -1;
  callC([&] { return qx_app_compare(app(), handle(other), nullAnswer ? nullptr : &cSame); });
  callCpp(record() != nullptr && twin(other) != nullptr && !nullAnswer, [&] {
    cppSame = std::as_const(*record()).compare(*twin(other));
    return QX_OK;
  });
  if (cSame != cppSame) fail("compare answers differ");
}

void Run::setNumerics(FuzzedDataProvider& in, Instance instance) {
  int ids[4];
  for (int& id : ids) id = in.ConsumeIntegral<int>();
  bool const withInstance = instance == Instance::kGiven;
  callC([&] {
    return withInstance ? qx_app_set_numerics_with_instance(app(), ids[0], ids[1], ids[2], ids[3])
                        : qx_app_set_numerics(app(), ids[0], ids[2], ids[3]);
  });
  callCpp(record() != nullptr, [&] {
    if (withInstance) {
      record()->setNumerics(ids[0], ids[1], ids[2], ids[3]);
    } else {
      record()->setNumerics(ids[0], ids[2], ids[3]);
    }
    return int{QX_OK};
  });
}

void Run::getNumerics(FuzzedDataProvider& in, Instance instance) {
  // Each bit set leaves that id's pointer null.
  unsigned const nulls = in.ConsumeIntegralInRange(0u, 15u);
  int cIds[4] = {-1, -1, -1, -1};
  int cppIds[4] = {-1, -1, -1, -1};
  auto at = [nulls](int* ids, int i) { return (nulls >> i & 1u) != 0 ? nullptr : &ids[i]; };
  bool const withInstance = instance == Instance::kGiven;
  callC([&] {
    return withInstance ? qx_app_get_numerics_with_instance(app(), at(cIds, 0), at(cIds, 1),
                                                            at(cIds, 2), at(cIds, 3))
                        : qx_app_get_numerics(app(), at(cIds, 0), at(cIds, 2), at(cIds, 3));
  });
  callCpp(record() != nullptr, [&] {
    QXApplication const& reader = *record();
    if (withInstance) {
      reader.getNumerics(at(cppIds, 0), at(cppIds, 1), at(cppIds, 2), at(cppIds, 3));
    } else {
      reader.getNumerics(at(cppIds, 0), at(cppIds, 2), at(cppIds, 3));
    }
    return int{QX_OK};
  });
  if (std::memcmp(cIds, cppIds, sizeof cIds) != 0) fail("the ids read differ");
}

void Run::statusAndEventTexts(FuzzedDataProvider& in) {
  int const value = in.ConsumeIntegral<int>();
  if (qx_event_text(value) != QXApplication::eventMeaning(value)) fail("an event text differs");
  if (qx_status_text(value) == nullptr) fail("a status without a text");
}

// The index and its twin hold as many keys in as many bytes.
QX_NOT_FEEDBACK void Run::checkIndex() const {
  if (qx_index_size(index_) != twinIndex_.size()) fail("the index sizes differ");
  if (qx_index_bytes(index_) != twinIndex_.bytesHeld()) fail("the bytes held differ");
  if (qx_index_size(nullptr) != 0 || qx_index_bytes(nullptr) != 0) fail("a null index holds");
}

// added may be null.
void Run::indexAdd(FuzzedDataProvider& in) {
  qx_index_t* const index = takeIndex(in);
  std::uint64_t const key = takeKey(in);
  bool const nullAdded = in.ConsumeBool();
  int cAdded = -1;
  int cppAdded = -1;
  callC([&] { return qx_index_add(index, key, app(), nullAdded ? nullptr : &cAdded); });
  callCpp(index != nullptr && record() != nullptr, [&] {
    int const added = twinIndex_.add(key, *record());
    if (!nullAdded) cppAdded = added;
    return QX_OK;
  });
  if (cAdded != cppAdded) fail("add answers differ");
}

// A call on a key that answers 1 or 0 through an out-parameter, which may
// be null: c on the index, cpp on the twin.
template <typename C, typename Cpp>
void Run::keyAnswer(FuzzedDataProvider& in, C c, Cpp cpp, char const* differ) {
  qx_index_t* const index = takeIndex(in);
  std::uint64_t const key = takeKey(in);
  bool const nullAnswer = in.ConsumeBool();
  int cAnswer = -1;
  int cppAnswer = -1;
  callC([&] { return c(index, key, nullAnswer ? nullptr : &cAnswer); });
  callCpp(index != nullptr && !nullAnswer, [&] {
    cppAnswer = cpp(key);
    return QX_OK;
  });
  if (cAnswer != cppAnswer) fail(differ);
}

void Run::indexClear(FuzzedDataProvider& in) {
  qx_index_t* const index = takeIndex(in);
  callC([&] { return qx_index_clear(index); });
  callCpp(index != nullptr, [&] {
    twinIndex_.clear();
    return QX_OK;
  });
}

// Room for up to 64 entries, or past the limit.
void Run::indexReserve(FuzzedDataProvider& in) {
  qx_index_t* const index = takeIndex(in);
  std::size_t const entries = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, 64)
                                               : std::size_t{UINT32_MAX} + 1;
  callC([&] { return qx_index_reserve(index, entries); });
  callCpp(index != nullptr, [&] {
    twinIndex_.reserve(entries);
    return QX_OK;
  });
}

// find and keys: room for up to three keys, or a null array (allowed with
// room for none), and a null count. c(index, keys, capacity, count) is the
// C call, cpp(answer) the twin's; probed says whether a probe is needed.
template <typename C, typename Cpp>
void Run::listing(FuzzedDataProvider& in, bool probed, C c, Cpp cpp, char const* differ) {
  qx_index_t const* const index = takeIndex(in);
  std::size_t const capacity = in.ConsumeIntegralInRange(0u, 3u);
  bool const nullKeys = in.ConsumeBool();
  bool const nullCount = in.ConsumeBool();
  std::uint64_t cKeys[3] = {99, 99, 99};
  std::size_t cCount = 99;
  std::uint64_t cppKeys[3] = {99, 99, 99};
  std::size_t cppCount = 99;
  callC([&] {
    return c(index, nullKeys ? nullptr : cKeys, capacity, nullCount ? nullptr : &cCount);
  });
  bool const objects = index != nullptr && (!probed || record() != nullptr) && !nullCount &&
                       !(nullKeys && capacity > 0);
  callCpp(objects, [&] {
    cppCount = 0;
    std::vector<std::uint64_t> answer;
    cppCount = cpp(answer);
    for (std::size_t i = 0; i < capacity && i < answer.size(); ++i) cppKeys[i] = answer[i];
    return QX_OK;
  });
  if (cCount != cppCount || std::memcmp(cKeys, cppKeys, sizeof cKeys) != 0) fail(differ);
}

void Run::step(FuzzedDataProvider& in) {
  auto const operation =
      static_cast<Operation>(in.ConsumeIntegralInRange(0, static_cast<int>(kLastOperation)));
  slot_ = takeSlot(in);
  trouble_ = takeTrouble(in);
  // An operation made without a call raises nothing and gives QX_OK.
  events.count = 0;
  cppEvents_.count = 0;
  cStatus_ = cppStatus_ = QX_OK;
  cppReason_ = 0;
  switch (operation) {
    case kCreate:
      makeRecord(in, kCreate);
      break;
    case kCopy:
      makeRecord(in, kCopy);
      break;
    case kAssign:
      assign(in);
      break;
    case kDestroy:
      destroy();
      break;
    case kInitNames:
      initNames(in, Instance::kLeftOut);
      break;
    case kInitNamesWithInstance:
      initNames(in, Instance::kGiven);
      break;
    case kInitNumber:
      withText(in, qx_app_init_number, [](QXApplication& r, char const* t, int& reason) {
        return doneOrRefused(r.init(t, reason));
      });
      break;
    case kSetNumberString:
      withText(in, qx_app_set_number_string, [](QXApplication& r, char const* t, int& reason) {
        return doneOrRefused(r.setNumberString(t, reason));
      });
      break;
    case kSessionMsg:
      sessionMsg(in);
      break;
    case kInitFromSessionMsg:
      initFromSessionMsg(in);
      break;
    case kCompare:
      compare(in);
      break;
    case kSetShortClient:
      withText(in, qx_app_set_short_client, [](QXApplication& r, char const* t, int& reason) {
        return doneOrRefused(r.setShortClient(t, reason));
      });
      break;
    case kSetAppTypeName:
      withText(in, qx_app_set_app_type_name, [](QXApplication& r, char const* t, int& reason) {
        return doneOrRefused(r.setAppTypeName(t, reason));
      });
      break;
    case kSetNumerics:
      setNumerics(in, Instance::kLeftOut);
      break;
    case kSetNumericsWithInstance:
      setNumerics(in, Instance::kGiven);
      break;
    case kGetNumerics:
      getNumerics(in, Instance::kLeftOut);
      break;
    case kGetNumericsWithInstance:
      getNumerics(in, Instance::kGiven);
      break;
    case kStatusAndEventTexts:
      statusAndEventTexts(in);
      break;
    case kIndexAdd:
      indexAdd(in);
      break;
    case kIndexRemove:
      keyAnswer(
          in, qx_index_remove, [this](std::uint64_t key) { return twinIndex_.remove(key); },
          "remove answers differ");
      break;
    case kIndexFind:
      listing(
          in, true,
          [this](qx_index_t const* index, std::uint64_t* keys, std::size_t capacity,
                 std::size_t* found) { return qx_index_find(index, app(), keys, capacity, found); },
          [this](std::vector<std::uint64_t>& found) { return twinIndex_.find(*record(), found); },
          "find answers differ");
      break;
    case kIndexContains:
      keyAnswer(
          in, qx_index_contains, [this](std::uint64_t key) { return twinIndex_.contains(key); },
          "contains answers differ");
      break;
    case kIndexClear:
      indexClear(in);
      break;
    case kIndexReserve:
      indexReserve(in);
      break;
    case kIndexKeys:
      listing(
          in, false, qx_index_keys,
          [this](std::vector<std::uint64_t>& keys) { return twinIndex_.keys(keys); },
          "keys answers differ");
      break;
  }
  if (cStatus_ != cppStatus_) fail("the C status is not what the C++ call gives");
  // A new record's events were checked with the record it made.
  if (operation != kCreate && operation != kCopy) checkEvents(events, nullptr, nullptr);
  checkRecords();
  checkRefusals(operation);
  checkIndex();
  ++steps_;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  FuzzedDataProvider in(data, size);
  {
    Run run;
    for (int steps = 0; steps < 48 && in.remaining_bytes() > 0; ++steps) run.step(in);
  }
  EvEvent::setHandler(nullptr, nullptr);
  return 0;
}
