// SPDX-License-Identifier: Apache-2.0
// QXAppIndex held to compare: a table of probe and entry pairs, each looked
// up in an index that holds the entry among others; replacement, removal,
// moves, allocation failure; and letter case in a Latin-1 locale, also on
// threads of two locales at once.
#include <gtest/gtest.h>
#include <locale.h>
#include <strings.h>

#include <clocale>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappindex.h"
#include "test_support.h"

namespace {

using Keys = std::vector<std::uint64_t>;
using Fill = void (*)(QXApplication&);

void names(QXApplication& r, char const* scope = "Scope", char const* client = "client01",
           int type = 7, char const* instance = "inst", char const* subclient = "sub",
           char const* backupSet = "bset") {
  ASSERT_EQ(r.init(scope, client, static_cast<QXAppType>(type), instance, subclient, backupSet), 1);
}

// A named init whose client-name buffer is not obtained keeps the new scope
// name and leaves no client name.
void dropClient(QXApplication& r) {
  qxtest::FailNothrowNew failClient(1);
  ASSERT_EQ(r.init("Scope", "x", QXAppType{}, "x", "x", "x"), 0);
  ASSERT_EQ(r.getClient(), nullptr);
}

// A record received with hasNumber 0 after holding a number string: the
// flag is clear and the number string empty, as in a new record.
void receiveNamesOnly(QXApplication& r) {
  ASSERT_EQ(r.init("12:345"), 1);
  NWApplication msg{};
  names(r);
  ASSERT_EQ(r.constructSessionMsg(msg), 1);
  msg.hasNumber = 0;
  ASSERT_EQ(r.initFromSessionMsg(msg), 1);
  QXApplication::releaseSessionMsg(msg);
  ASSERT_EQ(r.getAppNumberString(), nullptr);
}

struct Pair {
  char const* name;
  Fill probe;
  Fill held;
  int expected;  // probe.compare(held)
};

Pair const kPairs[] = {
    {"same names", [](QXApplication& r) { names(r); }, [](QXApplication& r) { names(r); }, 1},
    {"names differ in case only", [](QXApplication& r) { names(r); },
     [](QXApplication& r) { names(r, "SCOPE", "CLIENT01", 7, "INST", "SUB", "BSET"); }, 1},
    {"scope differs", [](QXApplication& r) { names(r); },
     [](QXApplication& r) { names(r, "Scope2"); }, 0},
    {"client differs", [](QXApplication& r) { names(r); },
     [](QXApplication& r) { names(r, "Scope", "client02"); }, 0},
    {"type differs", [](QXApplication& r) { names(r); },
     [](QXApplication& r) { names(r, "Scope", "client01", 8); }, 0},
    {"negative type", [](QXApplication& r) { names(r, "Scope", "client01", -1); },
     [](QXApplication& r) { names(r, "Scope", "client01", -1); }, 1},
    {"instance differs", [](QXApplication& r) { names(r); },
     [](QXApplication& r) { names(r, "Scope", "client01", 7, "inst2"); }, 0},
    {"subclient differs", [](QXApplication& r) { names(r); },
     [](QXApplication& r) { names(r, "Scope", "client01", 7, "inst", "sub2"); }, 0},
    {"backup set differs", [](QXApplication& r) { names(r); },
     [](QXApplication& r) { names(r, "Scope", "client01", 7, "inst", "sub", "bset2"); }, 0},
    {"every letter in both cases, a word's bytes and a name's last ones",
     [](QXApplication& r) { names(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "aBcDeFgHiJkLmNoPqRsTuVwXyZ"); },
     [](QXApplication& r) { names(r, "abcdefghijklmnopqrstuvwxyz", "AbCdEfGhIjKlMnOpQrStUvWxYz"); },
     1},
    {"the bytes beside A and Z fold to themselves",
     [](QXApplication& r) { names(r, "@[_", "@@@@@@@@[[[[[[[[", 7, "\xc1\xda"); },
     [](QXApplication& r) { names(r, "`{\x7f", "````````{{{{{{{{", 7, "\xe1\xfa"); }, 0},
    {"names moved between fields", [](QXApplication& r) { names(r, "a", "b", 7, "c", "d", "e"); },
     [](QXApplication& r) { names(r, "a", "b", 7, "d", "c", "e"); }, 0},
    {"ids, short client and type name play no part",
     [](QXApplication& r) {
       names(r);
       r.setNumerics(1, 2, 3, 4);
       r.setShortClient("short");
     },
     [](QXApplication& r) {
       names(r);
       r.setAppTypeName("type");
     },
     1},
    {"same number strings, different names",
     [](QXApplication& r) {
       names(r);
       ASSERT_EQ(r.init("12:345"), 1);
     },
     [](QXApplication& r) {
       names(r, "other");
       ASSERT_EQ(r.init("12:345"), 1);
     },
     1},
    {"number strings differ in case", [](QXApplication& r) { ASSERT_EQ(r.init("7:x"), 1); },
     [](QXApplication& r) { ASSERT_EQ(r.init("7:X"), 1); }, 0},
    {"number strings as texts, not numbers",
     [](QXApplication& r) { ASSERT_EQ(r.init("12:345"), 1); },
     [](QXApplication& r) { ASSERT_EQ(r.init("12:0345"), 1); }, 0},
    {"same names, different number strings",
     [](QXApplication& r) {
       names(r);
       ASSERT_EQ(r.init("12:345"), 1);
     },
     [](QXApplication& r) {
       names(r);
       ASSERT_EQ(r.init("12:346"), 1);
     },
     0},
    {"names probe, held with a number too", [](QXApplication& r) { names(r); },
     [](QXApplication& r) {
       names(r);
       ASSERT_EQ(r.init("12:345"), 1);
     },
     1},
    {"number probe, held names only",
     [](QXApplication& r) {
       names(r);
       ASSERT_EQ(r.init("12:345"), 1);
     },
     [](QXApplication& r) { names(r); }, 0},
    {"empty number string against a record that never stored one",
     [](QXApplication& r) { ASSERT_EQ(r.init(""), 1); }, [](QXApplication& r) { names(r); }, 1},
    {"empty number string against a fresh record",
     [](QXApplication& r) { ASSERT_EQ(r.init(""), 1); }, [](QXApplication&) {}, 1},
    {"number string set without init", [](QXApplication& r) { r.setNumberString("9:9"); },
     [](QXApplication& r) { ASSERT_EQ(r.init("9:9"), 1); }, 1},
    {"held number string emptied by a received message without one",
     [](QXApplication& r) { ASSERT_EQ(r.init("12:345"), 1); }, receiveNamesOnly, 0},
    {"held names emptied by a received message without them", [](QXApplication& r) { names(r); },
     [](QXApplication& r) {
       names(r);
       NWApplication msg{};
       ASSERT_EQ(r.init("1:2"), 1);
       ASSERT_EQ(r.constructSessionMsg(msg), 1);
       msg.hasNames = 0;
       ASSERT_EQ(r.initFromSessionMsg(msg), 1);
       QXApplication::releaseSessionMsg(msg);
     },
     0},
    {"probe with neither identity", [](QXApplication&) {}, [](QXApplication&) {}, 0},
    {"probe with neither against names", [](QXApplication&) {}, [](QXApplication& r) { names(r); },
     0},
    {"probe received names only (its old number string emptied)", receiveNamesOnly,
     [](QXApplication& r) { names(r); }, 1},
    {"null client names on both sides",
     [](QXApplication& r) {
       names(r);
       dropClient(r);
     },
     [](QXApplication& r) {
       names(r, "SCOPE");
       dropClient(r);
     },
     1},
    {"null client name in the probe only",
     [](QXApplication& r) {
       names(r);
       dropClient(r);
     },
     [](QXApplication& r) { names(r, "Scope", "", 0, "x", "x", "x"); }, 0},
    {"null client name held only",
     [](QXApplication& r) { names(r, "Scope", "", 0, "x", "x", "x"); },
     [](QXApplication& r) {
       names(r);
       dropClient(r);
     },
     0},
    {"names probe against a fresh record's empty names and null client",
     [](QXApplication& r) { names(r, "", "", 0, "", "", ""); }, [](QXApplication&) {}, 0},
};

// Entries beside the one under test, so that a find must pick among several
// in the same tables: other names, other number strings, and one that
// shares every text with the sample record but its client name.
void addNeighbours(QXAppIndex& index) {
  QXApplication other;
  for (int i = 0; i < 20; ++i) {
    std::string const client = "neighbour" + std::to_string(i);
    names(other, "Scope", client.c_str());
    other.setNumberString(("99:" + std::to_string(i)).c_str());
    index.add(100 + static_cast<std::uint64_t>(i), other);
  }
}

TEST(QXAppIndex, FindsExactlyWhatCompareNames) {
  for (Pair const& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    QXApplication probe;
    QXApplication held;
    pair.probe(probe);
    pair.held(held);
    ASSERT_EQ(probe.compare(held), pair.expected);
    QXAppIndex index;
    addNeighbours(index);
    EXPECT_EQ(index.add(7, held), 1);
    Keys keys{12345};  // replaced by the answer
    std::size_t const found = index.find(probe, keys);
    EXPECT_EQ(found, keys.size());
    EXPECT_EQ(keys, pair.expected == 1 ? Keys{7} : Keys{});
  }
}

// Names of every length from 0 to 40 in each field, in other letter case
// than the entry's: the hash takes whole words of eight bytes and then the
// last bytes one at a time, and every split of a name between the two
// must fold alike.
TEST(QXAppIndex, FindsNamesOfEveryLengthInOtherCase) {
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string upper;
    for (std::size_t pos = 0; pos < length; ++pos) upper += static_cast<char>('A' + pos % 26);
    std::string lower = upper;
    for (char& byte : lower) byte = static_cast<char>(byte - 'A' + 'a');
    for (int field = 0; field < 5; ++field) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", field " << field);
      auto const with = [field](QXApplication& r, std::string const& name) {
        char const* text[5] = {"s", "c", "i", "u", "b"};
        text[field] = name.c_str();
        names(r, text[0], text[1], 7, text[2], text[3], text[4]);
      };
      QXApplication probe;
      with(probe, upper);
      QXApplication held;
      with(held, lower);
      QXAppIndex index;
      addNeighbours(index);
      index.add(7, held);
      Keys keys;
      EXPECT_EQ(index.find(probe, keys), 1u);
    }
  }
}

