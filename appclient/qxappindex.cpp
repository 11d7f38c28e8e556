// SPDX-License-Identifier: Apache-2.0
#include "appclient/qxappindex.h"

#include <ctype.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>

#include "appclient/compare_rule.h"

// The fold reads glibc's own table of the locale in effect, the one its
// strcasecmp reads.
#if !defined(__GLIBC__)
#error "qxappindex.cpp folds letter case through glibc's locale tables (__ctype_tolower_loc)"
#endif

// Layout. Entries live in one vector and are named by their position (0
// names none). Three open-addressing tables find them: by key, by the hash
// of their folded names (the first entry of a list of entries with that
// hash), and, through the text itself, by number string (each number text
// heads the list of entries that hold it). Texts are interned by their
// bytes with a count of the entries holding them; the four names other than
// the client's are interned together with the type, as one text, since a
// receiver's applications share them far more often than client names.
// A change makes all it allocates aside first, the grown tables and the new
// texts, and takes it in only once nothing more can throw.

namespace {

// The most entries an index holds, and the most holders of one text: entry
// ids and holder counts are 32 bits. The test builds lower it
// (QXAPPCLIENT_INDEX_LIMIT) to a count their tests reach.
#ifndef QX_INDEX_LIMIT
#define QX_INDEX_LIMIT 0xffffffff
#endif
constexpr std::size_t kLimit = QX_INDEX_LIMIT;
static_assert(kLimit > 0 && kLimit <= UINT32_MAX, "entry ids and holder counts are 32 bits");

[[noreturn]] void full() { throw std::length_error("QXAppIndex: more than 2^32 - 1 held"); }

constexpr std::uint64_t kSeed = 0xcbf29ce484222325;  // FNV-1a
constexpr std::uint64_t kPrime = 0x100000001b3;

// Eight bytes to a word and the word to the hash, then the last size % 8
// bytes as one word, read in pieces of four, two and one so that no byte
// past them is read, with their count in its top byte: every text an add
// holds is hashed, the other names' one of about 70 bytes among them.
std::uint64_t hashBytes(char const* bytes, std::size_t size) {
  std::uint64_t hash = kSeed;
  char const* pos = bytes;
  for (std::size_t words = size / 8; words > 0; --words, pos += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, pos, sizeof word);
    hash = (hash ^ word) * kPrime;
  }
  std::size_t const left = size % 8;
  std::uint64_t last = static_cast<std::uint64_t>(left) << 56;
  unsigned shift = 0;
  if ((left & 4) != 0) {
    std::uint32_t piece = 0;
    std::memcpy(&piece, pos, sizeof piece);
    last |= piece;
    pos += 4;
    shift = 32;
  }
  if ((left & 2) != 0) {
    std::uint16_t piece = 0;
    std::memcpy(&piece, pos, sizeof piece);
    last |= static_cast<std::uint64_t>(piece) << shift;
    pos += 2;
    shift += 16;
  }
  if ((left & 1) != 0)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(*pos)) << shift;
  return (hash ^ last) * kPrime;
}

// The fold of each byte value, as strcasecmp folds it: glibc's compares
// the tolower of each byte in the locale in effect for the thread, read from
// this same table, so texts strcasecmp calls equal hash alike. A table that
// folds A to Z to a to z and every other byte to itself, as the C and UTF-8
// locales' do, is folded eight bytes at a time instead; any other table
// (Latin-1's, Turkish's) is read a byte at a time.
struct Fold {
  std::int32_t const* table;
  bool asciiOnly;
};

bool foldsAsciiOnly(std::int32_t const* table) {
  for (int byte = 0; byte < 256; ++byte) {
    int const folded = byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
    if (table[byte] != folded) return false;
  }
  return true;
}

