// SPDX-License-Identifier: Apache-2.0
// The id setters and getters and the two string members: getNumerics in
// both forms, null and aliased out-pointers, and getters that hand out the
// record's own storage.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "appclient/qxappclient.h"
#include "test_support.h"

namespace {

using AccessorTest = qxtest::EventTest;

struct Ids {
  int client, instance, subclient, backupSet;
};

std::string describe(Ids const& ids) {
  return std::to_string(ids.client) + " " + std::to_string(ids.instance) + " " +
         std::to_string(ids.subclient) + " " + std::to_string(ids.backupSet);
}

// The ids as the single getters report them, in the order client, instance,
// subclient, backup set.
std::vector<int> singleIds(QXApplication const& record) {
  return {record.getClientID(), record.getInstanceID(), record.getSubclientID(),
          record.getBkpSetID()};
}

// Both getNumerics forms, called through a const record and through a
// non-const one (the members that programs built before the const ones call).
struct NumericsReader {
  char const* name;
  void (*four)(QXApplication& record, int* client, int* instance, int* subclient, int* backupSet);
  void (*three)(QXApplication& record, int* client, int* subclient, int* backupSet);
};
NumericsReader const kNumericsReaders[] = {
    {"const record",
     [](QXApplication& r, int* c, int* i, int* s, int* b) {
       std::as_const(r).getNumerics(c, i, s, b);
     },
     [](QXApplication& r, int* c, int* s, int* b) { std::as_const(r).getNumerics(c, s, b); }},
    {"non-const record",
     [](QXApplication& r, int* c, int* i, int* s, int* b) { r.getNumerics(c, i, s, b); },
     [](QXApplication& r, int* c, int* s, int* b) { r.getNumerics(c, s, b); }},
};

TEST_F(AccessorTest, NumericsGoClientInstanceSubclientBackupSet) {
  for (Ids const& ids : {Ids{1, 2, 3, 4}, Ids{-1, -2, -3, -4}, Ids{INT_MIN, INT_MAX, 0, -1},
                         Ids{INT_MAX, INT_MIN, -1, 0}, Ids{INT_MIN, INT_MIN, INT_MAX, INT_MAX}}) {
    SCOPED_TRACE(describe(ids));
    QXApplication record;
    record.setNumerics(ids.client, ids.instance, ids.subclient, ids.backupSet);
    std::vector<int> const expected{ids.client, ids.instance, ids.subclient, ids.backupSet};
    EXPECT_EQ(singleIds(record), expected);

    for (NumericsReader const& reader : kNumericsReaders) {
      SCOPED_TRACE(reader.name);
      std::vector<int> four(4, 99);
      reader.four(record, &four[0], &four[1], &four[2], &four[3]);
      EXPECT_EQ(four, expected);

      std::vector<int> three(3, 99);
      reader.three(record, &three[0], &three[1], &three[2]);
      EXPECT_EQ(three, (std::vector<int>{ids.client, ids.subclient, ids.backupSet}));
    }

    // The three-argument form leaves the instance id alone.
    record.setNumerics(ids.backupSet, ids.client, ids.subclient);
    EXPECT_EQ(singleIds(record),
              (std::vector<int>{ids.backupSet, ids.instance, ids.client, ids.subclient}));
  }
  EXPECT_TRUE(events_.empty());
}

// Ints for getNumerics to write into; slot i is given as a null pointer when
// bit i of nulls is set.
struct Slots {
  static constexpr int kUnwritten = 99;
  Slots(std::size_t count, int nulls) : values(count, kUnwritten), pointers(count) {
    for (std::size_t i = 0; i < count; ++i) {
      pointers[i] = ((nulls >> i) & 1) != 0 ? nullptr : &values[i];
    }
  }
  // What the slots hold once getNumerics has reported ids.
  std::vector<int> expected(std::vector<int> ids) const {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (pointers[i] == nullptr) ids[i] = kUnwritten;
    }
    return ids;
  }
  std::vector<int> values;
  std::vector<int*> pointers;
};

// Every combination of null pointers: those ids are skipped, the others written.
TEST_F(AccessorTest, GetNumericsSkipsNullPointers) {
  QXApplication record;
  record.setNumerics(1, 2, 3, 4);
  for (NumericsReader const& reader : kNumericsReaders) {
    for (int nulls = 0; nulls < 16; ++nulls) {
      SCOPED_TRACE(std::string(reader.name) + ", nulls " + std::to_string(nulls));
      Slots four(4, nulls);
      reader.four(record, four.pointers[0], four.pointers[1], four.pointers[2], four.pointers[3]);
      EXPECT_EQ(four.values, four.expected({1, 2, 3, 4}));
      if (nulls >= 8) continue;
      Slots three(3, nulls);
      reader.three(record, three.pointers[0], three.pointers[1], three.pointers[2]);
      EXPECT_EQ(three.values, three.expected({1, 3, 4}));
    }
  }
  EXPECT_EQ(singleIds(record), (std::vector<int>{1, 2, 3, 4}));
}

// getNumerics writes in the order client, [instance,] subclient, backup set:
// one int given for every id ends up holding the backup set id.
TEST_F(AccessorTest, GetNumericsWritesInListOrder) {
  QXApplication record;
  record.setNumerics(1, 2, 3, 4);
  for (NumericsReader const& reader : kNumericsReaders) {
    SCOPED_TRACE(reader.name);
    int same = 0;
    reader.four(record, &same, &same, &same, &same);
    EXPECT_EQ(same, 4);
    same = 0;
    reader.three(record, &same, &same, &same);
    EXPECT_EQ(same, 4);
    // One int for the ids before the backup set: the subclient id is last.
    int other = 0;
    same = 0;
    reader.four(record, &same, &same, &same, &other);
    EXPECT_EQ(same, 3);
  }
}

