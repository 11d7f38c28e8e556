// Benchmarks of QXApplication's operations, each run beside two references
// of bench/reference.h: the naive form and the least work (the floor). After
// the usual output the program prints the table of ratios ours/naive and
// ours/floor and the goals they are held to; docs/performance.md explains
// them. Times are CPU time per operation; with --benchmark_repetitions the
// median of the repetitions.
//
// The argument of a benchmark is the length of every name of the record
// (scope, client, instance, subclient, backup set), or for the number-string
// operations the length of the number string: 6 ("12:345") or 24, the limit.
//
// Every benchmark first checks once that its record does the operation
// right; a failed check is reported as an error and makes the program exit
// with 1, so that a smoke run catches a reference that does less than ours.

#include <benchmark/benchmark.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QX_HAVE_CALLGRIND 1
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "appclient/qxappclient.h"
#include "bench/reference.h"
#include "netmsg/nwapplication.h"

namespace {

using qxbench::FloorRecord;
using qxbench::NaiveRecord;

constexpr QXAppType kAppType{7};
constexpr char kTypicalNumber[] = "12:345";
constexpr char kLongestNumber[] = "000000000012:00000000345";
static_assert(sizeof kLongestNumber == QXApplication::kNumberCapacity, "24 characters");

char const* numberOfLength(std::int64_t length) {
  return length == 24 ? kLongestNumber : kTypicalNumber;
}

// Five names of one length, each of its own letter. Records and texts sit
// on 64-byte boundaries, so that every form copies between the same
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

template <class Record>
int storeNames(Record& record, Names const& names) {
  return record.init(names.scope(), names.client(), kAppType, names.instance(), names.subclient(),
                     names.backupSet());
}

// A record with both identities, as a session sends it.
template <class Record>
void fill(Record& record, Names const& names) {
  storeNames(record, names);
  record.init(kTypicalNumber);
}

// What a record sends: the texts in field order ("-" for a field not
// filled), then the two flags.
using Sent = std::vector<std::string>;

template <class Record>
Sent sent(Record& record) {
  NWApplication msg{};
  if (record.constructSessionMsg(msg) != 1) return {"failed"};
  Sent texts;
  for (char const* field : {msg.scopeName, msg.clientName, msg.subclientName, msg.instanceName,
                            msg.backupSetName, msg.numberString}) {
    texts.emplace_back(field == nullptr ? "-" : field);
  }
  texts.push_back(std::to_string(msg.hasNames) + std::to_string(msg.hasNumber));
  QXApplication::releaseSessionMsg(msg);
  return texts;
}

Sent expected(Names const& names, std::string const& instance, char const* number) {
  return {names.scope(),
          names.client(),
          names.subclient(),
          instance,
          names.backupSet(),
          number == nullptr ? "-" : number,
          number == nullptr ? "10" : "11"};
}

// The one check each benchmark makes before it measures.
bool check(benchmark::State& state, bool good, char const* what) {
  if (!good) state.SkipWithError(what);
  return good;
}

// The name of the benchmark that runs, for Measured.
std::string runningName;

// Under callgrind (bench/instructions.sh) the benchmark loops are the only
// code measured: each loop's cost is dumped with the benchmark's name and its
// iteration count. Declared right before the loop; does nothing elsewhere.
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

template <class Record>
void construct(benchmark::State& state) {
  Measured const measured(state);
  for (auto _ : state) {
    alignas(kAlignment) Record record;
    benchmark::DoNotOptimize(&record);
  }
}

template <class Record>
void copy(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) Record source;
  fill(source, names);
  alignas(kAlignment) Record probe(source);
  if (!check(state, sent(probe) == expected(names, names.instance(), kTypicalNumber),
             "the copy differs from its source")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) {
    alignas(kAlignment) Record target(source);
    benchmark::DoNotOptimize(&target);
  }
}

template <class Record>
void assign(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) Record source;
  fill(source, names);
  alignas(kAlignment) Record target;
  target = source;
  if (!check(state, sent(target) == expected(names, names.instance(), kTypicalNumber),
             "the target differs from its source")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) {
    target = source;
    benchmark::DoNotOptimize(&target);
  }
}