TEST(QXAppIndex, EmptyIndexFindsNothing) {
  QXAppIndex index;
  QXApplication probe;
  names(probe);
  Keys keys{1, 2};
  EXPECT_EQ(index.find(probe, keys), 0u);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.remove(1), 0);
}

// Every key that compare names, in ascending order, however they were added.
TEST(QXAppIndex, FindsEveryMatchAscending) {
  QXAppIndex index;
  QXApplication named;
  names(named);
  QXApplication upper;
  names(upper, "SCOPE", "CLIENT01", 7, "INST", "SUB", "BSET");
  QXApplication numbered;
  ASSERT_EQ(numbered.init("12:345"), 1);
  for (std::uint64_t key : {40u, 3u, 17u, 0u}) index.add(key, named);
  index.add(UINT64_MAX, upper);
  index.add(9, numbered);
  Keys keys;
  EXPECT_EQ(index.find(named, keys), 5u);
  EXPECT_EQ(keys, (Keys{0, 3, 17, 40, UINT64_MAX}));
  EXPECT_EQ(index.find(numbered, keys), 1u);
  EXPECT_EQ(keys, Keys{9});
  QXApplication empty;
  ASSERT_EQ(empty.init(""), 1);
  EXPECT_EQ(index.find(empty, keys), 5u);  // the named records' empty number strings
  EXPECT_EQ(index.size(), 6u);
}

