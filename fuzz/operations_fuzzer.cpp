// SPDX-License-Identifier: Apache-2.0
// Fuzzes sequences of operations on three records against a model of each
// record kept beside it. The input decodes into inits with texts of every
// length around the limits (null, fresh, or pointers a getter returned),
// setters, copies, assignments, session messages, compares, fresh records and
// injected failures of the nothrow new[]. After every step each record's
// getters must show its model: fixed fields NUL-terminated within their
// capacity, values as the flags say, and a session message whose every
// buffer is exactly its text's length plus one. Every event and every
// allocation of the step must be the expected one.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocation_injector.h"
#include "appclient/qxappclient.h"
#include "event_recorder.h"
#include "netmsg/nwapplication.h"
#include "record_model.h"

namespace {

[[noreturn]] void fault(char const* what, int record) {
  std::fprintf(stderr, "operations_fuzzer: %s (record %d)\n", what, record);
  std::abort();
}

void check(bool ok, char const* what, int record = -1) {
  if (!ok) fault(what, record);
}

// ---- Events, recorded by the toolkit's handler

std::vector<EvReport> raised;

// ---- The model of a record

using qxmodel::Field;
using qxmodel::RecordModel;

bool sameName(std::string const& left, std::string const& right) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (lower(left[i]) != lower(right[i])) return false;
  }
  return true;
}

int modelCompare(RecordModel const& self, RecordModel const& other) {
  if (self.hasNumber) return self.number == other.number ? 1 : 0;
  if (!self.hasNames) return 0;
  bool const sameClient = self.client && other.client
                              ? sameName(*self.client, *other.client)
                              : self.client.has_value() == other.client.has_value();
  return sameName(self.scope, other.scope) && sameClient && self.appType == other.appType &&
                 sameName(self.subclient, other.subclient) &&
                 sameName(self.instance, other.instance) &&
                 sameName(self.backupSet, other.backupSet)
             ? 1
             : 0;
}

// ---- The records under test

constexpr int kRecords = 3;

// The operations, by the value the input gives for them. A new one goes at
// the end, so that the committed corpus keeps its meaning.
enum Operation {
  kInitNames,
  kInitNamesWithInstance,
  kInitNumber,
  kSetNumberString,
  kSetShortClient,
  kSetAppTypeName,
  kSetNumerics,
  kSetNumericsWithInstance,
  kCopy,        // copy construction, the source possibly the record it replaces
  kAssign,      // self-assignment included
  kSessionMsg,  // with one of its buffers, or none, not obtained
  kCompare,
  kRenew,           // a fresh record in place of one
  kFailNextBuffer,  // the next operation's n-th buffer is not obtained
};
constexpr Operation kLastOperation = kFailNextBuffer;

// Whether a named init or setNumerics takes the instance too.
enum class Instance { kLeftOut, kGiven };

class Run {
 public:
  Run() {
    for (auto& record : records_) record = std::make_unique<QXApplication>();
  }

  void step(FuzzedDataProvider& in);

 private:
  // A text argument: null, a text of the input's making, or what a getter of
  // some record returned, which the model reads as that field stands at the
  // time the library reads it.
  struct Text {
    char const* at = nullptr;
    std::string const* own = nullptr;  // the text of the input's making, when at is
    int record = -1;                   // the record it points into, or -1
    Field field = qxmodel::kClient;
    std::string const& value(Run const& run, int target,
                             std::optional<std::string> const& oldClient) const {
      if (record < 0) return *own;
      // The client buffer an init replaces outlives its stores.
      if (record == target && field == qxmodel::kClient) return *oldClient;
      return run.models_[record].text(field);
    }
  };

  Text takeText(FuzzedDataProvider& in);
  Text ownText(std::string&& value);