template <class Record>
void initSix(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) Record record;
  if (!check(state,
             storeNames(record, names) == 1 &&
                 sent(record) == expected(names, names.instance(), nullptr),
             "the names were not stored")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(storeNames(record, names));
}

template <class Record>
int storeFiveNames(Record& record, Names const& names) {
  return record.init(names.scope(), names.client(), kAppType, names.subclient(), names.backupSet());
}

template <class Record>
void initFive(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) Record record;
  if (!check(state,
             storeFiveNames(record, names) == 1 && sent(record) == expected(names, "", nullptr),
             "the names were not stored")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(storeFiveNames(record, names));
}

template <class Record>
void initNumber(benchmark::State& state) {
  char const* const number = numberOfLength(state.range(0));
  alignas(kAlignment) Record record;
  if (!check(state, record.init(number) == 1 && record.getAppNumber() == 345,
             "the number string was not stored")) {
    return;
  }
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(record.init(number));
}

// A number reader on a number string of the given length.
template <class Record, int (Record::*kRead)() const>
void reader(benchmark::State& state, int expected) {
  alignas(kAlignment) Record record;
  record.init(numberOfLength(state.range(0)));
  if (!check(state, (record.*kRead)() == expected, "wrong number read")) return;
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize((record.*kRead)());
}

template <class Record>
void vorlenID(benchmark::State& state) {
  reader<Record, &Record::getVorlenID>(state, 12);
}

template <class Record>
void appNumber(benchmark::State& state) {
  reader<Record, &Record::getAppNumber>(state, 345);
}

// Names alone: compare runs through every field.
template <class Record>
void compareNames(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) Record left;
  alignas(kAlignment) Record right;
  storeNames(left, names);
  storeNames(right, names);
  if (!check(state, left.compare(right) == 1, "equal names compare unequal")) return;
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(left.compare(right));
}

template <class Record>
void compareNumber(benchmark::State& state) {
  Names const names(16);
  alignas(kAlignment) Record left;
  alignas(kAlignment) Record right;
  for (Record* record : {&left, &right}) {
    storeNames(*record, names);
    record->init(numberOfLength(state.range(0)));
  }
  if (!check(state, left.compare(right) == 1, "equal number strings compare unequal")) return;
  Measured const measured(state);
  for (auto _ : state) benchmark::DoNotOptimize(left.compare(right));
}

