// SPDX-License-Identifier: Apache-2.0
// What the benchmark programs share: the check each benchmark makes before
// it measures, the marking of its loop for callgrind (bench/instructions.sh)
// and the registration of a benchmark under its full name.
#ifndef QX_BENCH_MEASURED_H_
#define QX_BENCH_MEASURED_H_

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QX_HAVE_CALLGRIND 1
#endif

#include <cstdint>
#include <string>
#include <vector>

namespace qxbench {

inline bool checkFailed = false;

// The one check each benchmark makes before it measures.
inline bool check(benchmark::State& state, bool good, char const* what) {
  if (!good) {
    state.SkipWithError(what);
    checkFailed = true;
  }
  return good;
}

// The name of the benchmark that runs, for Measured.
inline std::string runningName;

// Under callgrind (bench/instructions.sh) the benchmark loops are the only
// code counted: each loop's count is dumped under the benchmark's name and
// its iteration count. Declared right before the loop; does nothing when the
// program runs on its own.
class Measured {
 public:
  explicit Measured(benchmark::State& state) : state_(state) { toggle(); }
  ~Measured() {
    toggle();
#if QX_HAVE_CALLGRIND
    std::string const label = runningName + " " + std::to_string(state_.iterations());
    CALLGRIND_DUMP_STATS_AT(label.c_str());
#endif
  }
  Measured(Measured const&) = delete;
  Measured& operator=(Measured const&) = delete;

 private:
  static void toggle() {
#if QX_HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
  }

  benchmark::State& state_;
};

// Under callgrind every benchmark runs this many iterations once, instead of
// as many as a time needs, so that its count is the same in every run.
constexpr benchmark::IterationCount kCountedIterations = 2000;

using Function = void (*)(benchmark::State&);

// The one argument of a benchmark that takes none.
constexpr std::int64_t kNoArgument = -1;

// Registers the benchmark NAME/ARG for each argument (NAME alone for
// kNoArgument).
inline void add(char const* name, Function function, std::vector<std::int64_t> const& args) {
  for (std::int64_t const arg : args) {
    std::string const full =
        std::string(name) + (arg == kNoArgument ? "" : "/" + std::to_string(arg));
    benchmark::internal::Benchmark* const benchmark =
        benchmark::RegisterBenchmark(name, [full, function](benchmark::State& state) {
          runningName = full;
          function(state);
        });
    if (arg != kNoArgument) benchmark->Arg(arg);
#if QX_HAVE_CALLGRIND
    if (RUNNING_ON_VALGRIND) benchmark->Iterations(kCountedIterations);
#endif
  }
}

}  // namespace qxbench

#endif  // QX_BENCH_MEASURED_H_
