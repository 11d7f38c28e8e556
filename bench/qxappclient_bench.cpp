// SPDX-License-Identifier: Apache-2.0
// Benchmarks of QXApplication's operations, each named after its operation:
// "copy/16" copies a record whose names are 16 characters long. Three also
// run in the least-work form of bench/least_work.h ("copyLeastWork/16"
// beside "copy/16"), which shows how far the record is from the work it
// cannot avoid. docs/performance.md has the figures and the commands that
// compare runs; bench/instructions.baseline the instruction count of each
// benchmark, which CI holds them to.
//
// The argument of a benchmark is the length of every name of the record
// (scope, client, instance, subclient, backup set), or for the number-string
// operations the length of the number string: 6 ("12:345") or 24, the limit.
//
// Every benchmark first checks once that its operation gives the expected
// result; a failed check is reported as the benchmark's error and makes the
// program exit with 1, so that a short run catches a benchmark that no
// longer measures what it names.

#include <alloca.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "bench/least_work.h"
#include "bench/measured.h"
#include "netmsg/nwapplication.h"

namespace {

using qxbench::add;
using qxbench::check;
using qxbench::kNoArgument;
using qxbench::Measured;

constexpr QXAppType kAppType{7};
constexpr char kTypicalNumber[] = "12:345";
constexpr char kLongestNumber[] = "000000000012:00000000345";
static_assert(sizeof kLongestNumber == QXApplication::kNumberCapacity, "24 characters");

char const* numberOfLength(std::int64_t length) {
  return length == 24 ? kLongestNumber : kTypicalNumber;
}

// Five names of one length, each of its own letter. Records and texts sit
// on 64-byte boundaries, so that every run copies between the same
// alignments.
constexpr std::size_t kAlignment = 64;

class Names {
 public:
  explicit Names(std::int64_t length) {
    char letter[] = {'s', 'c', 'i', 'u', 'b'};
    for (std::size_t i = 0; i < 5; ++i) {
      std::memset(texts_[i], letter[i], length);
      texts_[i][length] = '\0';
    }
  }
  char const* scope() const { return texts_[0]; }
  char const* client() const { return texts_[1]; }
  char const* instance() const { return texts_[2]; }
  char const* subclient() const { return texts_[3]; }
  char const* backupSet() const { return texts_[4]; }

 private:
  static constexpr std::size_t kStride = 1088;  // one name and its NUL, rounded up to the alignment
  static_assert(kStride % kAlignment == 0 && kStride > QXApplication::kNameCapacity, "stride");
  alignas(kAlignment) char texts_[5][kStride];
};

int storeNames(QXApplication& record, Names const& names) {
  return record.init(names.scope(), names.client(), kAppType, names.instance(), names.subclient(),
                     names.backupSet());
}

int storeFiveNames(QXApplication& record, Names const& names) {
  return record.init(names.scope(), names.client(), kAppType, names.subclient(), names.backupSet());
}

// A record with both identities, as a session sends it. Names and number are
// well formed: a refusal here is a fault of the library, and no figure.
void fill(QXApplication& record, Names const& names) {
  if (storeNames(record, names) != 1 || record.init(kTypicalNumber) != 1) std::abort();
}

void fill(LeastWorkRecord& record, Names const& names) {
  std::strcpy(record.scopeName, names.scope());
  record.clientName = new char[std::strlen(names.client()) + 1];
  std::strcpy(record.clientName, names.client());
  record.appType = kAppType;
  std::strcpy(record.instanceName, names.instance());
  std::strcpy(record.subclientName, names.subclient());
  std::strcpy(record.backupSetName, names.backupSet());
  std::strcpy(record.numberString, kTypicalNumber);
  record.hasNames = true;
  record.hasNumber = true;
}

// What a record holds: the texts in the message's field order ("-" for a
// text it does not send), then the two flags.
using Texts = std::vector<std::string>;

Texts texts(QXApplication& record) {
  NWApplication msg{};
  if (record.constructSessionMsg(msg) != 1) return {"failed"};
  Texts texts;
  for (char const* field : {msg.scopeName, msg.clientName, msg.subclientName, msg.instanceName,
                            msg.backupSetName, msg.numberString}) {
    texts.emplace_back(field == nullptr ? "-" : field);
  }
  texts.push_back(std::to_string(msg.hasNames) + std::to_string(msg.hasNumber));
  QXApplication::releaseSessionMsg(msg);
  return texts;
}

Texts texts(LeastWorkRecord const& record) {
  return {record.scopeName,
          record.clientName == nullptr ? "-" : record.clientName,
          record.subclientName,
          record.instanceName,
          record.backupSetName,
          record.hasNumber ? record.numberString : "-",
          std::to_string(record.hasNames) + std::to_string(record.hasNumber)};
}

Texts expected(Names const& names, std::string const& instance, char const* number) {
  return {names.scope(),
          names.client(),
          names.subclient(),
          instance,
          names.backupSet(),
          number == nullptr ? "-" : number,
          number == nullptr ? "10" : "11"};
}

void construct(benchmark::State& state) {
  Measured const measured(state);
  for (auto _ : state) {
    alignas(kAlignment) QXApplication record;
    benchmark::DoNotOptimize(&record);
  }
}

template <class Record>
void copy(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) Record source;
  fill(source, names);
  alignas(kAlignment) Record probe(source);
  if (!check(state, texts(probe) == expected(names, names.instance(), kTypicalNumber),
             "the copy differs from its source")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) {
    alignas(kAlignment) Record target(source);
    benchmark::DoNotOptimize(&target);
  }
}