// A key added again holds only the new record; a removed key nothing, and
// the texts it alone held go with it while those others hold stay.
TEST(QXAppIndex, ReplacesAndRemoves) {
  QXAppIndex index;
  QXApplication first;
  names(first);
  ASSERT_EQ(first.init("1:1"), 1);
  QXApplication second;
  names(second, "Scope", "client02");
  ASSERT_EQ(second.init("2:2"), 1);
  index.add(5, first);
  index.add(6, first);
  index.add(5, second);
  EXPECT_EQ(index.size(), 2u);
  Keys keys;
  EXPECT_EQ(index.find(first, keys), 1u);
  EXPECT_EQ(keys, Keys{6});
  EXPECT_EQ(index.find(second, keys), 1u);
  EXPECT_EQ(keys, Keys{5});
  QXApplication secondByNames;
  names(secondByNames, "Scope", "client02");
  EXPECT_EQ(index.find(secondByNames, keys), 1u);
  EXPECT_EQ(keys, Keys{5});

  index.add(5, second);  // the same record again
  EXPECT_EQ(index.find(second, keys), 1u);
  EXPECT_EQ(index.remove(6), 1);
  EXPECT_EQ(index.remove(6), 0);
  EXPECT_EQ(index.find(first, keys), 0u);
  QXApplication firstByNames;
  names(firstByNames);
  EXPECT_EQ(index.find(firstByNames, keys), 0u);
  EXPECT_EQ(index.find(secondByNames, keys), 1u);
  EXPECT_EQ(index.remove(5), 1);
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.find(second, keys), 0u);

  // A removed entry's place is taken again.
  index.add(8, first);
  EXPECT_EQ(index.find(first, keys), 1u);
  EXPECT_EQ(keys, Keys{8});
}

// Removal from the head and the middle of lists of equal entries (the
// latest added heads its list), and of many keys, so that the tables grow
// and close their gaps.
TEST(QXAppIndex, ManyKeysComeAndGo) {
  QXAppIndex index;
  QXApplication record;
  for (std::uint64_t key = 0; key < 600; ++key) {
    if (key % 3 == 0) {
      names(record);
      record.setNumberString("same");
    } else {
      names(record, "Scope", ("c" + std::to_string(key)).c_str());
      record.setNumberString(std::to_string(key).c_str());
    }
    index.add(key, record);
  }
  for (int key = 599; key > 0; key -= 2)
    EXPECT_EQ(index.remove(static_cast<std::uint64_t>(key)), 1) << key;
  EXPECT_EQ(index.size(), 300u);
  Keys expectedSame;
  for (std::uint64_t key = 0; key < 600; key += 6) expectedSame.push_back(key);
  QXApplication probe;
  names(probe);
  Keys keys;
  index.find(probe, keys);
  EXPECT_EQ(keys, expectedSame);
  ASSERT_EQ(probe.init("same"), 1);
  index.find(probe, keys);
  EXPECT_EQ(keys, expectedSame);
  for (std::uint64_t key = 0; key < 600; ++key) {
    ASSERT_EQ(probe.init(std::to_string(key).c_str()), 1);
    EXPECT_EQ(index.find(probe, keys), key % 2 == 0 && key % 3 != 0 ? 1u : 0u) << key;
  }
}