// Fetched once a hash of the names, since a call for each name, let alone
// for each byte, would cost more than the comparison the index saves. The
// test of a table is kept for the next hash: the last table that folds A to
// Z only, and the last that does not. Finds read and write them side by
// side, hence atomics; relaxed, since a table's bytes do not change while
// its locale is in use. A program that changes LC_CTYPE, or a thread its own
// locale, gets another table pointer, so the test follows the locale in
// effect.
Fold foldTable() {
  static std::atomic<std::int32_t const*> lastAsciiOnly{nullptr};
  static std::atomic<std::int32_t const*> lastOther{nullptr};
  std::int32_t const* const table = *__ctype_tolower_loc();
  if (lastAsciiOnly.load(std::memory_order_relaxed) == table) return Fold{table, true};
  if (lastOther.load(std::memory_order_relaxed) == table) return Fold{table, false};
  bool const asciiOnly = foldsAsciiOnly(table);
  (asciiOnly ? lastAsciiOnly : lastOther).store(table, std::memory_order_relaxed);
  return Fold{table, asciiOnly};
}

// The eight bytes of word with A to Z folded to a to z, every other byte as
// it was: a byte whose low seven bits lie in 'A'..'Z' and whose high bit is
// clear gains 0x20. No sum carries into the next byte.
std::uint64_t foldAscii(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  std::uint64_t const low = word & ~kHigh;
  std::uint64_t const fromA = low + ((0x80 - 'A') * kOnes);  // high bit: >= 'A'
  std::uint64_t const pastZ = low + ((0x7f - 'Z') * kOnes);  // high bit: > 'Z'
  return word | (((fromA ^ pastZ) & ~word & kHigh) >> 2);
}

// Hashes the size bytes of name, each folded by fold, then size, which parts
// one name from the next. Eight folded bytes go to a word and the word to
// the hash, since a lookup hashes every name and these steps are most of its
// cost; both folds give the same words, so the same hash, for a table that
// folds ASCII only. Only the low byte of each fold is taken: texts strcasecmp
// calls equal have equal folds, so equal low bytes. Inlined into its two
// callers: the call's setup for each of the five names cost a find about 55
// instructions.
[[gnu::always_inline]] inline std::uint64_t hashFolded(std::uint64_t hash, Fold const& fold,
                                                       char const* name, std::size_t size) {
  auto const folded = [&fold](char byte) -> std::uint64_t {
    return static_cast<std::uint8_t>(fold.table[static_cast<unsigned char>(byte)]);
  };
  char const* pos = name;
  if (fold.asciiOnly) {
    for (std::size_t words = size / 8; words > 0; --words, pos += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, pos, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      word = __builtin_bswap64(word);  // byte 0 lowest, as the table path puts it
#endif
      hash = (hash ^ foldAscii(word)) * kPrime;
    }
  } else {
    for (std::size_t words = size / 8; words > 0; --words, pos += 8) {
      std::uint64_t word = 0;
      for (int byte = 0; byte < 8; ++byte) word |= folded(pos[byte]) << (8 * byte);
      hash = (hash ^ word) * kPrime;
    }
  }
  for (std::size_t byte = 0; byte < size % 8; ++byte) hash = (hash ^ folded(pos[byte])) * kPrime;
  return (hash ^ size) * kPrime;
}

// FNV's low bits are weak; the tables index by the mixed hash.
std::size_t spread(std::uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccd;
  hash ^= hash >> 33;
  return static_cast<std::size_t>(hash);
}

// Linear probing over a power-of-two array, at most half full; kEmpty (T{})
// marks an empty slot. The caller gives the hash and the test of each lookup, and
// hashOf(value) for the values the table moves when it grows or closes a
// gap.
template <typename T>
class Slots {
 public:
  static constexpr T kEmpty{};

  Slots() : slots_(8) {}