// The message of a record with both identities, and the release of its six
// buffers.
template <class Record>
void message(benchmark::State& state) {
  Names const names(state.range(0));
  alignas(kAlignment) Record record;
  fill(record, names);
  if (!check(state, sent(record) == expected(names, names.instance(), kTypicalNumber),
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

using Function = void (*)(benchmark::State&);

// Registers ours, the naive form and the floor of one operation as
// "operation/ours/arg", "operation/naive/arg", "operation/floor/arg", the
// three of each argument one after the other, so that they run side by side.
void add(char const* operation, std::vector<std::int64_t> const& args, Function ours,
         Function naive, Function floor) {
  std::vector<std::pair<char const*, Function>> const kinds{
      {"ours", ours}, {"naive", naive}, {"floor", floor}};
  auto one = [](std::string const& family, std::string const& label, Function function) {
    return benchmark::RegisterBenchmark(family.c_str(), [label, function](benchmark::State& state) {
      runningName = label;
      function(state);
    });
  };
  for (auto const& [kind, function] : kinds) {
    std::string const family = std::string(operation) + "/" + kind;
    if (args.empty()) one(family, family, function);
  }
  for (std::int64_t arg : args) {
    for (auto const& [kind, function] : kinds) {
      std::string const family = std::string(operation) + "/" + kind;
      one(family, family + "/" + std::to_string(arg), function)->Arg(arg);
    }
  }
}

#define QX_ADD(operation, args, function) \
  add(operation, args, &function<QXApplication>, &function<NaiveRecord>, &function<FloorRecord>)

void registerBenchmarks() {
  std::vector<std::int64_t> const scaling{0, 16, 256, 1023};
  std::vector<std::int64_t> const names{16, 1023};
  std::vector<std::int64_t> const numbers{6, 24};
  QX_ADD("construct", {}, construct);
  QX_ADD("copy", scaling, copy);
  QX_ADD("assign", scaling, assign);
  QX_ADD("init6", names, initSix);
  QX_ADD("init5", names, initFive);
  QX_ADD("initNumber", numbers, initNumber);
  QX_ADD("getVorlenID", numbers, vorlenID);
  QX_ADD("getAppNumber", numbers, appNumber);
  QX_ADD("compareNames", names, compareNames);
  QX_ADD("compareNumber", numbers, compareNumber);
  QX_ADD("message", scaling, message);
}

#undef QX_ADD

// The goals the table is held to.
constexpr double kFloorGoal = 1.2;      // ours/floor, every row
constexpr double kConstructGoal = 8.0;  // naive/ours, default construction
constexpr double kScalingGoal = 0.45;   // ours(0)/ours(1023), copy and assignment

// The usual console output, then the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  void ReportRuns(std::vector<Run> const& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (Run const& run : runs) {
      if (run.error_occurred) {
        failed_ = true;
        continue;
      }
      // A repeated benchmark reports its median after the single runs; it
      // replaces them.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      std::string const& family = run.run_name.function_name;  // "copy/ours"
      std::size_t const slash = family.rfind('/');
      Row const row{family.substr(0, slash), run.run_name.args};
      if (times_.find(row) == times_.end()) rows_.push_back(row);
      times_[row][family.substr(slash + 1)] = run.GetAdjustedCPUTime();
    }
  }

  void Finalize() override { printTable(GetOutputStream()); }

  bool failed() const { return failed_; }

 private:
  using Row = std::pair<std::string, std::string>;  // operation, argument

  double time(Row const& row, char const* kind) const {
    auto const found = times_.find(row);
    if (found == times_.end()) return 0;
    auto const time = found->second.find(kind);
    return time == found->second.end() ? 0 : time->second;
  }

  static std::string format(char const* pattern, double value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
  }

  static std::string ratio(double numerator, double denominator) {
    return numerator > 0 && denominator > 0 ? format("%.2f", numerator / denominator) : "-";
  }

  void printTable(std::ostream& out) const {
    out << "\n| operation | length | ours ns | naive ns | floor ns | ours/naive | ours/floor |\n"
        << "|---|---:|---:|---:|---:|---:|---:|\n";
    std::vector<std::string> missed;
    for (Row const& row : rows_) {
      double const ours = time(row, "ours");
      double const naive = time(row, "naive");
      double const floor = time(row, "floor");
      out << "| " << row.first << " | " << (row.second.empty() ? "-" : row.second) << " | "
          << format("%.1f", ours) << " | " << format("%.1f", naive) << " | "
          << format("%.1f", floor) << " | " << ratio(ours, naive) << " | " << ratio(ours, floor)
          << " |\n";
      if (ours > 0 && floor > 0 && ours / floor > kFloorGoal) {
        missed.push_back(row.first + (row.second.empty() ? "" : " " + row.second) + " (" +
                         ratio(ours, floor) + ")");
      }
    }

    out << "\nGoals\n- ours/floor <= " << format("%.1f", kFloorGoal) << " for every row: ";
    if (missed.empty()) out << "met\n";
    for (std::size_t i = 0; i < missed.size(); ++i) {
      out << (i == 0 ? "missed by " : ", ") << missed[i] << (i + 1 == missed.size() ? "\n" : "");
    }
    Row const construct{"construct", ""};
    double const cheaper = time(construct, "naive") / time(construct, "ours");
    out << "- construct naive/ours >= " << format("%.0f", kConstructGoal) << ": "
        << ratio(time(construct, "naive"), time(construct, "ours"))
        << (cheaper >= kConstructGoal ? " (met)\n" : " (missed)\n");
    for (char const* operation : {"copy", "assign", "message"}) {
      double const empty = time({operation, "0"}, "ours");
      double const longest = time({operation, "1023"}, "ours");
      out << "- " << operation << " ours(0)/ours(1023)";
      if (std::string(operation) == "message") {
        out << ": " << ratio(empty, longest) << " (reported only)\n";
      } else {
        out << " <= " << format("%.2f", kScalingGoal) << ": " << ratio(empty, longest)
            << (longest > 0 && empty / longest <= kScalingGoal ? " (met)\n" : " (missed)\n");
      }
    }
  }

  std::vector<Row> rows_;  // in the order first reported
  std::map<Row, std::map<std::string, double>> times_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed() ? 1 : 0;
}