void assign(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) QXApplication source;
  fill(source, names);
  alignas(kAlignment) QXApplication target;
  target = source;
  if (!check(state, texts(target) == expected(names, names.instance(), kTypicalNumber),
             "the target differs from its source")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) {
    target = source;
    benchmark::DoNotOptimize(&target);
  }
}

// A named init: storeNames (six arguments, the instance name stored) or
// storeFiveNames.
template <int (*kStore)(QXApplication&, Names const&), bool kStoresInstance>
void initNames(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) QXApplication record;
  Texts const stored = expected(names, kStoresInstance ? names.instance() : "", nullptr);
  if (!check(state, kStore(record, names) == 1 && texts(record) == stored,
             "the names were not stored")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(kStore(record, names));
}

void initNumber(benchmark::State& state) {
  char const* const number = numberOfLength(state.range(0));
  alignas(kAlignment) QXApplication record;
  if (!check(state, record.init(number) == 1 && record.getAppNumber() == 345,
             "the number string was not stored")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(record.init(number));
}

// A record from a received message that carries both identities, its names
// of the given length and "12:345": the six-argument init's tests and stores
// and init(char const*)'s, which is what it amounts to (init6 plus
// initNumber/6). The message points at the same texts as init6 reads.
void initFromSessionMsg(benchmark::State& state) {
  Names const names(state.range(0));
  auto text = [](char const* t) { return const_cast<char*>(t); };
  NWApplication msg{};
  msg.scopeName = text(names.scope());
  msg.clientName = text(names.client());
  msg.appType = static_cast<int>(kAppType);
  msg.subclientName = text(names.subclient());
  msg.instanceName = text(names.instance());
  msg.backupSetName = text(names.backupSet());
  msg.numberString = text(kTypicalNumber);
  msg.hasNames = 1;
  msg.hasNumber = 1;
  alignas(kAlignment) QXApplication record;
  if (!check(state,
             record.initFromSessionMsg(msg) == 1 &&
                 texts(record) == expected(names, names.instance(), kTypicalNumber),
             "the message was not received")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(record.initFromSessionMsg(msg));
}

// A number reader on a number string of the given length: the record's
// (kRead) or the least work (kLeastWork, given the record's stored text).
template <int (QXApplication::*kRead)() const, int (*kLeastWork)(char const*)>
void reader(benchmark::State& state, bool leastWork, int expected) {
  alignas(kAlignment) QXApplication record;
  if (!check(state, record.init(numberOfLength(state.range(0))) == 1, "number string refused")) {
    return;
  }
  char const* const text = record.getAppNumberString();
  int const read = leastWork ? kLeastWork(text) : (record.*kRead)();
  if (!check(state, read == expected, "wrong number read")) return;
  Measured const measured(state);
  if (leastWork) {
    for (auto _ : state) benchmark::DoNotOptimize(kLeastWork(text));
  } else {
    for (auto _ : state) benchmark::DoNotOptimize((record.*kRead)());
  }
}

template <bool kLeastWork>
void vorlenID(benchmark::State& state) {
  reader<&QXApplication::getVorlenID, leastWorkVorlenID>(state, kLeastWork, 12);
}

template <bool kLeastWork>
void appNumber(benchmark::State& state) {
  reader<&QXApplication::getAppNumber, leastWorkAppNumber>(state, kLeastWork, 345);
}

// Names alone: compare runs through every field.
void compareNames(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) QXApplication left;
  alignas(kAlignment) QXApplication right;
  storeNames(left, names);
  storeNames(right, names);
  if (!check(state, left.compare(right) == 1, "equal names compare unequal")) return;
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(left.compare(right));
}

void compareNumber(benchmark::State& state) {
  Names const names(16);
  alignas(kAlignment) QXApplication left;
  alignas(kAlignment) QXApplication right;
  bool stored = true;
  for (QXApplication* record : {&left, &right}) {
    stored = stored && storeNames(*record, names) == 1 &&
             record->init(numberOfLength(state.range(0))) == 1;
  }
  if (!check(state, stored && left.compare(right) == 1, "equal number strings compare unequal")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(left.compare(right));
}

// The message of a record with both identities, and the release of its six
// buffers.
void constructSessionMsg(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) QXApplication record;
  fill(record, names);
  if (!check(state, texts(record) == expected(names, names.instance(), kTypicalNumber),
             "the message differs from the record")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) {
    NWApplication msg{};
    benchmark::DoNotOptimize(record.constructSessionMsg(msg));
    benchmark::ClobberMemory();
    QXApplication::releaseSessionMsg(msg);
  }
}

// A named init refused for its null scope name: one event raised and handed
// to an installed handler, the handler slot's lock taken on entering and on
// leaving the call.
void refusedInit(benchmark::State& state) {
  Names const names(16);
  alignas(kAlignment) QXApplication record;
  int events = 0;
  EvEvent::setHandler([](EvReport const&, void* context) { ++*static_cast<int*>(context); },
                      &events);
  int const result =
      record.init(nullptr, names.client(), kAppType, names.subclient(), names.backupSet());
  if (check(state, result == 0 && events == 1, "the init was not refused with one event")) {
    Measured const measured(state);
    for (auto _ : state) {
      benchmark::DoNotOptimize(
          record.init(nullptr, names.client(), kAppType, names.subclient(), names.backupSet()));
    }
  }
  EvEvent::setHandler(nullptr, nullptr);
}

void registerBenchmarks() {
  std::vector<std::int64_t> const none{kNoArgument};
  std::vector<std::int64_t> const scaling{0, 16, 256, 1023};
  std::vector<std::int64_t> const names{16, 1023};
  std::vector<std::int64_t> const numbers{6, 24};
  add("construct", construct, none);
  add("copy", copy<QXApplication>, scaling);
  add("copyLeastWork", copy<LeastWorkRecord>, scaling);
  add("assign", assign, scaling);
  add("init6", initNames<storeNames, true>, names);
  add("init5", initNames<storeFiveNames, false>, names);
  add("initNumber", initNumber, numbers);
  add("initFromSessionMsg", initFromSessionMsg, names);
  add("getVorlenID", vorlenID<false>, numbers);
  add("getVorlenIDLeastWork", vorlenID<true>, numbers);
  add("getAppNumber", appNumber<false>, numbers);
  add("getAppNumberLeastWork", appNumber<true>, numbers);
  add("compareNames", compareNames, names);
  add("compareNumber", compareNumber, numbers);
  add("constructSessionMsg", constructSessionMsg, scaling);
  add("refusedInit", refusedInit, none);
}

// Runs the benchmarks below a stack aligned by main.
__attribute__((noinline)) int run(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return qxbench::checkFailed ? 1 : 0;
}

}  // namespace

// glibc's string functions take a longer path for a text that lies near the
// end of a page, so an instruction count depends on where in their pages the
// records and names lie. Where the stack starts moves with the environment
// and the arguments; moving it down to a page boundary before anything runs
// puts every record at the same place in its page in every run.
int main(int argc, char** argv) {
  constexpr std::uintptr_t kPage = 4096;
  auto const top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  void* const pad = alloca(top % kPage);
  benchmark::DoNotOptimize(pad);
  return run(argc, argv);
}