  void initNames(FuzzedDataProvider& in, int target, Instance instance);
  void initNumber(FuzzedDataProvider& in, int target);
  void setNumberString(FuzzedDataProvider& in, int target);
  bool modelNumber(Text const& text, int target);
  void setText(FuzzedDataProvider& in, int target, void (QXApplication::*set)(char const*),
               Field field);
  void setNumerics(FuzzedDataProvider& in, int target, Instance instance);
  void copy(FuzzedDataProvider& in, int target);
  void assign(FuzzedDataProvider& in, int target);
  void compare(FuzzedDataProvider& in, int target);
  void renew(int target);

  void checkMessage(int target, int failing);
  void checkRecord(int index);
  void checkAll();

  // Counts, and fails the pending allocation, from here to disarm().
  void arm(int expectedCalls) {
    failAt_ = pending_;
    pending_ = 0;
    expectedCalls_ = expectedCalls;
    probe_.emplace(failAt_);
  }
  // Whether the allocation that was made to fail lies within the
  // operation's allocations, as the model counts them.
  bool failing() const { return failAt_ != 0 && failAt_ <= expectedCalls_; }
  void disarm() {
    check(probe_->calls() == (failing() ? failAt_ : expectedCalls_),
          "unexpected number of buffers");
    probe_.reset();
  }
  void expectEvent(int target, int code, std::vector<int> arguments = {}) {
    source_ = records_[target].get();
    expected_.emplace_back(code, std::move(arguments));
  }
  void checkEvents() {
    std::string const mismatch = qxtest::eventMismatch(raised, source_, expected_);
    if (!mismatch.empty()) {
      std::fprintf(stderr, "operations_fuzzer: %s\n", mismatch.c_str());
      std::abort();
    }
    raised.clear();
    expected_.clear();
  }

  std::unique_ptr<QXApplication> records_[kRecords];
  RecordModel models_[kRecords];
  std::deque<std::string> texts_;  // the step's texts; a deque never moves them
  std::vector<qxtest::Raised> expected_;
  EvEvent const* source_ = nullptr;              // the record the step's events are raised on
  std::optional<qxtest::FailNothrowNew> probe_;  // while an operation runs
  int pending_ = 0;                              // the allocation the next operation fails, 0: none
  int failAt_ = 0;  // the allocation the running operation fails, 0: none
  int expectedCalls_ = 0;
};

Run::Text Run::takeText(FuzzedDataProvider& in) {
  static constexpr std::size_t kLengths[] = {0,  1,  15,   16,   23,   24,   25,
                                             26, 31, 1022, 1023, 1024, 1025, 3000};
  Text text;
  switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0:
      return text;  // null
    case 1:
      text.record = in.ConsumeIntegralInRange(0, kRecords - 1);
      text.field = static_cast<Field>(in.ConsumeIntegralInRange(0, qxmodel::kGetterFields - 1));
      text.at = qxmodel::getText(*records_[text.record], text.field);
      if (text.at == nullptr) text.record = -1;
      return text;
    case 2: {  // a text some record holds, its letter case turned: for compare
      RecordModel const& model = models_[in.ConsumeIntegralInRange(0, kRecords - 1)];
      auto const field = static_cast<Field>(in.ConsumeIntegralInRange(0, qxmodel::kFields - 1));
      if (field == qxmodel::kClient && !model.client) return text;
      std::string turned = model.text(field);
      for (char& c : turned) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
      }
      return ownText(std::move(turned));
    }
    default:
      break;
  }
  std::size_t const length = in.ConsumeBool() ? kLengths[in.ConsumeIntegralInRange<std::size_t>(
                                                    0, sizeof kLengths / sizeof kLengths[0] - 1)]
                                              : in.ConsumeIntegralInRange<std::size_t>(0, 40);
  std::string pattern = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 4));
  if (pattern.empty()) pattern = "a";
  for (char& c : pattern) {
    if (c == '\0') c = ':';
  }
  // The pattern repeated to the length, doubled rather than appended once per
  // repeat: a text may be thousands of characters long.
  std::string value = std::move(pattern);
  while (value.size() < length) value += value;
  value.resize(length);
  return ownText(std::move(value));
}