  // The first slot from hash's on whose value match accepts, or null.
  template <typename Match>
  T const* search(std::uint64_t hash, Match match) const {
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t pos = spread(hash) & mask; slots_[pos] != kEmpty; pos = (pos + 1) & mask) {
      if (match(slots_[pos])) return &slots_[pos];
    }
    return nullptr;
  }

  // The slot of a value the table holds.
  // cppcheck-suppress constParameter
  T const* slotOf(std::uint64_t hash, T value) const {
    std::size_t const mask = slots_.size() - 1;
    std::size_t pos = spread(hash) & mask;
    while (slots_[pos] != value) pos = (pos + 1) & mask;
    return &slots_[pos];
  }

  // The slots of a table with room for count values, built aside for take;
  // empty when this one has the room already. Throws std::bad_alloc.
  template <typename HashOf>
  std::vector<T> roomFor(std::size_t count, HashOf hashOf) const {
    std::size_t grown = slots_.size();
    while (count * 2 > grown) grown *= 2;
    return grown != slots_.size() ? placedIn(grown, hashOf) : std::vector<T>{};
  }
  void take(std::vector<T>& room) noexcept {
    if (!room.empty()) slots_.swap(room);
  }

  void insert(std::uint64_t hash, T value) {
    place(slots_, hash, value);
    ++used_;
  }

  void set(T const* slot, T value) {
    slots_[static_cast<std::size_t>(slot - slots_.data())] = value;
  }

  // Empties slot and moves back the values after it that would no longer be
  // found across the gap.
  template <typename HashOf>
  void erase(T const* slot, HashOf hashOf) {
    std::size_t const mask = slots_.size() - 1;
    std::size_t hole = static_cast<std::size_t>(slot - slots_.data());
    for (std::size_t pos = (hole + 1) & mask; slots_[pos] != kEmpty; pos = (pos + 1) & mask) {
      std::size_t const home = spread(hashOf(slots_[pos])) & mask;
      if (((pos - home) & mask) >= ((pos - hole) & mask)) {
        slots_[hole] = slots_[pos];
        hole = pos;
      }
    }
    slots_[hole] = kEmpty;
    --used_;
  }

  std::size_t size() const { return used_; }
  std::vector<T> const& all() const { return slots_; }
  // The bytes of the array, whose values may be pointers.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  std::size_t heldBytes() const { return slots_.capacity() * sizeof(T); }

 private:
  // The values, placed in a new array of size slots.
  template <typename HashOf>
  std::vector<T> placedIn(std::size_t size, HashOf hashOf) const {
    std::vector<T> placed(size);
    for (T value : slots_) {
      if (value != kEmpty) place(placed, hashOf(value), value);
    }
    return placed;
  }

  static void place(std::vector<T>& slots, std::uint64_t hash, T value) {
    std::size_t const mask = slots.size() - 1;
    std::size_t pos = spread(hash) & mask;
    while (slots[pos] != kEmpty) pos = (pos + 1) & mask;
    slots[pos] = value;
  }

  std::vector<T> slots_;
  std::size_t used_ = 0;
};

// An interned text: this header, then its bytes, in one block.
struct Text {
  std::uint32_t refs;        // entries holding it
  std::uint32_t numberHead;  // the first entry whose number string it is; 0: none
};

char const* bytesOf(Text const* text) {
  return static_cast<char const*>(static_cast<void const*>(text + 1));
}

// The texts of one kind, each held once. sizeOf measures a held text from
// its bytes, so that no size is stored beside them.
class Pool {
 public:
  explicit Pool(std::size_t (*sizeOf)(char const*)) : sizeOf_(sizeOf) {}
  Pool(Pool const&) = delete;
  Pool& operator=(Pool const&) = delete;
  ~Pool() {
    for (Text* text : slots_.all()) ::operator delete(text);
  }

  // The hash each held text was placed by.
  auto hashOf() const {
    return [this](Text const* text) { return hashBytes(bytesOf(text), sizeOf_(bytesOf(text))); };
  }

  // The held text of these bytes, or null.
  Text* lookup(char const* bytes, std::size_t size) const {
    return lookup(bytes, size, hashBytes(bytes, size));
  }

  // A text a change is to hold, and the hash and size it is held by. made:
  // a text of its own that the pool does not hold yet, which hold takes in.
  struct Claim {
    Text* text;
    std::uint64_t hash;
    std::size_t size;
    bool made;
  };

  // The text of these bytes with one more holder: the pool's, the one made
  // for sibling (an earlier claim of the same change, or null), or one made
  // now, which the pool does not hold until hold takes it in. Throws
  // std::bad_alloc, or std::length_error for a text of kLimit holders, and
  // then has changed nothing.
  Claim claim(char const* bytes, std::size_t size, Claim const* sibling) {
    std::uint64_t const hash = hashBytes(bytes, size);
    Text* text = lookup(bytes, size, hash);
    if (text == nullptr && sibling != nullptr && sibling->made && sibling->size == size &&
        std::memcmp(bytesOf(sibling->text), bytes, size) == 0) {
      text = sibling->text;
    }
    if (text == nullptr) {
      text = new (::operator new(sizeof(Text) + size)) Text{1, 0};
      std::memcpy(text + 1, bytes, size);
      return Claim{text, hash, size, true};
    }
    if (text->refs == kLimit) full();
    ++text->refs;
    return Claim{text, hash, size, false};
  }