TEST(QXAppIndex, MovesLeaveAnEmptyUsableIndex) {
  QXApplication record;
  names(record);
  QXAppIndex index;
  index.add(1, record);
  QXAppIndex moved(std::move(index));
  Keys keys;
  EXPECT_EQ(moved.find(record, keys), 1u);
  EXPECT_EQ(index.size(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(index.find(record, keys), 0u);
  EXPECT_EQ(index.remove(1), 0);
  index.add(2, record);
  EXPECT_EQ(index.find(record, keys), 1u);
  EXPECT_EQ(keys, Keys{2});
  index = std::move(moved);
  EXPECT_EQ(index.find(record, keys), 1u);
  EXPECT_EQ(keys, Keys{1});
  EXPECT_EQ(moved.size(), 0u);  // NOLINT(bugprone-use-after-move)
}

// An add that meets a failed allocation throws and leaves the index as it
// was: a new key, a replaced key and the first add of all, each allocation
// failing in turn.
TEST(QXAppIndex, FailedAddChangesNothing) {
  QXApplication old;
  names(old);
  ASSERT_EQ(old.init("1:1"), 1);
  QXApplication fresh;
  names(fresh, "new scope", "new client", 3, "new inst", "new sub", "new bset");
  ASSERT_EQ(fresh.init("2:2"), 1);
  for (std::uint64_t key : {1u, 2u}) {
    for (bool empty : {false, true}) {
      SCOPED_TRACE(testing::Message() << "key " << key << (empty ? ", empty index" : ""));
      int const points = qxtest::failEachInTurn([&](int n) {
        QXAppIndex index;
        if (!empty) index.add(1, old);
        std::size_t const bytes = index.bytesHeld();
        bool const threw = qxtest::withNthNewThrowing(n, [&] { index.add(key, fresh); });
        Keys keys;
        if (threw) {
          EXPECT_EQ(index.bytesHeld(), bytes);
          EXPECT_EQ(index.size(), empty ? 0u : 1u);
          EXPECT_EQ(index.find(fresh, keys), 0u);
          EXPECT_EQ(index.find(old, keys), empty ? 0u : 1u);
        } else {
          EXPECT_EQ(index.find(fresh, keys), 1u);
          EXPECT_EQ(keys, Keys{key});
        }
        return threw;
      });
      EXPECT_GE(points, 3);
    }
  }
}

// find that cannot grow its answer throws and leaves it empty.
TEST(QXAppIndex, FailedFindLeavesNoAnswer) {
  QXAppIndex index;
  QXApplication record;
  names(record);
  index.add(1, record);
  Keys keys;
  EXPECT_TRUE(qxtest::withNthNewThrowing(1, [&] { index.find(record, keys); }));
  EXPECT_TRUE(keys.empty());
}

// In Latin-1, strcasecmp folds accented letters too, and so does the index.
// The locale is built into the build tree by CTest (LOCPATH); without it, or
// under AddressSanitizer, whose strcasecmp folds ASCII only, the test skips.
TEST(QXAppIndex, FoldsLetterCaseAsTheLocaleDoes) {
  std::string const before = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "en_US.ISO-8859-1") == nullptr) {
    GTEST_SKIP() << "en_US.ISO-8859-1 is not installed";
  }
  // The sanitizers' runtimes put a strcasecmp of their own in place of the C
  // library's, and theirs folds ASCII only, whatever the locale.
  if (strcasecmp("\xc9", "\xe9") != 0) {
    std::setlocale(LC_CTYPE, before.c_str());
    GTEST_SKIP() << "this build's strcasecmp does not fold Latin-1";
  }
  struct Row {
    char const* probe;
    char const* held;
    int same;
  };
  // Names of eight bytes or more fold a word at a time where the locale
  // folds A to Z only: Latin-1's must not take that path.
  for (Row const& row :
       {Row{"\xc9t\xe9", "\xe9T\xc9", 1}, Row{"\xc9", "E", 0}, Row{"\xff", "\xdf", 0},
        Row{"\xc0\xc1\xc2\xc3t\xc9\xca\xcb\xcc", "\xe0\xe1\xe2\xe3T\xe9\xea\xeb\xec", 1}}) {
    SCOPED_TRACE(row.probe);
    QXApplication probe;
    names(probe, row.probe);
    QXApplication held;
    names(held, row.held);
    ASSERT_EQ(probe.compare(held), row.same);
    QXAppIndex index;
    index.add(1, held);
    Keys keys;
    index.find(probe, keys);
    EXPECT_EQ(keys, row.same == 1 ? Keys{1} : Keys{});
  }
  // The folding is taken at add: an entry added in Latin-1 and looked up in
  // the C locale is held to the C locale's strcasecmp (so a name that
  // Latin-1 folds alike is not found), and is found by its own bytes again
  // once added again.
  QXApplication held;
  names(held, "\xc9t\xe9", "cl\xe9");
  QXApplication foldedInLatin1;  // the bytes Latin-1 folds held's names to
  names(foldedInLatin1, "\xe9t\xe9", "cl\xe9");
  QXAppIndex index;
  index.add(1, held);
  std::setlocale(LC_CTYPE, "C");
  Keys keys;
  ASSERT_EQ(foldedInLatin1.compare(held), 0);
  EXPECT_EQ(index.find(foldedInLatin1, keys), 0u);
  EXPECT_EQ(index.find(held, keys), 0u);  // added under the other folding
  index.add(1, held);
  EXPECT_EQ(index.find(held, keys), 1u);
  std::setlocale(LC_CTYPE, before.c_str());
}

