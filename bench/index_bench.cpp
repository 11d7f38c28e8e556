// SPDX-License-Identifier: Apache-2.0
// Benchmarks of QXAppIndex: find with one match at 10^3 and 10^6 entries,
// by names and by number string, beside one compare of the probe and the
// record it finds; and the memory an index holds per entry, counted by this
// program's own operator new. A program of its own, since that allocator
// would change the counts of qxappclient_bench.
//
// The entries: distinct 16-character client names and distinct number
// strings, and scope, instance, subclient and backup set names shared by
// groups of 1,000 entries ("shared"), or distinct too ("distinct").
// bench/instructions.sh holds the find counts to their goals: within 10% of
// each other at both sizes, and at most 3 compares (by number string) or
// 2.5 compares (by names) plus 150; and an add at 10^6 entries to 2,500.
// The memory benchmarks fail when the shared index holds more than 160
// bytes per entry. indexFindNamesThreads reports how finds from 1, 2, 4 and
// 8 threads scale; it is left out under callgrind, like the memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappindex.h"
#include "bench/measured.h"

// ---- The allocator that counts: every block carries its size in front, so
// that the bytes asked for and not yet released are known at any moment.
namespace {

std::size_t liveBytes = 0;
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
  void* const block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  liveBytes += size;
  return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) {
  if (pointer == nullptr) return;
  void* const block = static_cast<char*>(pointer) - kHeader;
  liveBytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

void* allocateOrThrow(std::size_t size) {
  void* const block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void* pointer, std::nothrow_t const&) noexcept { release(pointer); }
void operator delete[](void* pointer, std::nothrow_t const&) noexcept { release(pointer); }

namespace {

using qxbench::add;
using qxbench::check;
using qxbench::Measured;

constexpr QXAppType kAppType{7};
constexpr std::size_t kGroup = 1000;
constexpr std::size_t kMillion = 1000000;
constexpr std::size_t kMaxBytesPerEntry = 160;

// Entry i's number string, distinct for every entry.
std::string numberOf(std::size_t i) { return std::to_string(1 + i % 7) + ":" + std::to_string(i); }

// Entry i's names: a 16-character client name of its own, and 16-character
// other names shared by its group, or its own.
void namesOf(std::size_t i, bool distinct, QXApplication& record) {
  char client[17];
  char others[4][17];
  std::size_t const shared = distinct ? i : i / kGroup;
  std::snprintf(client, sizeof client, "client-%09zu", i);
  char const* const prefixes[4] = {"scope-", "inst--", "sub---", "bset--"};
  for (std::size_t n = 0; n < 4; ++n) {
    std::snprintf(others[n], sizeof others[n], "%s%010zu", prefixes[n], shared);
  }
  if (record.init(others[0], client, kAppType, others[1], others[2], others[3]) != 1) std::abort();
}

// Entry i's record: both identities, as a session sends them.
void recordOf(std::size_t i, bool distinct, QXApplication& record) {
  namesOf(i, distinct, record);
  record.setNumberString(numberOf(i).c_str());
}

void fillIndex(QXAppIndex& index, std::size_t entries, bool distinct) {
  QXApplication record;
  for (std::size_t i = 0; i < entries; ++i) {
    recordOf(i, distinct, record);
    index.add(i, record);
  }
}

// The indexes the benchmarks share, each made once.
QXAppIndex& indexOf(std::size_t entries) {
  static std::map<std::size_t, std::unique_ptr<QXAppIndex>> made;
  std::unique_ptr<QXAppIndex>& index = made[entries];
  if (index == nullptr) {
    index = std::make_unique<QXAppIndex>();
    fillIndex(*index, entries, false);
  }
  return *index;
}

// The probe of entry i: its names alone, or its number string alone.
void probeOf(std::size_t i, bool byNumber, QXApplication& probe) {
  if (byNumber) {
    if (probe.init(numberOf(i).c_str()) != 1) std::abort();
  } else {
    namesOf(i, false, probe);
  }
}

// Probes of 64 entries spread over the index, taken in turn, so that the
// count is that of a typical lookup and not of one entry's place in the
// tables.
constexpr std::size_t kProbes = 64;

template <bool kByNumber>
void find(benchmark::State& state) {
  auto const entries = static_cast<std::size_t>(state.range(0));
  QXAppIndex const& index = indexOf(entries);
  std::vector<QXApplication> probes(kProbes);
  std::vector<std::uint64_t> keys;
  keys.reserve(4);
  for (std::size_t n = 0; n < kProbes; ++n) {
    std::size_t const entry = n * (entries / kProbes);
    probeOf(entry, kByNumber, probes[n]);
    if (!check(state, index.find(probes[n], keys) == 1 && keys[0] == entry, "not one match")) {
      return;
    }
  }
  std::size_t n = 0;
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(index.find(probes[n++ % kProbes], keys));
}

// One compare of a probe with the record it finds, over the same 64 pairs.
template <bool kByNumber>
void compareFound(benchmark::State& state) {
  std::vector<QXApplication> probes(kProbes);
  std::vector<QXApplication> held(kProbes);
  for (std::size_t n = 0; n < kProbes; ++n) {
    probeOf(n * kGroup, kByNumber, probes[n]);
    recordOf(n * kGroup, false, held[n]);
    if (!check(state, probes[n].compare(held[n]) == 1, "a probe does not name its record")) return;
  }
  std::size_t n = 0;
  Measured const measured(state);
  for (auto _ : state) {
    std::size_t const pair = n++ % kProbes;
    benchmark::DoNotOptimize(probes[pair].compare(held[pair]));
  }
}

// One add of a new entry to the index of 10^6 entries, over kCountedIterations
// records of new keys prepared beforehand; the entries are removed again
// afterwards, untimed, so that the index is the one the finds measured.
// Within that many adds no table of the index grows (each is at most half
// full at 10^6 + 2,000 entries), so the count is that of the adds alone.
void addNew(benchmark::State& state) {
  auto const entries = static_cast<std::size_t>(state.range(0));
  QXAppIndex& index = indexOf(entries);
  std::vector<QXApplication> records(qxbench::kCountedIterations);
  for (std::size_t n = 0; n < records.size(); ++n) recordOf(entries + n, false, records[n]);
  index.reserve(entries + records.size());
  std::size_t n = 0;
  {
    Measured const measured(state);
    for (auto _ : state) {
      benchmark::DoNotOptimize(index.add(entries + n, records[n]));
      ++n;
    }
  }
  for (std::size_t key = entries; key < entries + n; ++key) index.remove(key);
  check(state, index.size() == entries, "the added entries were not all new");
}

// find by names on the index of 10^6 entries from 1, 2, 4 and 8 threads at
// once: each counter xN is the finds a second of N threads over those of
// one thread, measured in the same run, the best of kRounds rounds each.
// The goal is at least 0.8 N for N up to the machine's cores; a loaded
// machine lowers the figures, so they are reported, not held.
constexpr std::size_t kThreadFinds = 1000000;  // per thread and round
constexpr int kRounds = 3;

// Finds a second of threads threads at once; found counts the matches.
double findsPerSecond(QXAppIndex const& index, std::vector<QXApplication> const& probes,
                      unsigned threads, std::atomic<std::size_t>& found) {
  std::atomic<unsigned> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> finders;
  for (unsigned t = 0; t < threads; ++t) {
    finders.emplace_back([&, t] {
      std::vector<std::uint64_t> keys;
      keys.reserve(4);
      ++ready;
      while (!go.load()) std::this_thread::yield();
      std::size_t matches = 0;
      for (std::size_t n = 0; n < kThreadFinds; ++n) {
        matches += index.find(probes[(n + t * 7) % kProbes], keys);
      }
      found += matches;
    });
  }
  while (ready.load() < threads) std::this_thread::yield();
  auto const start = std::chrono::steady_clock::now();
  go = true;
  for (std::thread& finder : finders) finder.join();
  std::chrono::duration<double> const took = std::chrono::steady_clock::now() - start;
  return static_cast<double>(threads * kThreadFinds) / took.count();
}

void findThreads(benchmark::State& state) {
  QXAppIndex const& index = indexOf(kMillion);
  std::vector<QXApplication> probes(kProbes);
  for (std::size_t n = 0; n < kProbes; ++n) probeOf(n * (kMillion / kProbes), false, probes[n]);
  unsigned const counts[] = {1, 2, 4, 8};
  double best[4] = {};
  std::atomic<std::size_t> found{0};
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t c = 0; c < 4; ++c) {
        best[c] = std::max(best[c], findsPerSecond(index, probes, counts[c], found));
      }
    }
  }
  check(state, found == kRounds * kThreadFinds * (1 + 2 + 4 + 8), "a find missed its entry");
  state.counters["finds_per_s_1"] = best[0];
  for (std::size_t c = 1; c < 4; ++c) {
    state.counters["x" + std::to_string(counts[c])] = best[c] / best[0];
  }
  state.counters["cores"] = std::thread::hardware_concurrency();
}