  // Takes back claim, which hold has not taken; a claim that shares its
  // sibling's made text goes first. An empty claim is none.
  static void unclaim(Claim const& claim) {
    if (claim.made) {
      ::operator delete(claim.text);
    } else if (claim.text != nullptr) {
      --claim.text->refs;
    }
  }

  // The slots of the pool with room for made more texts, for take.
  std::vector<Text*> roomFor(std::size_t made) const {
    return slots_.roomFor(slots_.size() + made, hashOf());
  }
  void take(std::vector<Text*>& room) noexcept { slots_.take(room); }

  // Takes in a claim's made text; the pool has room for it.
  void hold(Claim const& claim) {
    if (!claim.made) return;
    slots_.insert(claim.hash, claim.text);
    textBytes_ += sizeof(Text) + claim.size;
  }

  // One holder fewer; the last frees the text. Null is no text.
  void release(Text* text) {
    if (text == nullptr || --text->refs > 0) return;
    char const* const bytes = bytesOf(text);
    std::size_t const size = sizeOf_(bytes);
    slots_.erase(slots_.slotOf(hashBytes(bytes, size), text), hashOf());
    textBytes_ -= sizeof(Text) + size;
    ::operator delete(text);
  }

  std::size_t heldBytes() const { return textBytes_ + slots_.heldBytes(); }

 private:
  Text* lookup(char const* bytes, std::size_t size, std::uint64_t hash) const {
    // The first byte tells most other texts apart without a call.
    Text* const* const found = slots_.search(hash, [&](Text const* text) {
      char const* const held = bytesOf(text);
      return held[0] == bytes[0] && sizeOf_(held) == size && std::memcmp(held, bytes, size) == 0;
    });
    return found != nullptr ? *found : nullptr;
  }

  std::size_t (*sizeOf_)(char const*);
  Slots<Text*> slots_;
  std::size_t textBytes_ = 0;  // of the texts held
};

std::size_t textSize(char const* bytes) { return std::strlen(bytes) + 1; }

// The other names' text: scope, subclient, instance and backup set, each
// with its NUL, then the type's four bytes.
constexpr std::size_t kOtherNames = 4;
constexpr std::size_t kRestCapacity =
    (kOtherNames * QXApplication::kNameCapacity) + sizeof(QXAppType);

std::size_t restSize(char const* bytes) {
  char const* end = bytes;
  for (std::size_t pos = 0; pos < kOtherNames; ++pos) end += std::strlen(end) + 1;
  return static_cast<std::size_t>(end - bytes) + sizeof(QXAppType);
}

struct Entry {
  std::uint64_t key;
  std::uint64_t namesHash;
  Text* number;
  Text* client;  // null for a null client name
  Text* rest;
  std::uint32_t numberPrev, numberNext;  // the list of entries holding the same number text
  std::uint32_t namesPrev, namesNext;    // the list of entries with the same names hash
};

// The texts an entry holds.
struct EntryTexts {
  Text* number;
  Text* client;
  Text* rest;
};

// A record's names and type hashed with their letter case folded, and the
// sizes of the other names, which add and find take from here instead of
// measuring them again.
struct HashedNames {
  std::uint64_t hash;
  std::size_t sizes[kOtherNames];
};

}  // namespace

struct QXAppIndex::State {
  std::vector<Entry> entries{Entry{}};  // entries[0] stands for none
  std::uint32_t freeHead = 0;           // removed entries, chained through numberNext
  Slots<std::uint32_t> keys;            // every held entry, by key
  Slots<std::uint32_t> namesHeads;      // the first entry of each names hash's list
  Pool texts{textSize};                 // number strings and client names
  Pool rests{restSize};                 // the other names with the type

  // The other names, in the rest text's order: those of compare's rule,
  // which the index keeps through the record's friendship. State reads a
  // record's fields where they lie, since copying pointers to them first
  // cost each find about ten instructions.
  using FoldedName = QXApplication::FoldedName;
  static constexpr FoldedName const (&kFoldedNames)[kOtherNames] = QXApplication::kFoldedNames;

