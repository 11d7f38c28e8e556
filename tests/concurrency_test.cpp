// Operations that only read may run side by side on records that no thread
// changes. Run under ThreadSanitizer with --gtest_filter='Concurrency*'.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "appclient/qxappclient.h"

namespace {

// What one reading pass sees: the numbers, the pointers the getters return
// and the comparisons of the shared records.
struct Pass {
  int vorlenId, appNumber;
  char const *numberString, *client, *instance, *subclient, *backupSet, *shortClient, *appTypeName;
  int appType;
  int ids[4];
  int numerics[4];
  int byNumber, byNumberMismatch, byNames, byNamesMismatch;
  bool textsIntact;

  auto fields() const {
    return std::tie(vorlenId, appNumber, numberString, client, instance, subclient, backupSet,
                    shortClient, appTypeName, appType, ids[0], ids[1], ids[2], ids[3], numerics[0],
                    numerics[1], numerics[2], numerics[3], byNumber, byNumberMismatch, byNames,
                    byNamesMismatch, textsIntact);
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

  Pass read() {
    Pass p{};
    p.vorlenId = numbered.getVorlenID();
    p.appNumber = numbered.getAppNumber();
    p.numberString = numbered.getAppNumberString();
    p.client = numbered.getClient();
    p.instance = numbered.getInstance();
    p.subclient = numbered.getSubclient();
    p.backupSet = numbered.getBackupSet();
    p.shortClient = numbered.getShortClient();
    p.appTypeName = numbered.getAppTypeName();
    p.appType = static_cast<int>(numbered.getAppType());
    p.ids[0] = numbered.getClientID();
    p.ids[1] = numbered.getInstanceID();
    p.ids[2] = numbered.getSubclientID();
    p.ids[3] = numbered.getBkpSetID();
    numbered.getNumerics(&p.numerics[0], &p.numerics[1], &p.numerics[2], &p.numerics[3]);
    p.byNumber = numbered.compare(numberedTwin);
    p.byNumberMismatch = numbered.compare(named);
    p.byNames = named.compare(numbered);
    p.byNamesMismatch = named.compare(other);
    p.textsIntact = std::strcmp(p.numberString, " 12:-345:6") == 0 &&
                    std::strcmp(p.client, "Client") == 0 && std::strcmp(p.backupSet, "Bkp") == 0;
    return p;
  }
};

TEST(Concurrency, ReadersAgreeOnUnchangedRecords) {
  Records records;
  Pass const expected = records.read();
  ASSERT_EQ(expected.vorlenId, 12);
  ASSERT_EQ(expected.appNumber, -345);
  ASSERT_EQ(expected.byNumber, 1);
  ASSERT_EQ(expected.byNumberMismatch, 0);
  ASSERT_EQ(expected.byNames, 1);
  ASSERT_EQ(expected.byNamesMismatch, 0);
  ASSERT_TRUE(expected.textsIntact);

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
