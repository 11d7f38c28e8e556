// SPDX-License-Identifier: Apache-2.0
// How often each operation allocates, counted, not timed: the getters, the
// number readers and compare allocate nothing; every other operation takes
// exactly the buffers its contract names, each its text plus one byte, and
// its strings allocate only for texts too long to be held in place.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "test_support.h"

namespace {

// Shared by each named init here, so the app type never explains a difference in the counts.
constexpr QXAppType kType{7};

struct Allocations {
  // Order matters: rows compare this as a whole vector, so an extra buffer, a wrong size or a
  // swapped pair all fail.
  std::vector<std::size_t> buffers;  // sizes of the nothrow new[] calls, in order
  int strings;                       // plain operator new calls: std::string storage
};

// The operation arrives as an already built std::function, so storage for its captures is taken
// before the counters exist. Objects the operation creates are also destroyed inside it, while
// both counters are live.
Allocations allocationsOf(std::function<void()> const& operation) {
  // Zero means no call is made to fail: the probe only counts and records sizes.
  qxtest::FailNothrowNew nothrow(0);
  qxtest::ThrowingNew plain(0);
  operation();
  int const strings = plain.calls();  // before sizes(), whose copy allocates
  return {nothrow.sizes(), strings};
}

// The longest text a std::string holds without storage of its own.
std::size_t const kInPlace = std::string().capacity();

// Names of distinct lengths, so that each buffer's size tells which it is.
struct Names {
  // With the terminating byte the five buffers are 4, 7, 10, 13 and 16 bytes.
  std::string scope = "sco";
  std::string client = "client";
  std::string instance = "instance1";
  std::string subclient = "subclient123";
  std::string backupSet = "backupset012345";
};

// Returns void because ASSERT_EQ needs it; a failed init leaves this helper only, and the calling
// test goes on.
void storeNames(QXApplication& record, Names const& names) {
  ASSERT_EQ(record.init(names.scope.c_str(), names.client.c_str(), kType, names.instance.c_str(),
                        names.subclient.c_str(), names.backupSet.c_str()),
            1);
}

TEST(AllocationCount, ReadersGettersAndCompareAllocateNothing) {
  // The longest name init accepts: one more character raises the too-long event, and the
  // terminator brings this one to kNameCapacity bytes.
  std::string const longName(QXApplication::kNameCapacity - 1, 'n');
  // Far beyond the in-place capacity, so a getter that copied the string would show up as a plain
  // operator new.
  std::string const longString(4 * kInPlace, 'x');
  QXApplication named;  // compared by names
  QXApplication both;   // compared by number string
  for (QXApplication* record : {&named, &both}) {
    ASSERT_EQ(record->init(longName.c_str(), longName.c_str(), kType, longName.c_str(),
                           longName.c_str(), longName.c_str()),
              1);
    record->setShortClient(longString.c_str());
    record->setAppTypeName(longString.c_str());
  }
  // Leading zeros stretch this to 24 characters, the longest number string accepted, and it still
  // reads as 12 and 345. The names stored before it stay.
  ASSERT_EQ(both.init("000000000012:00000000345"), 1);
  // Set again because the number string init has just emptied it.
  both.setShortClient(longString.c_str());

  // The counters start after the setup, whose buffers and string storage must not count. The
  // expectations below run under them too.
  qxtest::FailNothrowNew nothrow(0);
  qxtest::ThrowingNew plain(0);
  int ids[4];
  for (QXApplication* record : {&named, &both}) {
    // Reading through a const reference makes the compiler reject a getter that is not const.
    QXApplication const& reader = *record;
    (void)reader.getClient();
    (void)reader.getInstance();
    (void)reader.getSubclient();
    (void)reader.getBackupSet();
    (void)reader.getShortClient();
    (void)reader.getAppTypeName();
    (void)reader.getAppType();
    (void)reader.getAppNumberString();
    (void)reader.getClientID();
    (void)reader.getInstanceID();
    (void)reader.getSubclientID();
    (void)reader.getBkpSetID();
    record->getNumerics(&ids[0], &ids[1], &ids[2], &ids[3]);
    // The overload without the instance number, hence no ids[1].
    record->getNumerics(&ids[0], &ids[2], &ids[3]);
  }
  EXPECT_EQ(both.getVorlenID(), 12);
  EXPECT_EQ(both.getAppNumber(), 345);
  EXPECT_EQ(named.compare(named), 1);
  // The record asked decides how to compare: named has no number string and matches both by names,
  // while both goes by its number string, which named lacks, so the reverse call gives 0.
  EXPECT_EQ(named.compare(both), 1);
  EXPECT_EQ(both.compare(both), 1);
  EXPECT_EQ(both.compare(named), 0);
  EXPECT_EQ(nothrow.calls(), 0);
  EXPECT_EQ(plain.calls(), 0);
}

TEST(AllocationCount, EachOperationTakesTheBuffersItNames) {
  Names const names;
  std::string const longName(QXApplication::kNameCapacity - 1, 'n');
  std::string const held(kInPlace, 'h');        // fits in the string itself
  std::string const stored(kInPlace + 1, 's');  // needs storage of its own
  std::size_t const client = names.client.size() + 1;
  std::size_t const limit = QXApplication::kNameCapacity;

  // Sources, read only by the rows below.
  QXApplication named;
  storeNames(named, names);
  auto withStrings = [&](QXApplication& record, std::string const& text) {
    // Names come first, since a named init empties the two strings set next.
    storeNames(record, names);
    record.setShortClient(text.c_str());
    record.setAppTypeName(text.c_str());
  };
  QXApplication heldStrings;
  withStrings(heldStrings, held);
  QXApplication storedStrings;
  withStrings(storedStrings, stored);
  QXApplication stringsOnly;  // no client name
  stringsOnly.setShortClient(stored.c_str());
  QXApplication numbered;
  ASSERT_EQ(numbered.init("12:345"), 1);
  QXApplication both;
  storeNames(both, names);
  // A number string init keeps the names, so this record has both identities.
  ASSERT_EQ(both.init("12:345"), 1);
  QXApplication longest;
  ASSERT_EQ(longest.init(longName.c_str(), longName.c_str(), kType, longName.c_str(),
                         longName.c_str(), longName.c_str()),
            1);
  QXApplication const empty;
  // Targets of the init rows, each holding names and stored strings.
  QXApplication renamedSix(storedStrings);
  // One target per init row: a shared one would reach the second row with its strings already
  // emptied.
  QXApplication renamedFive(storedStrings);
  QXApplication renumbered(storedStrings);

  // The lambda refers to the caller's record, not to the parameter, so the source must outlive the
  // row.
  auto copyOf = [](QXApplication const& source) {
    return [&source] { QXApplication target(source); };
  };
  auto assignmentOf = [](QXApplication const& source) {
    return [&source] {
      // Default construction takes nothing, as the first row checks, so the counts belong to the
      // assignment alone.
      QXApplication target;
      target = source;
    };
  };
  auto messageOf = [](QXApplication& source) {
    return [&source] {
      NWApplication msg{};
      EXPECT_EQ(source.constructSessionMsg(msg), 1);
      // Released inside the operation, as the buffers belong to the caller; releasing does not
      // change the counts.
      QXApplication::releaseSessionMsg(msg);
    };
  };
  // In the order placed: scope, client, instance, subclient, backup set.
  std::vector<std::size_t> const message{names.scope.size() + 1, client, names.instance.size() + 1,
                                         names.subclient.size() + 1, names.backupSet.size() + 1};
  std::vector<std::size_t> messageWithNumber = message;
  // The number string is placed last; sizeof includes the terminator, giving 7.
  messageWithNumber.push_back(sizeof "12:345");
  std::vector<std::size_t> messageWithShortClient = message;
  // Index 1 is the client name's place. With 15 characters held in place, stored has 16 and this
  // buffer 17 bytes.
  messageWithShortClient[1] = stored.size() + 1;

  struct Row {
    char const* name;
    std::function<void()> operation;
    std::vector<std::size_t> buffers;
    int strings;
  };
  Row const rows[] = {
      {"default construction", [] { QXApplication record; }, {}, 0},
      {"six-argument init on a new record",
       [&] {
         QXApplication record;
         storeNames(record, names);
       },
       {client},
       0},
      {"six-argument init again, names at the limit",
       [&] {
         // Five names at the limit still take one buffer, the client name's; a message from such a
         // record takes five.
         EXPECT_EQ(renamedSix.init(longName.c_str(), longName.c_str(), kType, longName.c_str(),
                                   longName.c_str(), longName.c_str()),
                   1);
       },
       {limit},
       0},
      {"five-argument init emptying the strings",
       [&] {
         EXPECT_EQ(renamedFive.init(names.scope.c_str(), names.client.c_str(), kType,
                                    names.subclient.c_str(), names.backupSet.c_str()),
                   1);
       },
       {client},
       0},
      {"number string init emptying the strings",
       [&] { EXPECT_EQ(renumbered.init("12:345"), 1); },
       {},
       0},
      {"copy, client name and in-place strings", copyOf(heldStrings), {client}, 0},
      {"copy, client name and stored strings", copyOf(storedStrings), {client}, 2},
      {"copy, no client name, one stored string", copyOf(stringsOnly), {}, 1},
      {"copy, names at the limit", copyOf(longest), {limit}, 0},
      {"copy of an empty record", copyOf(empty), {}, 0},
      {"assignment, client name and in-place strings", assignmentOf(heldStrings), {client}, 0},
      {"assignment, client name and stored strings", assignmentOf(storedStrings), {client}, 2},
      {"assignment, no client name, one stored string", assignmentOf(stringsOnly), {}, 1},
      {"assignment, names at the limit", assignmentOf(longest), {limit}, 0},
      {"assignment of an empty record", assignmentOf(empty), {}, 0},
      {"message, neither identity", messageOf(stringsOnly), {}, 0},
      {"message, number string only", messageOf(numbered), {sizeof "12:345"}, 0},
      {"message, names only", messageOf(named), message, 0},
      {"message, both identities", messageOf(both), messageWithNumber, 0},
      {"message, names at the limit", messageOf(longest), std::vector<std::size_t>(5, limit), 0},
      {"message, short client in place of the client name", messageOf(storedStrings),
       messageWithShortClient, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    // Both counters are gone once this returns, so the comparisons below may allocate freely.
    Allocations const counted = allocationsOf(row.operation);
    EXPECT_EQ(counted.buffers, row.buffers);
    EXPECT_EQ(counted.strings, row.strings);
  }
}

}  // namespace