  auto keyHash() const {
    return [this](std::uint32_t entryId) { return entries[entryId].key; };
  }
  auto namesHeadHash() const {
    return [this](std::uint32_t entryId) { return entries[entryId].namesHash; };
  }
  std::uint32_t const* keySlot(std::uint64_t key) const {
    return keys.search(key,
                       [this, key](std::uint32_t entryId) { return entries[entryId].key == key; });
  }
  std::uint32_t const* namesHeadSlot(std::uint64_t hash) const {
    return namesHeads.search(
        hash, [this, hash](std::uint32_t entryId) { return entries[entryId].namesHash == hash; });
  }

  static HashedNames hashNames(QXApplication const& record) {
    Fold const fold = foldTable();
    HashedNames names{kSeed, {}};
    std::size_t* size = names.sizes;
    for (FoldedName const other : kFoldedNames) {
      char const* const name = record.*other;
      *size = std::strlen(name);
      names.hash = hashFolded(names.hash, fold, name, *size++);
    }
    // A null client name hashes as the empty one; sameNames tells them
    // apart.
    char const* const client = record.clientName_ != nullptr ? record.clientName_ : "";
    names.hash = hashFolded(names.hash, fold, client, std::strlen(client));
    names.hash = (names.hash ^ static_cast<std::uint32_t>(record.appType_)) * kPrime;
    return names;
  }

  // A name strcasecmp calls equal to the probe's has its size, so the next
  // held name starts that far on.
  static bool sameNames(QXApplication const& probe, HashedNames const& names, Entry const& entry) {
    if (!QXApplication::sameClient(probe.clientName_,
                                   entry.client != nullptr ? bytesOf(entry.client) : nullptr)) {
      return false;
    }
    char const* held = bytesOf(entry.rest);
    std::size_t const* size = names.sizes;
    for (FoldedName const other : kFoldedNames) {
      if (!QXApplication::sameName(probe.*other, held)) return false;
      held += *size++ + 1;
    }
    return std::memcmp(&probe.appType_, held, sizeof probe.appType_) == 0;
  }

  // The tables grown aside for a change, so that it can throw before it
  // touches the index; each empty where its table has the room already.
  struct Room {
    std::vector<Entry> entries;
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> namesHeads;
  };

  // The entries, copied into an array of room for capacity. Throws
  // std::bad_alloc.
  std::vector<Entry> entriesIn(std::size_t capacity) const {
    std::vector<Entry> grown;
    grown.reserve(capacity);
    grown.assign(entries.begin(), entries.end());
    return grown;
  }

  // Room for the add of one entry: one more names head, and for a new key
  // one more key and one more entry, unless a removed one is free. The
  // arrays double, as std::vector's do.
  Room roomForOne(bool newKey) const {
    Room room;
    room.namesHeads = namesHeads.roomFor(namesHeads.size() + 1, namesHeadHash());
    if (newKey) {
      room.keys = keys.roomFor(keys.size() + 1, keyHash());
      if (freeHead == 0 && entries.size() == entries.capacity()) {
        room.entries = entriesIn(entries.size() * 2);
      }
    }
    return room;
  }

  void take(Room& room) noexcept {
    if (!room.entries.empty()) entries.swap(room.entries);
    keys.take(room.keys);
    namesHeads.take(room.namesHeads);
  }

  // Room for count entries in all. The names heads get one more, for the
  // head a replacing add holds beside the one it lets go.
  void reserve(std::size_t count) {
    Room room;
    if (count + 1 > entries.capacity()) room.entries = entriesIn(count + 1);
    room.keys = keys.roomFor(count, keyHash());
    room.namesHeads = namesHeads.roomFor(count + 1, namesHeadHash());
    take(room);
  }

  // 1 when key was new, 0 when its entry was replaced. First everything
  // that may throw, built aside (the grown tables, the texts the pools
  // lack), so that an add that throws leaves the index as it was, its
  // memory included; then the changes, none of which can fail. The key's
  // slot stays where it is until keys grows, which only a new key makes it
  // do.
  int add(std::uint64_t key, QXApplication const& record) {
    std::uint32_t const* const slot = keySlot(key);
    if (slot == nullptr && keys.size() == kLimit) full();
    HashedNames const names = hashNames(record);
    Room room = roomForOne(slot == nullptr);
    EntryTexts const held = holdTexts(record, names);

    take(room);
    std::uint32_t entryId = 0;
    if (slot != nullptr) {
      // The replaced entry lets go of its texts only now, after the new ones
      // are held, so that a text both hold stays.
      entryId = *slot;
      detach(entryId);
    } else {
      entryId = takeId();
      keys.insert(key, entryId);
    }
    attach(entryId, key, names.hash, held);
    return slot == nullptr ? 1 : 0;
  }