Run::Text Run::ownText(std::string&& value) {
  texts_.push_back(std::move(value));
  Text text;
  text.own = &texts_.back();
  text.at = text.own->c_str();
  return text;
}

void Run::initNames(FuzzedDataProvider& in, int target, Instance instanceForm) {
  bool const withInstance = instanceForm == Instance::kGiven;
  Text const scope = takeText(in);
  Text const client = takeText(in);
  int const appType = in.ConsumeBool() ? models_[in.ConsumeIntegralInRange(0, kRecords - 1)].appType
                                       : in.ConsumeIntegral<int>();
  Text const instance = withInstance ? takeText(in) : Text{};
  Text const subclient = takeText(in);
  Text const backupSet = takeText(in);
  RecordModel& model = models_[target];
  std::optional<std::string> const oldClient = model.client;
  auto value = [&](Text const& text) -> std::string const& {
    return text.value(*this, target, oldClient);
  };

  int expected = 0;
  int allocations = 0;
  if (scope.at == nullptr) {
    expectEvent(target, kQXEventScopeNameNull);
  } else if (client.at == nullptr) {
    expectEvent(target, kQXEventClientNameNull);
  } else if (subclient.at == nullptr) {
    expectEvent(target, kQXEventSubclientNameNull);
  } else if (withInstance && instance.at == nullptr) {
    expectEvent(target, kQXEventInstanceNameNull);
  } else if (backupSet.at == nullptr) {
    expectEvent(target, kQXEventBackupSetNameNull);
  } else if (value(subclient).size() > 1023) {
    expectEvent(target, kQXEventSubclientNameTooLong, {1024});
  } else if (value(backupSet).size() > 1023) {
    expectEvent(target, kQXEventBackupSetNameTooLong, {1024});
  } else if (value(scope).size() > 1023 || (withInstance && value(instance).size() > 1023)) {
    // refused without an event
  } else {
    allocations = 1;
  }
  arm(allocations);
  if (allocations == 1) {
    model.scope = value(scope);
    if (failing()) {
      model.client.reset();
      expectEvent(target, kQXEventNoMemory);
    } else {
      model.client = value(client);
      model.appType = appType;
      if (withInstance) model.instance = value(instance);
      model.subclient = value(subclient);
      model.backupSet = value(backupSet);
      model.hasNames = true;
      if (!withInstance) model.shortClient = model.appTypeName = "";
      expected = 1;
    }
  }
  QXApplication& record = *records_[target];
  int const result = withInstance ? record.init(scope.at, client.at, QXAppType{appType},
                                                instance.at, subclient.at, backupSet.at)
                                  : record.init(scope.at, client.at, QXAppType{appType},
                                                subclient.at, backupSet.at);
  disarm();
  check(result == expected, "named init result", target);
}

// Stores text in the model as a number string, when one fits; both number
// operations store the same texts.
bool Run::modelNumber(Text const& text, int target) {
  RecordModel& model = models_[target];
  if (text.at == nullptr) return false;
  std::string const& value = text.value(*this, target, model.client);
  if (value.size() > QXApplication::kNumberCapacity - 1) return false;
  model.number = value;
  model.hasNumber = true;
  return true;
}

void Run::initNumber(FuzzedDataProvider& in, int target) {
  Text const text = takeText(in);
  bool const stored = modelNumber(text, target);
  if (stored) {
    models_[target].shortClient = models_[target].appTypeName = "";
  } else if (text.at != nullptr) {
    expectEvent(target, kQXEventNumberStringTooLong);
  }
  arm(0);
  int const result = records_[target]->init(text.at);
  disarm();
  check(result == (stored ? 1 : 0), "init(number) result", target);
}

void Run::setNumberString(FuzzedDataProvider& in, int target) {
  Text const text = takeText(in);
  modelNumber(text, target);
  arm(0);
  records_[target]->setNumberString(text.at);
  disarm();
}