// Finds side by side on threads of two locales, each folding as its own
// locale does: the index tests each locale's fold table once and keeps the
// answer for the next find, which the threads read and write (under
// ThreadSanitizer a race there is reported).
TEST(QXAppIndex, FindsSideBySideInTwoLocales) {
  // Taken through setlocale and duplocale, since glibc's newlocale leaks
  // the search path it reads LOCPATH into, which LeakSanitizer reports.
  std::string const before = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "en_US.ISO-8859-1") == nullptr) {
    GTEST_SKIP() << "en_US.ISO-8859-1 is not installed";
  }
  locale_t const latin1 = duplocale(LC_GLOBAL_LOCALE);
  std::setlocale(LC_CTYPE, before.c_str());
  ASSERT_NE(latin1, nullptr);
  QXApplication held;
  names(held, "Scope-of-sixteen", "client-sixteen01");
  QXApplication probe;  // strcasecmp calls it equal to held in both locales
  names(probe, "SCOPE-OF-SIXTEEN", "CLIENT-SIXTEEN01", 7, "INST", "SUB", "BSET");
  QXAppIndex index;
  addNeighbours(index);
  index.add(7, held);
  constexpr int kFinds = 300;
  auto const finder = [&](locale_t locale, int& found) {
    if (locale != nullptr) uselocale(locale);
    Keys keys;
    for (int n = 0; n < kFinds; ++n) found += index.find(probe, keys) == 1 && keys[0] == 7;
    uselocale(LC_GLOBAL_LOCALE);
  };
  // One thread in the C locale, two in Latin-1, which test its table first.
  int found[3] = {};
  std::thread inC(finder, nullptr, std::ref(found[0]));
  std::thread inLatin1(finder, latin1, std::ref(found[1]));
  std::thread alsoInLatin1(finder, latin1, std::ref(found[2]));
  inC.join();
  inLatin1.join();
  alsoInLatin1.join();
  freelocale(latin1);
  EXPECT_EQ(found[0], kFinds);
  EXPECT_EQ(found[1], kFinds);
  EXPECT_EQ(found[2], kFinds);
}

// A record of its own number string and names, the client name and scope
// name given.
QXApplication recordWith(char const* number, char const* client = "client01",
                         char const* scope = "Scope") {
  QXApplication record;
  names(record, scope, client);
  record.setNumberString(number);
  return record;
}

// With as many entries beside as make each table grow in turn at the add (of
// a new key, or replacing one): a failed add leaves the figure exactly as it
// was, no table grown, and the same add done after it leaves the figure the
// add alone does.
TEST(QXAppIndex, FailedAddAtEveryTableSizeLeavesTheFigure) {
  QXApplication const fresh = recordWith("fresh", "fresh client", "fresh scope");
  for (std::uint64_t const key : {0u, 1u}) {
    for (std::uint64_t neighbours = 0; neighbours <= 20; ++neighbours) {
      SCOPED_TRACE(testing::Message() << "key " << key << ", " << neighbours << " entries beside");
      // Texts of their own for every entry, so that both pools grow too.
      auto filled = [neighbours] {
        QXAppIndex index;
        for (std::uint64_t n = 1; n <= neighbours; ++n) {
          std::string const tag = std::to_string(n);
          index.add(n, recordWith(tag.c_str(), ("client" + tag).c_str(), ("scope" + tag).c_str()));
        }
        return index;
      };
      QXAppIndex alone = filled();
      int const added = alone.add(key, fresh);
      int const points = qxtest::failEachInTurn([&](int n) {
        SCOPED_TRACE(n);
        QXAppIndex index = filled();
        std::size_t const bytes = index.bytesHeld();
        bool const threw = qxtest::withNthNewThrowing(n, [&] { index.add(key, fresh); });
        EXPECT_EQ(index.size(), neighbours + (threw ? 0 : added));
        if (threw) {
          EXPECT_EQ(index.bytesHeld(), bytes);
          index.add(key, fresh);
        }
        EXPECT_EQ(index.bytesHeld(), alone.bytesHeld());
        return threw;
      });
      EXPECT_GE(points, 2);
    }
  }
}