// Any two of the pointers given the same int: it holds the id of the later
// one in list order, and every other id reaches its own int.
TEST_F(AccessorTest, GetNumericsWritesEachPairOfAliasesInListOrder) {
  QXApplication record;
  record.setNumerics(1, 2, 3, 4);
  std::vector<int> const fourIds{1, 2, 3, 4};
  std::vector<int> const threeIds{1, 3, 4};
  for (NumericsReader const& reader : kNumericsReaders) {
    for (std::vector<int> const* ids : {&fourIds, &threeIds}) {
      for (std::size_t first = 0; first < ids->size(); ++first) {
        for (std::size_t later = first + 1; later < ids->size(); ++later) {
          SCOPED_TRACE(std::string(reader.name) + ", " + std::to_string(ids->size()) +
                       " ids, pointers " + std::to_string(first) + " and " + std::to_string(later) +
                       " alike");
          Slots slots(ids->size(), 0);
          int shared = Slots::kUnwritten;
          slots.pointers[first] = slots.pointers[later] = &shared;
          std::vector<int*> const& p = slots.pointers;
          if (ids->size() == 4) {
            reader.four(record, p[0], p[1], p[2], p[3]);
          } else {
            reader.three(record, p[0], p[1], p[2]);
          }
          EXPECT_EQ(shared, (*ids)[later]);
          std::vector<int> expected(*ids);
          expected[first] = expected[later] = Slots::kUnwritten;
          EXPECT_EQ(slots.values, expected);
        }
      }
    }
  }
}

// The two string members: any length stored whole, null ignored, and the
// member's own text given back to it left as it is.
TEST_F(AccessorTest, StringMembersStoreAnyTextAndIgnoreNull) {
  using Getter = char const* (QXApplication::*)() const;
  using Setter = void (QXApplication::*)(char const*);
  struct Member {
    char const* name;
    Getter get;
    Setter set;
  };
  std::string const thousands(6000, 'x');
  for (Member const& member :
       {Member{"shortClient", &QXApplication::getShortClient, &QXApplication::setShortClient},
        Member{"appTypeName", &QXApplication::getAppTypeName, &QXApplication::setAppTypeName}}) {
    for (std::string const& text : {std::string("name"), std::string(""), thousands}) {
      SCOPED_TRACE(std::string(member.name) + " of " + std::to_string(text.size()));
      QXApplication record;
      (record.*member.set)("before");
      (record.*member.set)(text.c_str());
      EXPECT_EQ((record.*member.get)(), text);
      EXPECT_NE((record.*member.get)(), text.c_str()) << "kept the caller's pointer";

      (record.*member.set)(nullptr);
      EXPECT_EQ((record.*member.get)(), text);

      (record.*member.set)((record.*member.get)());
      EXPECT_EQ((record.*member.get)(), text);
    }
  }
  EXPECT_TRUE(events_.empty());
}

// Getters hand out the fields themselves: the same pointer on every call, the
// fixed names inside the record, and never the pointer a caller passed in.
TEST_F(AccessorTest, GettersReturnTheRecordsOwnStorage) {
  QXApplication record;
  std::string const client = "client";
  std::string const subclient = "subclient";
  ASSERT_EQ(
      record.init("scope", client.c_str(), QXAppType{}, "instance", subclient.c_str(), "backupset"),
      1);
  std::string const shortClient = "short";
  record.setShortClient(shortClient.c_str());
  record.setAppTypeName("type");

  char const* const begin = reinterpret_cast<char const*>(&record);
  char const* const end = begin + sizeof record;
  using Getter = char const* (QXApplication::*)() const;
  for (Getter getter :
       {&QXApplication::getInstance, &QXApplication::getSubclient, &QXApplication::getBackupSet}) {
    char const* const text = (record.*getter)();
    EXPECT_EQ((record.*getter)(), text);
    EXPECT_TRUE(text >= begin && text < end) << text;
  }
  for (Getter getter : {&QXApplication::getClient, &QXApplication::getShortClient,
                        &QXApplication::getAppTypeName}) {
    char const* const text = (record.*getter)();
    EXPECT_EQ((record.*getter)(), text) << text;
  }
  EXPECT_NE(record.getClient(), client.c_str());
  EXPECT_NE(record.getSubclient(), subclient.c_str());
  EXPECT_NE(record.getShortClient(), shortClient.c_str());
}

TEST_F(AccessorTest, NamePointersShowTheTextOfTheLatestInit) {
  QXApplication record;
  char const* const instance = record.getInstance();
  char const* const subclient = record.getSubclient();
  char const* const backupSet = record.getBackupSet();
  ASSERT_EQ(record.init("scope", "client", QXAppType{}, "first instance", "first subclient",
                        "first backupset"),
            1);
  EXPECT_STREQ(subclient, "first subclient");
  ASSERT_EQ(record.init("scope", "client", QXAppType{}, "second instance", "second subclient",
                        "second backupset"),
            1);
  EXPECT_STREQ(instance, "second instance");
  EXPECT_STREQ(subclient, "second subclient");
  EXPECT_STREQ(backupSet, "second backupset");
  EXPECT_EQ(record.getSubclient(), subclient);
}

}  // namespace