// setShortClient or setAppTypeName, which store any text and ignore null.
void Run::setText(FuzzedDataProvider& in, int target, void (QXApplication::*set)(char const*),
                  Field field) {
  Text const text = takeText(in);
  RecordModel& model = models_[target];
  if (text.at != nullptr) model.text(field) = text.value(*this, target, model.client);
  arm(0);
  (records_[target].get()->*set)(text.at);
  disarm();
}

void Run::setNumerics(FuzzedDataProvider& in, int target, Instance instance) {
  std::array<int, 4>& ids = models_[target].ids;
  if (instance == Instance::kGiven) {
    for (int& id : ids) id = in.ConsumeIntegral<int>();
    records_[target]->setNumerics(ids[0], ids[1], ids[2], ids[3]);
  } else {
    ids[0] = in.ConsumeIntegral<int>();
    ids[2] = in.ConsumeIntegral<int>();
    ids[3] = in.ConsumeIntegral<int>();
    records_[target]->setNumerics(ids[0], ids[2], ids[3]);
  }
}

void Run::copy(FuzzedDataProvider& in, int target) {
  int const source = in.ConsumeIntegralInRange(0, kRecords - 1);
  RecordModel model = models_[source];
  arm(model.client ? 1 : 0);
  if (failing()) model.client.reset();
  auto copy = std::make_unique<QXApplication>(*records_[source]);
  disarm();
  records_[target] = std::move(copy);
  models_[target] = model;
  if (failing()) expectEvent(target, kQXEventNoMemory);
}

void Run::assign(FuzzedDataProvider& in, int target) {
  int const source = in.ConsumeIntegralInRange(0, kRecords - 1);
  RecordModel model = models_[source];
  arm(source != target && model.client ? 1 : 0);
  if (failing()) {
    model.client.reset();
    expectEvent(target, kQXEventNoMemory);
  }
  *records_[target] = *records_[source];
  disarm();
  models_[target] = model;
}

void Run::compare(FuzzedDataProvider& in, int target) {
  int const other = in.ConsumeIntegralInRange(0, kRecords - 1);
  arm(0);
  int const result = records_[target]->compare(*records_[other]);
  disarm();
  check(result == modelCompare(models_[target], models_[other]), "compare", target);
}

void Run::renew(int target) {
  records_[target] = std::make_unique<QXApplication>();
  models_[target] = RecordModel{};
}