// An add that fails after it took a hold on texts the index already held
// gives each hold back: once the entry that held them goes, so do they. The
// null client name's entry holds no client text, and gives back none.
TEST(QXAppIndex, FailedAddGivesBackItsHoldsOnHeldTexts) {
  QXApplication const held = recordWith("1:1");  // client01, Scope
  QXApplication const sharing = recordWith("1:1", "client01", "other scope");
  QXApplication const withoutClient = [] {
    QXApplication record;
    dropClient(record);
    record.setNumberString("1:1");
    return record;
  }();
  for (QXApplication const* kept : {&held, &withoutClient}) {
    SCOPED_TRACE(kept == &held ? "the client name held" : "a null client name held");
    QXAppIndex gone;  // the same adds and removals, without the failed add
    gone.add(1, *kept);
    gone.add(1, *kept);  // replaced by itself: a replaced entry lets go of its texts
    gone.remove(1);
    int const points = qxtest::failEachInTurn([&](int n) {
      SCOPED_TRACE(n);
      QXAppIndex index;
      index.add(1, *kept);
      index.add(1, *kept);
      bool const threw = qxtest::withNthNewThrowing(n, [&] { index.add(2, sharing); });
      if (!threw) return false;  // tables grown for the second entry: another figure
      index.remove(1);
      EXPECT_EQ(index.size(), 0u);
      EXPECT_EQ(index.bytesHeld(), gone.bytesHeld());
      return true;
    });
    EXPECT_GE(points, 1);
  }
}

TEST(QXAppIndex, AddSaysNewOrReplacedAndContainsAndKeysTell) {
  QXAppIndex index;
  Keys keys{12345};
  EXPECT_EQ(index.keys(keys), 0u);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(index.contains(5), 0);
  QXApplication const record = recordWith("1:1");
  EXPECT_EQ(index.add(5, record), 1);
  EXPECT_EQ(index.add(UINT64_MAX, record), 1);
  EXPECT_EQ(index.add(0, record), 1);
  EXPECT_EQ(index.add(5, recordWith("2:2")), 0);
  EXPECT_EQ(index.add(5, record), 0);
  EXPECT_EQ(index.contains(5), 1);
  EXPECT_EQ(index.contains(6), 0);
  keys = {12345};
  EXPECT_EQ(index.keys(keys), 3u);
  EXPECT_EQ(keys, (Keys{0, 5, UINT64_MAX}));
  EXPECT_EQ(index.remove(5), 1);
  EXPECT_EQ(index.contains(5), 0);
  EXPECT_EQ(index.add(5, record), 1);
  EXPECT_EQ(index.keys(keys), 3u);
  Keys small{12345};  // room for one key: the answer must grow
  EXPECT_TRUE(qxtest::withNthNewThrowing(1, [&] { index.keys(small); }));
  EXPECT_TRUE(small.empty());
}

