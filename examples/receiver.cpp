// SPDX-License-Identifier: Apache-2.0
// A receiver of sessions: it knows applications under its own keys, takes a
// received session message into a record with initFromSessionMsg, and finds
// which known application the message names, exactly as compare would
// decide among them one by one; it refuses a message whose number string is
// empty. CTest builds and runs it; it exits 1 when an answer is not the one
// shown beside it.
#include <appclient/qxappclient.h>
#include <appclient/qxappindex.h>
#include <appclient/qxsessionmsg.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Known {
  std::uint64_t key;  // the receiver's own name for the application, e.g. a row id
  char const* client;
  char const* subclient;
  char const* number;  // null: known by its names only
};

Known const kKnown[] = {
    {101, "fileserver01", "default", "2:1001"},
    {102, "fileserver01", "archive", "2:1002"},
    {103, "dbhost02", "default", nullptr},
    // The same application known twice, under two keys.
    {104, "mailhost", "default", "2:3000"},
    {105, "mailhost", "default", "2:3000"},
};

// Says which known application msg names: one, none or several.
std::size_t resolve(QXAppIndex const& index, NWApplication const& msg) {
  QXApplication received;
  if (!received.initFromSessionMsg(msg)) {
    std::printf("refused: the message names no application\n");
    return 0;
  }
  // compare takes an empty number string as naming every record without one,
  // so such a message would name each application known by names alone.
  char const* const number = received.getAppNumberString();
  if (number != nullptr && number[0] == '\0') {
    std::printf("refused: an empty number string names every application known by names\n");
    return 0;
  }
  std::vector<std::uint64_t> keys;
  std::size_t const found = index.find(received, keys);
  if (found == 0) {
    std::printf("names no known application\n");
  } else if (found == 1) {
    std::printf("names application %llu\n", static_cast<unsigned long long>(keys[0]));
  } else {
    std::printf("names %zu known applications:", found);
    for (std::uint64_t key : keys) std::printf(" %llu", static_cast<unsigned long long>(key));
    std::printf("\n");
  }
  return found;
}

// What a sender fills: a record with these names, and a number string when
// one is given; the message as it arrives.
std::size_t receiveFrom(QXAppIndex const& index, char const* client, char const* subclient,
                        char const* number) {
  QXApplication sender;
  if (!sender.init("scope", client, QXAppType{1}, "instance", subclient, "backupset")) return 0;
  if (number != nullptr) sender.setNumberString(number);
  QXSessionMsg msg;
  if (!msg.fill(sender)) return 0;
  return resolve(index, msg.message());
}

}  // namespace

int main() {
  QXAppIndex index;  // std::bad_alloc from add would end the program here
  QXApplication record;
  bool good = true;
  for (Known const& known : kKnown) {
    record = QXApplication();
    good &= record.init("scope", known.client, QXAppType{1}, "instance", known.subclient,
                        "backupset") == 1;
    if (known.number != nullptr) record.setNumberString(known.number);
    index.add(known.key, record);
  }

  // A message with a number string is resolved by it alone; one with names
  // only by its names, letter case aside.
  good &= receiveFrom(index, "fileserver01", "archive", "2:1002") == 1;
  good &= receiveFrom(index, "DBHOST02", "Default", nullptr) == 1;
  good &= receiveFrom(index, "fileserver01", "default", "9:9") == 0;
  good &= receiveFrom(index, "mailhost", "default", "2:3000") == 2;
  good &= receiveFrom(index, "dbhost02", "default", "") == 0;
  return good ? 0 : 1;
}