// Fills a message made of sentinels, with the failing-th buffer not obtained
// (0: none), and checks every field against the model.
void Run::checkMessage(int target, int failing) {
  static char unwritten[] = "unwritten";
  constexpr int kUnwritten = 0x5a5a5a5a;
  RecordModel const& model = models_[target];
  static std::string const kNoText;
  struct Fill {
    char* NWApplication::*field;
    std::string const* text;
  };
  // The fills in the order the message takes its buffers; runs every step
  // for every record, so it allocates nothing of its own.
  std::array<Fill, 6> fills{};
  std::size_t count = 0;
  if (model.hasNames) {
    std::string const& client = !model.shortClient.empty() ? model.shortClient
                                : model.client             ? *model.client
                                                           : kNoText;
    fills[count++] = {&NWApplication::scopeName, &model.scope};
    fills[count++] = {&NWApplication::clientName, &client};
    fills[count++] = {&NWApplication::instanceName, &model.instance};
    fills[count++] = {&NWApplication::subclientName, &model.subclient};
    fills[count++] = {&NWApplication::backupSetName, &model.backupSet};
  }
  if (model.hasNumber) fills[count++] = {&NWApplication::numberString, &model.number};
  NWApplication msg{unwritten, unwritten, kUnwritten, unwritten, unwritten,
                    unwritten, unwritten, kUnwritten, kUnwritten};

  pending_ = failing;
  arm(static_cast<int>(count));
  int const stopped = this->failing() ? failAt_ : 0;  // 1-based index of the null field
  if (stopped != 0) expectEvent(target, kQXEventNoMemory);
  int const result = records_[target]->constructSessionMsg(msg);
  check(result == (stopped == 0 ? 1 : 0), "message result", target);

  int const placed = stopped == 0 ? static_cast<int>(count) : stopped - 1;
  for (int i = 0; i < static_cast<int>(count); ++i) {
    char* const text = msg.*fills[i].field;
    if (i < placed) {
      check(text != nullptr && text != unwritten, "message field not filled", target);
      check(*fills[i].text == text, "message text", target);
      check(probe_->sizeOf(text) == fills[i].text->size() + 1, "message buffer size", target);
    } else if (i == placed && stopped != 0) {
      check(text == nullptr, "failed message field not null", target);
    } else {
      check(text == unwritten, "message field written after a failure", target);
    }
  }
  disarm();
  for (char* NWApplication::*field :
       {&NWApplication::scopeName, &NWApplication::clientName, &NWApplication::instanceName,
        &NWApplication::subclientName, &NWApplication::backupSetName,
        &NWApplication::numberString}) {
    bool filled = false;
    for (std::size_t i = 0; i < count; ++i) filled = filled || fills[i].field == field;
    check(filled || msg.*field == unwritten, "message field written that should not be", target);
    if (msg.*field == unwritten) msg.*field = nullptr;
  }
  bool const typeWritten = model.hasNames && (stopped == 0 || stopped > 2);
  check(msg.appType == (typeWritten ? model.appType : kUnwritten), "message appType", target);
  check(msg.hasNames == (stopped == 0 ? (model.hasNames ? 1 : 0) : kUnwritten), "hasNames", target);
  check(msg.hasNumber == (stopped == 0 ? (model.hasNumber ? 1 : 0) : kUnwritten), "hasNumber",
        target);
  QXApplication::releaseSessionMsg(msg);
}

void Run::checkRecord(int index) {
  char const* const mismatch = qxmodel::recordMismatch(*records_[index], models_[index]);
  if (mismatch != nullptr) fault(mismatch, index);
  checkMessage(index, 0);
}

void Run::checkAll() {
  for (int i = 0; i < kRecords; ++i) checkRecord(i);
  checkEvents();
}

void Run::step(FuzzedDataProvider& in) {
  int const target = in.ConsumeIntegralInRange(0, kRecords - 1);
  texts_.clear();
  switch (static_cast<Operation>(in.ConsumeIntegralInRange(0, static_cast<int>(kLastOperation)))) {
    case kInitNames:
      initNames(in, target, Instance::kLeftOut);
      break;
    case kInitNamesWithInstance:
      initNames(in, target, Instance::kGiven);
      break;
    case kInitNumber:
      initNumber(in, target);
      break;
    case kSetNumberString:
      setNumberString(in, target);
      break;
    case kSetShortClient:
      setText(in, target, &QXApplication::setShortClient, qxmodel::kShortClient);
      break;
    case kSetAppTypeName:
      setText(in, target, &QXApplication::setAppTypeName, qxmodel::kAppTypeName);
      break;
    case kSetNumerics:
      setNumerics(in, target, Instance::kLeftOut);
      break;
    case kSetNumericsWithInstance:
      setNumerics(in, target, Instance::kGiven);
      break;
    case kCopy:
      copy(in, target);
      break;
    case kAssign:
      assign(in, target);
      break;
    case kSessionMsg:
      checkMessage(target, in.ConsumeIntegralInRange(0, 8));
      break;
    case kCompare:
      compare(in, target);
      break;
    case kRenew:
      renew(target);
      break;
    case kFailNextBuffer:
      pending_ = in.ConsumeIntegralInRange(1, 8);
      return;  // nothing ran to check
  }
  checkAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  EvEvent::setHandler(&qxtest::recordEvent, &raised);
  raised.clear();
  FuzzedDataProvider in(data, size);
  Run run;
  for (int steps = 0; steps < 48 && in.remaining_bytes() > 0; ++steps) run.step(in);
  return 0;
}