// A new, cleared or moved-from index holds nothing; a cleared one is as new.
TEST(QXAppIndex, ClearReleasesEverything) {
  QXAppIndex index;
  EXPECT_EQ(index.bytesHeld(), 0u);
  QXApplication const record = recordWith("1:1");
  index.add(1, record);
  std::size_t const one = index.bytesHeld();
  EXPECT_GT(one, 0u);
  index.clear();
  EXPECT_EQ(index.bytesHeld(), 0u);
  EXPECT_EQ(index.size(), 0u);
  Keys keys;
  EXPECT_EQ(index.find(record, keys), 0u);
  EXPECT_EQ(index.contains(1), 0);
  EXPECT_EQ(index.add(2, record), 1);
  EXPECT_EQ(index.bytesHeld(), one);
  QXAppIndex moved(std::move(index));
  EXPECT_EQ(index.bytesHeld(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(moved.bytesHeld(), one);
  index.clear();
  EXPECT_EQ(index.bytesHeld(), 0u);  // NOLINT(bugprone-use-after-move)
}

// After reserve, adds up to the count reserved, replacing ones included,
// allocate nothing while their texts are held already; without it they do.
TEST(QXAppIndex, ReserveMakesRoomForAddsOfHeldTexts) {
  constexpr std::uint64_t kEntries = 300;
  QXApplication const record = recordWith("1:1");
  for (bool reserved : {true, false}) {
    SCOPED_TRACE(reserved ? "reserved" : "not reserved");
    QXAppIndex index;
    index.add(0, record);
    if (reserved) index.reserve(kEntries);
    std::size_t const bytes = index.bytesHeld();
    qxtest::ThrowingNew counter;
    for (std::uint64_t key = 1; key < kEntries; ++key) index.add(key, record);
    index.add(7, record);
    EXPECT_EQ(counter.calls() == 0, reserved) << counter.calls();
    EXPECT_EQ(index.bytesHeld() == bytes, reserved);
    EXPECT_EQ(index.size(), kEntries);
  }
  // reserve never shrinks, and reserve(0) of a new index allocates nothing.
  QXAppIndex index;
  index.reserve(0);
  EXPECT_EQ(index.bytesHeld(), 0u);
  index.reserve(kEntries);
  std::size_t const bytes = index.bytesHeld();
  index.reserve(1);
  EXPECT_EQ(index.bytesHeld(), bytes);
}

// A reserve that meets a failed allocation, or asks past the limit, throws
// and leaves the index as it was, its memory included.
TEST(QXAppIndex, FailedReserveChangesNothing) {
  QXApplication const record = recordWith("1:1");
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty index" : "one entry");
    int const points = qxtest::failEachInTurn([&](int n) {
      QXAppIndex index;
      if (!empty) index.add(1, record);
      std::size_t const bytes = index.bytesHeld();
      bool const threw = qxtest::withNthNewThrowing(n, [&] { index.reserve(1000); });
      if (threw) {
        EXPECT_EQ(index.bytesHeld(), bytes);
      }
      Keys keys;
      EXPECT_EQ(index.find(record, keys), empty ? 0u : 1u);
      return threw;
    });
    EXPECT_GE(points, 3);
    QXAppIndex index;
    if (!empty) index.add(1, record);
    std::size_t const bytes = index.bytesHeld();
    EXPECT_THROW(index.reserve(std::size_t{UINT32_MAX} + 1), std::length_error);
    EXPECT_EQ(index.bytesHeld(), bytes);
  }
}

#ifdef QX_INDEX_LIMIT
// This build's limit, lowered from 2^32 - 1 so that the test reaches it: a
// new key past it, or a text held by as many entries, throws
// std::length_error and changes nothing.
TEST(QXAppIndex, LimitsThrowAndChangeNothing) {
  constexpr std::uint64_t kLimit = QX_INDEX_LIMIT;
  QXAppIndex index;
  EXPECT_THROW(index.reserve(kLimit + 1), std::length_error);
  EXPECT_EQ(index.bytesHeld(), 0u);
  index.reserve(kLimit);
  for (std::uint64_t key = 0; key < kLimit; ++key) {
    index.add(key, recordWith(std::to_string(key).c_str(), std::to_string(key).c_str()));
  }
  std::size_t const bytes = index.bytesHeld();
  // Every entry holds the same other names, which are at the limit too.
  QXApplication fresh;
  names(fresh, "other scope", "new");
  EXPECT_THROW(index.add(kLimit, fresh), std::length_error);
  EXPECT_EQ(index.bytesHeld(), bytes);
  EXPECT_EQ(index.size(), kLimit);
  Keys keys;
  EXPECT_EQ(index.find(fresh, keys), 0u);
  EXPECT_EQ(index.add(0, fresh), 0);  // a replacement adds no entry
  EXPECT_EQ(index.find(fresh, keys), 1u);

  // A number string and client name of the same bytes are one text, held
  // twice by each entry.
  QXAppIndex shared;
  QXApplication const twice = recordWith("x", "x");
  for (std::uint64_t key = 0; key < kLimit / 2; ++key) shared.add(key, twice);
  std::size_t const sharedBytes = shared.bytesHeld();
  EXPECT_THROW(shared.add(kLimit, twice), std::length_error);
  EXPECT_EQ(shared.bytesHeld(), sharedBytes);
  EXPECT_EQ(shared.size(), kLimit / 2);
  EXPECT_EQ(shared.contains(kLimit), 0);
  EXPECT_EQ(shared.find(twice, keys), kLimit / 2);
}
#endif

// The memory held, through bytesHeld. Records whose other names (scope,
// instance, subclient, backup set and type) are the same store that text
// once: an index of two such records holds less than one of two records
// whose scope names differ, by as many bytes as that text takes; so does a
// record whose client name is its number string.
TEST(QXAppIndex, SameOtherNamesAreStoredOnce) {
  QXAppIndex shared;
  shared.add(1, recordWith("1:1", "clientA"));
  shared.add(2, recordWith("2:2", "clientB"));
  QXAppIndex distinct;
  distinct.add(1, recordWith("1:1", "clientA"));
  QXApplication other;
  names(other, "Scop2", "clientB");
  other.setNumberString("2:2");
  distinct.add(2, other);
  EXPECT_LT(shared.bytesHeld(), distinct.bytesHeld());
  // A client name of the number string's bytes shares its text, both new.
  QXAppIndex same;
  same.add(1, recordWith("x", "x"));
  QXAppIndex apart;
  apart.add(1, recordWith("x", "y"));
  EXPECT_LT(same.bytesHeld(), apart.bytesHeld());
}

// The entries of one cycle: texts of their own for each round, so that a
// text kept held by mistake stays in the figure.
void addRound(QXAppIndex& index, int round, std::uint64_t entries) {
  for (std::uint64_t key = 0; key < entries; ++key) {
    std::string const tag = std::to_string(round) + "-" + std::to_string(key);
    QXApplication record;
    names(record, ("scope" + tag).c_str(), ("client" + tag).c_str());
    record.setNumberString(tag.c_str());
    index.add(key, record);
  }
}

// Removing every entry gives back what the adds took, and cycles of adds
// and removals stay flat: once the tables have grown, the figure after each
// cycle is the same, the removed entries' places taken again.
TEST(QXAppIndex, RemovalsGiveBackWhatAddsTook) {
  constexpr std::uint64_t kEntries = 40;
  QXAppIndex index;
  index.reserve(kEntries);
  addRound(index, 10, kEntries);  // rounds of tags of one length
  for (std::uint64_t key = 0; key < kEntries; ++key) index.remove(key);
  std::size_t const empty = index.bytesHeld();
  for (int round = 11; round < 15; ++round) {
    SCOPED_TRACE(round);
    addRound(index, round, kEntries);
    EXPECT_GT(index.bytesHeld(), empty);
    for (std::uint64_t key = 0; key < kEntries; ++key) index.remove(key);
    EXPECT_EQ(index.bytesHeld(), empty);
  }
}

// Removals from the middle of both kinds of list (entries of one number
// string, entries of one names hash), from their heads and their tails,
// then removals and adds that take the freed places again, then finds, each
// against a plain map of what is held.
TEST(QXAppIndex, ListsStayWholeThroughRemovals) {
  struct Row {
    char const* name;
    std::vector<std::uint64_t> removed;
  };
  Row const rows[] = {
      {"the middle", {4}},   {"every other", {2, 4, 6}}, {"a run in the middle", {3, 4, 5}},
      {"the heads", {8, 7}}, {"the tails", {1, 2}},      {"all but the ends", {2, 3, 4, 5, 6, 7}},
  };
  // Key k: the same names for all, one of two number strings by parity, so
  // that the names list runs through both number lists.
  auto numberOf = [](std::uint64_t key) { return key % 2 == 0 ? "even" : "odd"; };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    QXAppIndex index;
    std::map<std::uint64_t, char const*> held;
    for (std::uint64_t key = 1; key <= 8; ++key) {
      index.add(key, recordWith(numberOf(key)));
      held[key] = numberOf(key);
    }
    auto check = [&] {
      Keys expected[2];
      for (auto const& [key, number] : held) expected[number == numberOf(0) ? 0 : 1].push_back(key);
      Keys keys;
      index.find(recordWith("even"), keys);
      EXPECT_EQ(keys, expected[0]);
      index.find(recordWith("odd"), keys);
      EXPECT_EQ(keys, expected[1]);
      QXApplication byNames;
      names(byNames, "SCOPE", "CLIENT01");
      Keys all;
      for (auto const& entry : held) all.push_back(entry.first);
      index.find(byNames, keys);
      EXPECT_EQ(keys, all);
      EXPECT_EQ(index.keys(keys), held.size());
      EXPECT_EQ(keys, all);
    };
    for (std::uint64_t key : row.removed) {
      EXPECT_EQ(index.remove(key), 1);
      held.erase(key);
    }
    check();
    // New keys take the freed places, one after the other.
    for (std::uint64_t key = 20; key < 20 + row.removed.size(); ++key) {
      index.add(key, recordWith(numberOf(key)));
      held[key] = numberOf(key);
    }
    check();
    for (std::uint64_t key : {20u, 8u, 1u}) {
      index.remove(key);
      held.erase(key);
    }
    index.add(30, recordWith(numberOf(30)));
    held[30] = numberOf(30);
    check();
  }
}

