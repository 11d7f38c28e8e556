// SPDX-License-Identifier: Apache-2.0
// compare: which pairs of records name the same application (names matched
// without letter case, the number string exactly), in both forms of the
// member, and a record against itself.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "appclient/qxappclient.h"
#include "test_support.h"

namespace {

using CompareTest = qxtest::EventTest;

using Fill = void (*)(QXApplication&);

void names(QXApplication& r, char const* scope = "Scope", char const* client = "client01",
           int type = 7, char const* instance = "inst", char const* subclient = "sub",
           char const* backupSet = "bset") {
  ASSERT_EQ(r.init(scope, client, static_cast<QXAppType>(type), instance, subclient, backupSet), 1);
}

// A second init whose client-name buffer is not obtained leaves the record
// with its names and no client name.
// The failed init stores its scope name and nothing after it.
void dropClient(QXApplication& r, char const* scope = "Scope") {
  qxtest::FailNothrowNew failClient(1);
  ASSERT_EQ(r.init(scope, "x", QXAppType{}, "x", "x", "x"), 0);
  ASSERT_EQ(r.getClient(), nullptr);
}

void fresh(QXApplication&) {}
void sample(QXApplication& r) { names(r); }
void sampleWithoutClient(QXApplication& r) {
  names(r);
  dropClient(r);
}
void number(QXApplication& r) { ASSERT_EQ(r.init("12:345"), 1); }
void sampleAndNumber(QXApplication& r) {
  names(r);
  number(r);
}

// compare called through a const record, and through a non-const one (the
// member that programs built before the const one call).
struct Form {
  char const* name;
  int (*compare)(QXApplication& self, QXApplication const& other);
};
Form const kForms[] = {
    {"const", [](QXApplication& self,
                 QXApplication const& other) { return std::as_const(self).compare(other); }},
    {"non-const",
     [](QXApplication& self, QXApplication const& other) { return self.compare(other); }},
};

struct Pair {
  char const* name;
  Fill self;   // the record compare is called on
  Fill other;  // its argument
  int expected;
};

// clang-format off
Pair const kPairs[] = {
    // By number string, byte for byte; names, ids and the like play no part.
    {"same number, all else different", number,
     [](QXApplication& r) { names(r, "x", "y", 1, "z", "w", "v"); r.setNumberString("12:345");
                            r.setNumerics(9, 9, 9, 9); r.setShortClient("s"); r.setAppTypeName("t"); }, 1},
    {"12:345 vs 12:0345", number, [](QXApplication& r) { EXPECT_EQ(r.init("12:0345"), 1); }, 0},
    {" 12:345 vs 12:345", [](QXApplication& r) { EXPECT_EQ(r.init(" 12:345"), 1); }, number, 0},
    {"7:x vs 7:X", [](QXApplication& r) { EXPECT_EQ(r.init("7:x"), 1); }, [](QXApplication& r) { EXPECT_EQ(r.init("7:X"), 1); }, 0},
    {"12:345 vs 12:34", number, [](QXApplication& r) { EXPECT_EQ(r.init("12:34"), 1); }, 0},
    {"both identities, same number, other names", sampleAndNumber,
     [](QXApplication& r) { names(r, "other"); number(r); }, 1},
    {"both identities, other number, same names", sampleAndNumber,
     [](QXApplication& r) { names(r); EXPECT_EQ(r.init("12:346"), 1); }, 0},
    // The asymmetric cases: only this record's flags are consulted.
    {"stored \"\" vs never stored", [](QXApplication& r) { EXPECT_EQ(r.init(""), 1); }, fresh, 1},
    {"never stored vs stored \"\"", fresh, [](QXApplication& r) { EXPECT_EQ(r.init(""), 1); }, 0},
    {"stored \"\" vs names only", [](QXApplication& r) { EXPECT_EQ(r.init(""), 1); }, sample, 1},
    {"names only vs names and number", sample, sampleAndNumber, 1},
    {"names and number vs names only", sampleAndNumber, sample, 0},
    {"names vs fresh", sample, fresh, 0},
    {"empty names without client vs fresh",
     [](QXApplication& r) { names(r, "", "", 0, "", "", ""); dropClient(r, ""); }, fresh, 1},
    {"fresh vs names", fresh, sample, 0},
    {"fresh vs fresh", fresh, fresh, 0},
    // By names: letter case ignored, client names null-aware, appType exact.
    {"same names", sample, sample, 1},
    {"names differing in case", sample,
     [](QXApplication& r) { names(r, "SCOPE", "CLIENT01", 7, "INST", "SUB", "BSET"); }, 1},
    {"scope differs", sample, [](QXApplication& r) { names(r, "Scope2"); }, 0},
    {"client differs", sample, [](QXApplication& r) { names(r, "Scope", "client0"); }, 0},
    {"appType differs", sample, [](QXApplication& r) { names(r, "Scope", "client01", 8); }, 0},
    {"appType sign differs", [](QXApplication& r) { names(r, "Scope", "client01", -7); }, sample, 0},
    {"instance differs", sample, [](QXApplication& r) { names(r, "Scope", "client01", 7, ""); }, 0},
    {"subclient differs", sample,
     [](QXApplication& r) { names(r, "Scope", "client01", 7, "inst", "sub1"); }, 0},
    {"backup set differs", sample,
     [](QXApplication& r) { names(r, "Scope", "client01", 7, "inst", "sub", "bse"); }, 0},
    {"client null vs present", sampleWithoutClient, sample, 0},
    {"client present vs null", sample, sampleWithoutClient, 0},
    {"client null on both sides", sampleWithoutClient, sampleWithoutClient, 1},
    {"ids, short client, type name differ", sample,
     [](QXApplication& r) { names(r); r.setNumerics(1, 2, 3, 4); r.setShortClient("c01");
                            r.setAppTypeName("database"); }, 1},
};
// clang-format on

TEST_F(CompareTest, Pairs) {
  for (Form const& form : kForms) {
    for (Pair const& pair : kPairs) {
      SCOPED_TRACE(std::string(form.name) + ": " + pair.name);
      QXApplication self, other;
      pair.self(self);
      pair.other(other);
      clearEvents();
      int result, allocations;
      {
        qxtest::FailNothrowNew arrays;
        qxtest::ThrowingNew plain;
        result = form.compare(self, other);
        allocations = arrays.calls() + plain.calls();
      }
      EXPECT_EQ(result, pair.expected);
      EXPECT_EQ(allocations, 0);
      EXPECT_TRUE(events_.empty());
    }
  }
}

TEST_F(CompareTest, AgainstItself) {
  struct Row {
    char const* name;
    Fill setup;
    int expected;
  };
  Row const rows[] = {
      {"neither identity", fresh, 0},
      {"names", sample, 1},
      {"names without client", sampleWithoutClient, 1},
      {"number", number, 1},
      {"both", sampleAndNumber, 1},
  };
  for (Form const& form : kForms) {
    for (Row const& row : rows) {
      SCOPED_TRACE(std::string(form.name) + ": " + row.name);
      QXApplication record;
      row.setup(record);
      clearEvents();
      EXPECT_EQ(form.compare(record, record), row.expected);
      EXPECT_TRUE(events_.empty());
    }
  }
}

}  // namespace