  // Holds the texts of record's entry: its number string, its client name
  // (none for a null one), and its other names with the type as one text.
  // The texts the pools lack are made, and the pools' grown tables built,
  // before either pool changes. Throws std::bad_alloc, or std::length_error
  // for a text of kLimit holders, and then holds what it held.
  EntryTexts holdTexts(QXApplication const& record, HashedNames const& names) {
    char rest[kRestCapacity];
    char* end = rest;
    std::size_t const* size = names.sizes;
    for (FoldedName const other : kFoldedNames) {
      std::memcpy(end, record.*other, *size + 1);
      end += *size++ + 1;
    }
    std::memcpy(end, &record.appType_, sizeof record.appType_);
    end += sizeof record.appType_;

    // A client name of the number string's bytes shares its text.
    Pool::Claim const number =
        texts.claim(record.numberString_, textSize(record.numberString_), nullptr);
    Pool::Claim client{};
    Pool::Claim others{};
    std::vector<Text*> textsRoom;
    std::vector<Text*> restsRoom;
    try {
      if (record.clientName_ != nullptr) {
        client = texts.claim(record.clientName_, textSize(record.clientName_), &number);
      }
      others = rests.claim(rest, static_cast<std::size_t>(end - rest), nullptr);
      textsRoom = texts.roomFor((number.made ? 1 : 0) + (client.made ? 1 : 0));
      restsRoom = rests.roomFor(others.made ? 1 : 0);
    } catch (...) {
      Pool::unclaim(others);
      Pool::unclaim(client);
      Pool::unclaim(number);
      throw;
    }
    texts.take(textsRoom);
    rests.take(restsRoom);
    texts.hold(number);
    texts.hold(client);
    rests.hold(others);
    return EntryTexts{number.text, client.text, others.text};
  }

  // Puts the entry entryId, of key and these texts, at the head of its
  // number text's list and of its names hash's: the mirror of detach. Its
  // key slot is set apart; the tables have room for it.
  void attach(std::uint32_t entryId, std::uint64_t key, std::uint64_t namesHash,
              EntryTexts const& held) {
    Entry& entry = entries[entryId];
    entry = Entry{key, namesHash, held.number, held.client, held.rest, 0, held.number->numberHead,
                  0,   0};
    if (entry.numberNext != 0) entries[entry.numberNext].numberPrev = entryId;
    held.number->numberHead = entryId;
    std::uint32_t const* const head = namesHeadSlot(namesHash);
    if (head != nullptr) {
      entry.namesNext = *head;
      entries[*head].namesPrev = entryId;
      namesHeads.set(head, entryId);
    } else {
      namesHeads.insert(namesHash, entryId);
    }
  }

  // Takes the entry entryId out of its two lists and lets go of its texts;
  // its key slot stays.
  void detach(std::uint32_t entryId) {
    Entry const& entry = entries[entryId];
    if (entry.numberPrev != 0) {
      entries[entry.numberPrev].numberNext = entry.numberNext;
    } else {
      entry.number->numberHead = entry.numberNext;
    }
    if (entry.numberNext != 0) entries[entry.numberNext].numberPrev = entry.numberPrev;
    if (entry.namesPrev != 0) {
      entries[entry.namesPrev].namesNext = entry.namesNext;
    } else {
      std::uint32_t const* const head = namesHeads.slotOf(entry.namesHash, entryId);
      if (entry.namesNext != 0) {
        namesHeads.set(head, entry.namesNext);
      } else {
        namesHeads.erase(head, namesHeadHash());
      }
    }
    if (entry.namesNext != 0) entries[entry.namesNext].namesPrev = entry.namesPrev;
    texts.release(entry.number);
    texts.release(entry.client);
    rests.release(entry.rest);
  }

