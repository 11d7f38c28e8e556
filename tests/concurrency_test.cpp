// Operations that only read may run side by side on records that no thread
// changes. Run under ThreadSanitizer with --gtest_filter='Concurrency*'.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <thread>
#include <tuple>
#include <vector>

#include "appclient/qxappclient.h"
#include "test_support.h"

namespace {

using TextGetter = char const* (QXApplication::*)() const;
constexpr TextGetter kTextGetters[] = {
    &QXApplication::getAppNumberString, &QXApplication::getClient,
    &QXApplication::getInstance,        &QXApplication::getSubclient,
    &QXApplication::getBackupSet,       &QXApplication::getShortClient,
    &QXApplication::getAppTypeName,
};
constexpr std::size_t kTextCount = sizeof kTextGetters / sizeof kTextGetters[0];

// What one reading pass sees: every getter's value, the pointers the text
// getters return, the ids getNumerics writes and the comparisons of the
// shared records.
struct Pass {
  qxtest::RecordView view;
  std::array<char const*, kTextCount> texts;
  std::array<int, 4> numerics;
  int byNumber, byNumberMismatch, byNames, byNamesMismatch;

  auto fields() const {
    return std::tie(view, texts, numerics, byNumber, byNumberMismatch, byNames, byNamesMismatch);
  }
  bool operator==(Pass const& other) const { return fields() == other.fields(); }
};

struct Records {
  QXApplication numbered;      // names and a number string
  QXApplication numberedTwin;  // the same number string only
  QXApplication named;         // the names of numbered in other letter case, no number
  QXApplication other;         // other names

  Records() {
    numbered.init("Scope", "Client", static_cast<QXAppType>(3), "Instance", "Sub", "Bkp");
    numbered.setNumberString(" 12:-345:6");
    numbered.setNumerics(1, 2, 3, 4);
    numbered.setShortClient("Short");
    numbered.setAppTypeName("TypeName");
    numberedTwin.setNumberString(" 12:-345:6");
    named.init("SCOPE", "client", static_cast<QXAppType>(3), "INSTANCE", "sub", "BKP");
    other.init("Scope", "Client", static_cast<QXAppType>(3), "Instance", "Sub", "Other");
  }

  // Through const records only: the const overloads of compare and
  // getNumerics are the readers the thread rule names.
  Pass read() const {
    Pass p{};
    p.view = qxtest::viewOf(numbered);
    for (std::size_t i = 0; i < kTextCount; ++i) p.texts[i] = (numbered.*kTextGetters[i])();
    numbered.getNumerics(&p.numerics[0], &p.numerics[1], &p.numerics[2], &p.numerics[3]);
    p.byNumber = numbered.compare(numberedTwin);
    p.byNumberMismatch = numbered.compare(named);
    p.byNames = named.compare(numbered);
    p.byNamesMismatch = named.compare(other);
    return p;
  }
};

TEST(Concurrency, ReadersAgreeOnUnchangedRecords) {
  Records records;
  Pass const expected = records.read();
  ASSERT_EQ(expected.view.vorlenId, 12);
  ASSERT_EQ(expected.view.appNumber, -345);
  ASSERT_EQ(expected.byNumber, 1);
  ASSERT_EQ(expected.byNumberMismatch, 0);
  ASSERT_EQ(expected.byNames, 1);
  ASSERT_EQ(expected.byNamesMismatch, 0);
  ASSERT_EQ(expected.view.numberString, " 12:-345:6");
  ASSERT_EQ(expected.view.client, "Client");
  ASSERT_EQ(expected.view.backupSet, "Bkp");

  constexpr int kThreads = 8;
  constexpr int kPasses = 5000;
  std::atomic<bool> go{false};
  std::vector<int> disagreements(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPasses; ++i) {
        if (!(records.read() == expected)) ++disagreements[t];
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(disagreements, std::vector<int>(kThreads, 0));
  // The readers left the records as they were.
  EXPECT_TRUE(records.read() == expected);
}

}  // namespace