// The bytes 10^6 entries hold, per entry, from an empty index to a full one;
// bytesHeld must say as much.
template <bool kDistinct>
void memory(benchmark::State& state) {
  double perEntry = 0;
  for (auto _ : state) {
    std::size_t const before = liveBytes;
    QXAppIndex index;
    fillIndex(index, kMillion, kDistinct);
    std::size_t const held = liveBytes - before;
    if (!check(state, index.bytesHeld() == held, "bytesHeld is not what was allocated")) return;
    perEntry = static_cast<double>(held) / kMillion;
  }
  state.counters["bytes_per_entry"] = perEntry;
  if (!kDistinct) check(state, perEntry <= kMaxBytesPerEntry, "more than 160 bytes per entry");
}

bool underValgrind() {
#if QX_HAVE_CALLGRIND
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // QX_BENCH_LOCALE=NAME runs the benchmarks with LC_CTYPE NAME, for the
  // figures of a locale whose fold is not ASCII's alone.
  if (char const* const locale = std::getenv("QX_BENCH_LOCALE")) {
    if (std::setlocale(LC_CTYPE, locale) == nullptr) {
      std::fprintf(stderr, "locale %s is not installed\n", locale);
      return 1;
    }
  }
  for (std::int64_t entries : {1000, 1000000}) {
    add("indexFindNames", find<false>, {entries});
    add("indexFindNumber", find<true>, {entries});
  }
  add("indexCompareNames", compareFound<false>, {qxbench::kNoArgument});
  add("indexCompareNumber", compareFound<true>, {qxbench::kNoArgument});
  // After the finds, whose index it adds to and restores; a fixed number of
  // adds, timed or counted.
  benchmark::RegisterBenchmark("indexAdd",
                               [](benchmark::State& state) {
                                 qxbench::runningName = "indexAdd/1000000";
                                 addNew(state);
                               })
      ->Arg(static_cast<std::int64_t>(kMillion))
      ->Iterations(qxbench::kCountedIterations);
  // Counted in bytes, not instructions: left out under callgrind.
  if (!underValgrind()) {
    benchmark::RegisterBenchmark("indexMemory/shared", memory<false>)->Iterations(1);
    benchmark::RegisterBenchmark("indexMemory/distinct", memory<true>)->Iterations(1);
    benchmark::RegisterBenchmark("indexFindNamesThreads", findThreads)->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return qxbench::checkFailed ? 1 : 0;
}
