// SPDX-License-Identifier: Apache-2.0
// Fuzzes QXAppIndex against compare. The input decodes into records made
// every way a record can be made (named inits of both forms, init and
// setNumberString with number strings, received messages with either flag
// cleared, named inits whose client-name buffer is not obtained, fresh
// records), from a few texts that differ in letter case only, and into a
// sequence of adds, replacements and removals under a few keys, some of
// whose adds meet an allocation failure. Beside the index lies a plain map
// of the same keys to copies of the records. After every step, every record
// made so far is a probe: find must give, in ascending order, exactly the
// keys of the map whose record the probe names by compare.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

#include "allocation_injector.h"
#include "appclient/qxappclient.h"
#include "appclient/qxappindex.h"
#include "event_recorder.h"
#include "netmsg/nwapplication.h"

namespace {

void check(bool ok, char const* what) {
  if (!ok) {
    std::fprintf(stderr, "index_fuzzer: %s\n", what);
    std::abort();
  }
}

std::vector<EvReport> raised;

// Texts that collide under letter case, the empty one, number strings that
// differ in case or only as numbers, and names longer than a word of eight
// bytes that differ in case in the word and in the bytes after it.
char const* const kTexts[] = {
    "",       "a",       "A",   "ab",  "aB",           "AB",           "b",
    "12:345", "12:0345", "7:x", "7:X", "Host-Name-01", "hOST-nAME-01", "host-name-01"};

char const* takeText(FuzzedDataProvider& in) { return in.PickValueInArray(kTexts); }

QXAppType takeType(FuzzedDataProvider& in) { return QXAppType{in.ConsumeIntegralInRange(-1, 1)}; }

// The steps of making a record, by the value the input gives for them; a
// record is made by several in a row. A new one goes at the end, so that the
// committed corpus keeps its meaning.
enum Making {
  kInitNamesWithInstance,
  kInitNames,
  kInitNumber,
  kSetNumberString,
  kInitNamesDroppingClient,  // the client-name buffer is not obtained
  kReceive,                  // from another record's message, a flag cleared or not
  kRenew,                    // a fresh record
};
constexpr Making kLastMaking = kRenew;

// What each init returns does not matter here: the record stands as it
// leaves it.
void makeStep(FuzzedDataProvider& in, QXApplication& record) {
  switch (static_cast<Making>(in.ConsumeIntegralInRange(0, static_cast<int>(kLastMaking)))) {
    case kInitNamesWithInstance:
      static_cast<void>(record.init(takeText(in), takeText(in), takeType(in), takeText(in),
                                    takeText(in), takeText(in)));
      break;
    case kInitNames:
      static_cast<void>(
          record.init(takeText(in), takeText(in), takeType(in), takeText(in), takeText(in)));
      break;
    case kInitNumber:
      static_cast<void>(record.init(takeText(in)));
      break;
    case kSetNumberString:
      record.setNumberString(takeText(in));
      break;
    case kInitNamesDroppingClient: {
      // The scope name is stored, the client name dropped.
      qxtest::FailNothrowNew failClient(1);
      static_cast<void>(record.init(takeText(in), "x", takeType(in), "x", "x", "x"));
      break;
    }
    case kReceive: {
      // The part under a cleared flag is emptied.
      QXApplication sender;
      static_cast<void>(sender.init(takeText(in), takeText(in), takeType(in), takeText(in),
                                    takeText(in), takeText(in)));
      static_cast<void>(sender.init(takeText(in)));
      NWApplication msg{};
      check(sender.constructSessionMsg(msg) == 1, "sender's message");
      msg.hasNames = in.ConsumeBool() ? 1 : 0;
      msg.hasNumber = msg.hasNames == 0 || in.ConsumeBool() ? 1 : 0;
      check(record.initFromSessionMsg(msg) == 1, "received message");
      QXApplication::releaseSessionMsg(msg);
      break;
    }
    case kRenew:
      record = QXApplication();
      break;
  }
}

void checkFinds(QXAppIndex const& index, std::map<std::uint64_t, QXApplication> const& model,
                std::vector<QXApplication> const& probes) {
  check(index.size() == model.size(), "size");
  std::vector<std::uint64_t> found{99};
  for (QXApplication const& probe : probes) {
    std::vector<std::uint64_t> expected;
    for (auto const& [key, record] : model) {
      if (probe.compare(record) == 1) expected.push_back(key);
    }
    check(index.find(probe, found) == found.size(), "find's count");
    check(found == expected, "find differs from compare");
  }
}

// The operations on the index, by the value the input gives for them; an add
// of a new record has two, so that half the operations make one. A new one
// goes at the end, so that the committed corpus keeps its meaning.
enum Operation { kRemove, kAddAgain, kAddNew };
constexpr Operation kOperations[] = {kRemove, kAddAgain, kAddNew, kAddNew};

// The index, the plain map of the same keys to copies of the records beside
// it, and every record made so far, the probes.
class Run {
 public:
  void step(FuzzedDataProvider& in);
  void finish();

 private:
  void remove(std::uint64_t key);
  void addAgain(FuzzedDataProvider& in, std::uint64_t key);
  void addNew(FuzzedDataProvider& in, std::uint64_t key);

  QXAppIndex index_;
  std::map<std::uint64_t, QXApplication> model_;
  std::vector<QXApplication> probes_;
};

void Run::step(FuzzedDataProvider& in) {
  std::uint64_t const key = in.ConsumeIntegralInRange<std::uint64_t>(0, 7);
  switch (in.PickValueInArray(kOperations)) {
    case kRemove:
      remove(key);
      break;
    case kAddAgain:
      addAgain(in, key);
      break;
    case kAddNew:
      addNew(in, key);
      break;
  }
  checkFinds(index_, model_, probes_);
  raised.clear();
}

void Run::remove(std::uint64_t key) {
  check(index_.remove(key) == (model_.erase(key) == 1 ? 1 : 0), "remove's result");
}

// A record made before, added again under key, so that equal records share
// lists; some adds fail, and leave the index as it was.
void Run::addAgain(FuzzedDataProvider& in, std::uint64_t key) {
  QXApplication const record =
      probes_.empty() ? QXApplication()
                      : probes_[in.ConsumeIntegralInRange<std::size_t>(0, probes_.size() - 1)];
  int const failAt = in.ConsumeIntegralInRange(0, 8);
  bool threw = false;
  try {
    qxtest::ThrowingNew fail(failAt);
    index_.add(key, record);
  } catch (std::bad_alloc const&) {
    threw = true;
  }
  if (!threw) model_.insert_or_assign(key, record);
}

// A record made in one to three steps, added under key.
void Run::addNew(FuzzedDataProvider& in, std::uint64_t key) {
  QXApplication record;
  int const steps = in.ConsumeIntegralInRange(1, 3);
  for (int i = 0; i < steps; ++i) makeStep(in, record);
  check(index_.add(key, record) == (model_.count(key) == 0 ? 1 : 0), "add's result");
  model_.insert_or_assign(key, record);
  probes_.push_back(record);
}

// Moved, the index keeps its answers, and the one moved from is empty.
void Run::finish() {
  QXAppIndex moved(std::move(index_));
  checkFinds(moved, model_, probes_);
  checkFinds(index_, {}, probes_);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  EvEvent::setHandler(&qxtest::recordEvent, &raised);
  FuzzedDataProvider in(data, size);
  Run run;
  while (in.remaining_bytes() > 0) run.step(in);
  run.finish();
  return 0;
}