  std::size_t heldBytes() const {
    return sizeof(State) + (entries.capacity() * sizeof(Entry)) + keys.heldBytes() +
           namesHeads.heldBytes() + texts.heldBytes() + rests.heldBytes();
  }

  std::uint32_t takeId() {
    if (freeHead == 0) {
      entries.emplace_back();
      return static_cast<std::uint32_t>(entries.size() - 1);
    }
    std::uint32_t const entryId = freeHead;
    freeHead = entries[entryId].numberNext;
    return entryId;
  }

  int remove(std::uint64_t key) {
    std::uint32_t const* const slot = keySlot(key);
    if (slot == nullptr) return 0;
    std::uint32_t const entryId = *slot;
    detach(entryId);
    keys.erase(slot, keyHash());
    entries[entryId].numberNext = freeHead;
    freeHead = entryId;
    return 1;
  }

  // Appends the keys of the entries probe names: by its number string when
  // it has one, else by its names.
  void collect(QXApplication const& probe, std::vector<std::uint64_t>& found) const {
    if (probe.hasNumber_) {
      Text const* const number = texts.lookup(probe.numberString_, textSize(probe.numberString_));
      if (number == nullptr) return;
      for (std::uint32_t entryId = number->numberHead; entryId != 0;
           entryId = entries[entryId].numberNext) {
        found.push_back(entries[entryId].key);
      }
      return;
    }
    if (!probe.hasNames_) return;
    HashedNames const names = hashNames(probe);
    std::uint32_t const* const head = namesHeadSlot(names.hash);
    if (head == nullptr) return;
    // Entries share a list by their hash alone: each is held to the names.
    for (std::uint32_t entryId = *head; entryId != 0; entryId = entries[entryId].namesNext) {
      if (sameNames(probe, names, entries[entryId])) found.push_back(entries[entryId].key);
    }
  }
};

QXAppIndex::QXAppIndex() = default;
QXAppIndex::~QXAppIndex() = default;
QXAppIndex::QXAppIndex(QXAppIndex&& other) noexcept = default;
QXAppIndex& QXAppIndex::operator=(QXAppIndex&& other) noexcept = default;

namespace {

// Runs change on state, made for it when there is none; a state made here
// is kept only once change has returned, so that an index without one
// holds nothing after change throws.
template <typename State, typename Change>
auto changeOf(std::unique_ptr<State>& state, Change change) {
  if (state != nullptr) return change(*state);
  auto made = std::make_unique<State>();
  auto const result = change(*made);
  state = std::move(made);
  return result;
}

}  // namespace

int QXAppIndex::add(std::uint64_t key, QXApplication const& record) {
  return changeOf(state_, [&](State& state) { return state.add(key, record); });
}

int QXAppIndex::remove(std::uint64_t key) { return state_ != nullptr ? state_->remove(key) : 0; }

int QXAppIndex::contains(std::uint64_t key) const {
  return state_ != nullptr && state_->keySlot(key) != nullptr ? 1 : 0;
}

void QXAppIndex::clear() noexcept { state_.reset(); }

void QXAppIndex::reserve(std::size_t entries) {
  if (entries > kLimit) full();
  if (entries == 0) return;
  changeOf(state_, [entries](State& state) {
    state.reserve(entries);
    return 0;
  });
}

std::size_t QXAppIndex::find(QXApplication const& probe, std::vector<std::uint64_t>& keys) const {
  keys.clear();
  if (state_ == nullptr) return 0;
  try {
    state_->collect(probe, keys);
  } catch (...) {
    keys.clear();
    throw;
  }
  if (keys.size() > 1) std::sort(keys.begin(), keys.end());
  return keys.size();
}

std::size_t QXAppIndex::keys(std::vector<std::uint64_t>& keys) const {
  keys.clear();
  if (state_ == nullptr) return 0;
  keys.reserve(state_->keys.size());
  for (std::uint32_t const entryId : state_->keys.all()) {
    if (entryId != 0) keys.push_back(state_->entries[entryId].key);
  }
  std::sort(keys.begin(), keys.end());
  return keys.size();
}

std::size_t QXAppIndex::size() const { return state_ != nullptr ? state_->keys.size() : 0; }

std::size_t QXAppIndex::bytesHeld() const noexcept {
  return state_ != nullptr ? state_->heldBytes() : 0;
}