// find replaces what the caller's vector held, and gives two matches in
// ascending order whichever was added first.
TEST(QXAppIndex, FindReplacesAndSortsItsAnswer) {
  for (bool ascendingAdds : {true, false}) {
    SCOPED_TRACE(ascendingAdds ? "added ascending" : "added descending");
    QXAppIndex index;
    QXApplication const record = recordWith("1:1");
    index.add(ascendingAdds ? 3 : 9, record);
    index.add(ascendingAdds ? 9 : 3, record);
    index.add(4, recordWith("2:2", "other"));
    QXApplication byNames;
    names(byNames);
    QXApplication nowhere;
    names(nowhere, "nowhere");
    for (QXApplication const* probe : {&record, static_cast<QXApplication const*>(&byNames)}) {
      Keys keys{12345, 1};
      EXPECT_EQ(index.find(*probe, keys), 2u);
      EXPECT_EQ(keys, (Keys{3, 9}));
    }
    Keys keys{12345};
    EXPECT_EQ(index.find(nowhere, keys), 0u);
    EXPECT_TRUE(keys.empty());
  }
}

// Names of every length from 0 to 40, around the words of eight bytes the
// hash takes, and all four other names at 1023 characters with a client
// name of as many: each found by a probe in other letter case, and not by
// one that differs in its last byte. Under AddressSanitizer a read past any
// of them fails.
TEST(QXAppIndex, NamesOfEveryLength) {
  auto check = [](std::size_t length, std::size_t others) {
    SCOPED_TRACE(testing::Message() << "length " << length << ", others " << others);
    std::string const name(length, 'n');
    std::string const other(others, 'o');
    QXApplication held;
    names(held, other.c_str(), name.c_str(), 7, other.c_str(), other.c_str(), other.c_str());
    std::string upper(length, 'N');
    QXApplication probe;
    names(probe, other.c_str(), upper.c_str(), 7, other.c_str(), other.c_str(), other.c_str());
    QXAppIndex index;
    index.add(1, held);
    Keys keys;
    EXPECT_EQ(index.find(probe, keys), 1u);
    if (length > 0) {
      upper.back() = 'x';
      names(probe, other.c_str(), upper.c_str(), 7, other.c_str(), other.c_str(), other.c_str());
      EXPECT_EQ(index.find(probe, keys), 0u);
    }
  };
  for (std::size_t length = 0; length <= 40; ++length) check(length, length);
  check(QXApplication::kNameCapacity - 1, QXApplication::kNameCapacity - 1);
}

}  // namespace
