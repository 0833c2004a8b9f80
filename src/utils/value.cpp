/*
 * Implements the value tree: conversions and equality, deep copies, key lookup in objects, and two
 * roads to and from JSON. One road goes through nlohmann-json's own tree (toJson, fromJson); the
 * other writes text straight from values and parses it straight into them (appendJsonText,
 * fromJsonText). Copying, structural comparison and both roads carry a depth, so nesting is
 * bounded: copies and the tree road cut off what is too deep, the text road refuses the whole. Two
 * plain globals hold back repeated warnings, and each outermost call resets the ones its walk may
 * set.
 */
#include "utils/value.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/trace.h"
#include "utils/convert.h"

namespace vintrel::utils {

namespace {
// The accessors below return references, so what they give for a wrong kind must outlive the call,
// as these constants do.
const std::string kEmptyText;
const ListPtr kNoList;
const ObjectPtr kNoObject;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Value

bool Value::asBool() const { return isBool() && std::get<bool>(v_); }
double Value::asNumber() const {
  return isNumber() ? std::get<double>(v_) : std::numeric_limits<double>::quiet_NaN();
}
const std::string& Value::asText() const& { return isText() ? std::get<std::string>(v_) : kEmptyText; }
const ListPtr& Value::asList() const& { return isList() ? std::get<ListPtr>(v_) : kNoList; }
const ObjectPtr& Value::asObject() const& { return isObject() ? std::get<ObjectPtr>(v_) : kNoObject; }

double Value::toNumber() const {
  switch (kind()) {
    case ValueKind::Null: return 0;
    case ValueKind::Boolean: return std::get<bool>(v_) ? 1 : 0;
    case ValueKind::Number: return std::get<double>(v_);
    case ValueKind::Text: return textToNumber(std::get<std::string>(v_));
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

bool Value::toBool() const {
  switch (kind()) {
    case ValueKind::Null: return false;
    case ValueKind::Boolean: return std::get<bool>(v_);
    case ValueKind::Number: {
      double d = std::get<double>(v_);
      return d != 0 && !std::isnan(d);
    }
    case ValueKind::Text: return !std::get<std::string>(v_).empty();
    default: return true;
  }
}

std::string Value::toText() const {
  switch (kind()) {
    case ValueKind::Null: return "null";
    case ValueKind::Boolean: return std::get<bool>(v_) ? "true" : "false";
    case ValueKind::Number: return numberToText(std::get<double>(v_));
    case ValueKind::Text: return std::get<std::string>(v_);
    // Each item is joined by its own toText, so nesting is flattened: for [1, [2, null], 3] the
    // inner list gives "2," and the whole "1,2,,3".
    case ValueKind::List: {
      std::string out;
      const List& l = *std::get<ListPtr>(v_);
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (i) out += ',';
        if (!l[i].isNull()) out += l[i].toText();
      }
      return out;
    }
    case ValueKind::Object: return "[object Object]";
  }
  return "";
}

// The variant compares the kind first and then the value: shared pointers by address, doubles as
// IEEE numbers, so a NaN does not equal itself.
bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

// The order of the tests matters: null must be settled before the last line, where it would read
// as 0 and equal the number 0 or false. What reaches that line goes through toNumber, so true
// equals 1 and differs from 2.
bool looseEquals(const Value& a, const Value& b) {
  ValueKind ka = a.kind(), kb = b.kind();
  if (ka == ValueKind::Null || kb == ValueKind::Null) return ka == kb;
  if (ka == ValueKind::List || ka == ValueKind::Object || kb == ValueKind::List || kb == ValueKind::Object)
    return a == b;
  if (ka == ValueKind::Text && kb == ValueKind::Text) return a.asText() == b.asText();
  if (ka == kb && ka == ValueKind::Boolean) return a.asBool() == b.asBool();
  return a.toNumber() == b.toNumber();
}

namespace {

// Walks both trees in step and stops at the first difference. Past the depth limit the answer is
// false, which ends the walk when both trees hold themselves. A tree that deepCopy takes whole has
// its leaves at depth 256 at most, so the limit does not fail it; a NaN leaf does, since leaves
// use ==.
bool deepEqualsAt(const Value& a, const Value& b, int depth) {
  if (a.kind() != b.kind()) return false;
  if (depth > kMaxValueDepth) return false;
  if (a.isList()) {
    const List &la = *a.asList(), &lb = *b.asList();
    if (la.size() != lb.size()) return false;
    for (std::size_t i = 0; i < la.size(); ++i)
      if (!deepEqualsAt(la[i], lb[i], depth + 1)) return false;
    return true;
  }
  if (a.isObject()) {
    const Object &oa = *a.asObject(), &ob = *b.asObject();
    if (oa.size() != ob.size()) return false;
    // Equal sizes and a match for each key of oa are enough; the order of the keys does not count.
    for (const auto& [key, value] : oa) {
      const Value* other = ob.find(key);
      if (!other || !deepEqualsAt(value, *other, depth + 1)) return false;
    }
    return true;
  }
  return a == b;
}

// Set by the first cut-off of a run and cleared by deepCopy, toJson and fromJson before they
// start, so a tree with many deep branches gives one trace line.
bool g_depthWarned = false;

void tooDeep() {
  if (!g_depthWarned) {
    g_depthWarned = true;
    platform::Trace::warning("Value copy cut off: nested deeper than " + std::to_string(kMaxValueDepth) +
                             " levels (does the tree hold itself?)");
  }
}

// Declared ahead because copyAt and copyObjectAt call each other.
Value copyAt(const Value& v, int depth);

// Does not check the depth itself: copyAt has done so before calling, and deepCopy starts at 0.
// append avoids a key lookup per entry and keeps the source's order.
ObjectPtr copyObjectAt(const Object& src, int depth) {
  auto out = std::make_shared<Object>();
  out->reserve(src.size());
  for (const auto& [key, value] : src) out->append(key, copyAt(value, depth + 1));
  return out;
}

Value copyAt(const Value& v, int depth) {
  if (!v.isList() && !v.isObject()) return v;
  // Only containers get here, so the limit never costs a leaf: a list at depth 255 is copied with
  // its leaves at 256, while a list at 256 becomes null.
  if (depth >= kMaxValueDepth) {
    tooDeep();
    return Value();
  }
  if (v.isList()) {
    const List& src = *v.asList();
    auto out = std::make_shared<List>();
    out->reserve(src.size());
    for (const auto& item : src) out->push_back(copyAt(item, depth + 1));
    return Value(std::move(out));
  }
  return Value(copyObjectAt(*v.asObject(), depth));
}

}  // namespace

bool deepEquals(const Value& a, const Value& b) { return deepEqualsAt(a, b, 0); }

Value deepCopy(const Value& v) {
  g_depthWarned = false;
  return copyAt(v, 0);
}

// A null pointer stays null. Otherwise the object counts as depth 0, as in the overload above, so
// both cut a tree at the same level.
ObjectPtr deepCopy(const ObjectPtr& o) {
  if (!o) return nullptr;
  g_depthWarned = false;
  return copyObjectAt(*o, 0);
}

ListPtr makeList(std::initializer_list<Value> items) { return std::make_shared<List>(items); }

// ---------------------------------------------------------------------------------------------
// Object

Object::Object(std::initializer_list<Entry> entries) {
  // set rather than append, so a key listed twice keeps its first place and takes its last value:
  // a=1, b=2, a=3 ends as a=3, b=2.
  for (const auto& e : entries) set(e.first, e.second);
}

namespace {
// Keys are short names: a plain loop beats a library call.
inline bool sameKey(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* p = a.data();
  for (std::size_t i = 0; i < b.size(); ++i)
    if (p[i] != b[i]) return false;
  return true;
}
}  // namespace

// Gives the position of the first entry with the key, or -1. It is const but may build the mutable
// index_, so threads that look up keys in one shared object at the same time need outside locking.
long Object::findIndex(std::string_view key) const {
  // Small objects are scanned without an index. The upper bound keeps position + 1 within the 32
  // bits of a slot.
  if (entries_.size() < kIndexFrom || entries_.size() >= 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (sameKey(entries_[i].first, key)) return static_cast<long>(i);
    return -1;
  }
  if (!index_) indexBuild();
  const std::vector<Slot>& slots = *index_;
  const std::size_t mask = slots.size() - 1;
  const std::uint32_t h = hashOf(key);
  // The table size is a power of two, so the mask wraps i around its end. Folding the upper half
  // of the hash into the lower lets all 32 bits affect the start, which must be computed exactly
  // as in indexAdd.
  for (std::size_t i = (h ^ (h >> 16)) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    // An empty slot proves the key absent, because slots are never emptied one by one: erase drops
    // the whole index. At least half of the slots are empty, so the loop ends.
    if (!s.position) return -1;
    if (s.hash == h && sameKey(entries_[s.position - 1].first, key)) return static_cast<long>(s.position - 1);
  }
}

std::uint32_t Object::hashOf(std::string_view key) {
  // FNV-1a: keys are short names.
  std::uint32_t h = 2166136261u;
  // The unsigned char matters: a signed one would extend its sign into the upper bits for bytes
  // from 0x80. The product wraps modulo 2^32, as unsigned arithmetic defines.
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  return h;
}

void Object::indexBuild() const {
  // The smallest power of two from 64 up that is at least twice the entry count: 16 to 32 entries
  // give 64 slots, 33 give 128.
  std::size_t n = 64;
  while (n < entries_.size() * 2) n *= 2;
  if (!index_) index_ = std::make_unique<std::vector<Slot>>();
  index_->assign(n, Slot{});
  // Goes in entry order, so when append has stored a key twice the first entry claims the slot and
  // lookups agree with the plain scan.
  for (std::size_t i = 0; i < entries_.size(); ++i) indexAdd(i, hashOf(entries_[i].first));
}

void Object::indexAdd(std::size_t position, std::uint32_t hash) const {
  std::vector<Slot>& slots = *index_;
  const std::size_t mask = slots.size() - 1;
  const std::string& key = entries_[position].first;
  for (std::size_t i = (hash ^ (hash >> 16)) & mask;; i = (i + 1) & mask) {
    Slot& s = slots[i];
    if (!s.position) {
      s.hash = hash;
      // Stored one higher than the position, since 0 marks an empty slot; findIndex subtracts it
      // again.
      s.position = static_cast<std::uint32_t>(position + 1);
      return;
    }
    if (s.hash == hash && sameKey(entries_[s.position - 1].first, key)) return;
  }
}

// The pointer leads into the entries' own storage, so it holds only until an append, erase or
// clear.
const Value* Object::find(std::string_view key) const {
  long i = findIndex(key);
  return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

Value* Object::find(std::string_view key) {
  long i = findIndex(key);
  return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

Value Object::get(std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : Value();
}

void Object::set(std::string_view key, Value v) {
  if (Value* slot = find(key)) {
    *slot = std::move(v);
    return;
  }
  append(std::string(key), std::move(v));
}

// The reference obeys the same limit as a pointer from find: adding another key may move the
// entries and leave it dangling.
Value& Object::operator[](std::string_view key) {
  if (Value* slot = find(key)) return *slot;
  append(std::string(key), Value());
  return entries_.back().second;
}

// A key that is already present is stored a second time, and find goes on returning the earlier
// entry. Callers that cannot rule this out use set.
void Object::append(std::string key, Value v) {
  entries_.emplace_back(std::move(key), std::move(v));
  if (!index_) return;
  // Keeps the table at most half full. With 64 slots the 33rd entry drops the index, and the next
  // lookup builds one of 128; appending many keys in a row thus costs no repeated rebuilding.
  if (entries_.size() * 2 > index_->size()) index_.reset();
  else indexAdd(entries_.size() - 1, hashOf(entries_.back().first));
}

bool Object::erase(std::string_view key) {
  long i = findIndex(key);
  if (i < 0) return false;
  entries_.erase(entries_.begin() + i);
  // Later entries have moved down by one, so the stored positions no longer fit.
  index_.reset();
  return true;
}

void Object::clear() {
  entries_.clear();
  index_.reset();
}

std::vector<std::string> Object::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

// ---------------------------------------------------------------------------------------------
// JSON

namespace {

// The counterpart of g_depthWarned for numbers; toJson and appendJsonText clear it.
bool g_nonFiniteWarned = false;

void nonFiniteDropped() {
  if (!g_nonFiniteWarned) {
    g_nonFiniteWarned = true;
    platform::Trace::warning("A number that is not finite is not stored");
  }
}

// Too deep a list or object becomes an empty one here, where copyAt gives null. The result's
// objects are sorted by key, because nlohmann::json keeps them in a std::map, so insertion order
// is lost on this road.
nlohmann::json toJsonAt(const Value& v, int depth) {
  switch (v.kind()) {
    case ValueKind::Null: return nullptr;
    case ValueKind::Boolean: return v.asBool();
    case ValueKind::Number: {
      double d = v.asNumber();
      if (!std::isfinite(d)) {
        nonFiniteDropped();
        return nullptr;
      }
      // Whole numbers are written without a fraction, as the scripting language prints them.
      if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) return static_cast<std::int64_t>(d);
      return d;
    }
    case ValueKind::Text: return v.asText();
    case ValueKind::List: {
      nlohmann::json out = nlohmann::json::array();
      if (depth >= kMaxValueDepth) {
        tooDeep();
        return out;
      }
      const List& l = *v.asList();
      out.get_ref<nlohmann::json::array_t&>().reserve(l.size());
      for (const auto& item : l) out.push_back(toJsonAt(item, depth + 1));
      return out;
    }
    case ValueKind::Object: {
      nlohmann::json out = nlohmann::json::object();
      if (depth >= kMaxValueDepth) {
        tooDeep();
        return out;
      }
      auto& map = out.get_ref<nlohmann::json::object_t&>();
      for (const auto& [key, value] : *v.asObject()) {
        // Must come before the recursive call, which would return null for such a number and so
        // store the key after all.
        if (value.isNumber() && !std::isfinite(value.asNumber())) {
          nonFiniteDropped();
          continue;
        }
        map.insert_or_assign(key, toJsonAt(value, depth + 1));
      }
      return out;
    }
  }
  return nullptr;
}

// The reverse of toJsonAt. JSON null, binary and any remaining type fall to the default and become
// null, as does a container at the depth limit.
Value fromJsonAt(const nlohmann::json& j, int depth) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
    // A double holds each integer only up to 2^53, so larger ones may be rounded: 9007199254740993
    // becomes 9007199254740992.
    case nlohmann::json::value_t::number_integer: return Value(static_cast<double>(j.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: return Value(static_cast<double>(j.get<std::uint64_t>()));
    case nlohmann::json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::json::value_t::string: return Value(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: {
      if (depth >= kMaxValueDepth) {
        tooDeep();
        return Value();
      }
      auto out = std::make_shared<List>();
      out->reserve(j.size());
      for (const auto& item : j) out->push_back(fromJsonAt(item, depth + 1));
      return Value(std::move(out));
    }
    case nlohmann::json::value_t::object: {
      if (depth >= kMaxValueDepth) {
        tooDeep();
        return Value();
      }
      auto out = std::make_shared<Object>();
      out->reserve(j.size());
      // JSON object keys are unique, so nothing needs to be looked up.
      for (auto it = j.begin(); it != j.end(); ++it) out->append(it.key(), fromJsonAt(it.value(), depth + 1));
      return Value(std::move(out));
    }
    default: return Value();
  }
}

}  // namespace

nlohmann::json toJson(const Value& v) {
  g_nonFiniteWarned = false;
  g_depthWarned = false;
  return toJsonAt(v, 0);
}

Value fromJson(const nlohmann::json& j) {
  g_depthWarned = false;
  return fromJsonAt(j, 0);
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t utf8Sequence(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n = s.size() - i;
  auto cont = [&](std::size_t k) { return (b(k) & 0xC0) == 0x80; };
  // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF match no branch and give 0. The length is tested
  // before the continuation bytes are read, so a sequence cut off by the end of the text is not
  // read past it. E2 82 AC gives 3, C3 28 gives 0.
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Writes one tree into a caller's string. The string is kept larger than its content while
// writing, so len_, not its size, says where the text ends; finish must run before anyone else
// reads the string.
class JsonTextWriter {
 public:
  // Appends to `out`; `expected` is a guess of the text's size.
  JsonTextWriter(int maxDepth, std::string& out, std::size_t expected) : maxDepth_(maxDepth), out_(out), len_(out.size()) {
    out_.reserve(len_ + expected);
  }

  // False means a container lies deeper than maxDepth_. The text is then half written, and
  // appendJsonText takes it back.
  bool write(const Value& v, int depth) {
    switch (v.kind()) {
      case ValueKind::Null: put("null", 4); return true;
      case ValueKind::Boolean:
        if (v.asBool()) put("true", 4);
        else put("false", 5);
        return true;
      case ValueKind::Number: number(v.asNumber()); return true;
      case ValueKind::Text: text(v.asText()); return true;
      case ValueKind::List: {
        // A container at depth 0 is level 1: with a limit of 1, [] is written and [[]] refused.
        if (depth + 1 > maxDepth_) return false;
        put('[');
        bool first = true;
        for (const auto& item : *v.asList()) {
          if (!first) put(',');
          first = false;
          if (!write(item, depth + 1)) return false;
        }
        put(']');
        return true;
      }
      case ValueKind::Object: {
        if (depth + 1 > maxDepth_) return false;
        put('{');
        const Object& object = *v.asObject();
        prefetchChildren(object);
        bool first = true;
        for (const auto& [key, value] : object) {
          // Decided before the comma is put, so a dropped entry leaves no stray one: a=1, b=NaN,
          // c=2 gives {"a":1,"c":2}.
          if (value.isNumber() && !std::isfinite(value.asNumber())) {
            nonFiniteDropped();
            continue;
          }
          if (!first) put(',');
          first = false;
          text(key);
          put(':');
          if (!write(value, depth + 1)) return false;
        }
        put('}');
        return true;
      }
    }
    return true;
  }

  // The tree is scattered over the heap: ask for the children's storage before walking them, so
  // that the memory reads overlap instead of coming one after the other.
  static void prefetchChildren(const Object& object) {
    for (const auto& entry : object)
      if (entry.second.isObject()) __builtin_prefetch(entry.second.asObject().get());
    // A second pass because it reads each child to learn where its entries lie, which the first
    // pass has asked for. Prefetches are hints and do not affect the text.
    for (const auto& entry : object)
      if (entry.second.isObject()) __builtin_prefetch(entry.second.asObject()->entries().data());
    // And the grandchildren, whose reads then overlap with the children's.
    for (const auto& entry : object)
      if (entry.second.isObject())
        for (const auto& grand : *entry.second.asObject())
          if (grand.second.isObject()) __builtin_prefetch(grand.second.asObject().get());
  }

  // Ends the text: the string holds exactly what was written.
  void finish() { out_.resize(len_); }
  bool replacedBadText() const { return replaced_; }

 private:
  // Room for n more bytes; the returned pointer is where they go.
  char* room(std::size_t n) {
    // The pointer is good only until the next call, since growing may move the string's storage.
    if (len_ + n > out_.size()) [[unlikely]]
      grow(n);
    return out_.data() + len_;
  }
  // The string's size runs a little ahead of what was written; its capacity doubles when full.
  [[gnu::noinline]] void grow(std::size_t n) {
    // Growing the size fills the new bytes, so it advances in limited steps rather than to the
    // full capacity. An empty string with capacity 4608 that needs 1 byte gets want 4097 and size
    // 4608. The size is always at least want afterwards, which covers the n bytes.
    std::size_t want = len_ + n + 4096;
    if (want > out_.capacity()) out_.reserve(std::max(out_.capacity() * 2, want));
    out_.resize(std::min(out_.capacity(), want + 8192));
  }
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void put(const char* s, std::size_t n) {
    std::memcpy(room(n), s, n);
    len_ += n;
  }

  void number(double d) {
    if (!std::isfinite(d)) {
      nonFiniteDropped();
      put("null", 4);
      return;
    }
    // Enough for each form below: a whole number under 2^53 takes at most 17 characters with its
    // sign, the shortest form of a double at most 24.
    char* p = room(32);
    // Small whole numbers (positions, counts, flags) are the common case.
    if (d >= 0 && d < 1e9) {
      // The range test above makes this cast defined; comparing back then rejects fractions.
      // Negative zero passes both tests and is written as 0.
      auto u = static_cast<std::uint32_t>(d);
      if (static_cast<double>(u) == d) {
        char digits[10];
        int n = 0;
        do {
          // Digits come out lowest first and are copied in reverse: 305 is collected as 5, 0, 3
          // and written as 3, 0, 5.
          digits[n++] = static_cast<char>('0' + u % 10);
          u /= 10;
        } while (u);
        while (n) *p++ = digits[--n];
        len_ = static_cast<std::size_t>(p - out_.data());
        return;
      }
    }
    std::to_chars_result r;
    // Going through an integer avoids the exponent that the shortest form of a double may have:
    // 1e15 is written as 1000000000000000. The bound also keeps the cast within range.
    if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) r = std::to_chars(p, p + 32, static_cast<std::int64_t>(d));
    else r = std::to_chars(p, p + 32, d);
    len_ += static_cast<std::size_t>(r.ptr - p);
  }

  void text(std::string_view s) {
    static const char* hex = "0123456789abcdef";
    const std::size_t n = s.size();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s.data());
    // Room for the worst case (every byte escaped as \u00XX), written through a local pointer.
    char* const start = room(n * 6 + 2);
    char* p = start;
    *p++ = '"';
    std::size_t i = 0;
    // Eight bytes at a time while none of them needs a second look (a control character, a
    // quote, a backslash or a byte of a multi-byte sequence).
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, b + i, 8);
      constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
      std::uint64_t quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
      // Sets the high bit of a byte below 0x20, of a quote or backslash (zero after its XOR, which
      // the subtraction turns over), and of a byte from 0x80 through w itself. A borrow can start
      // only at a real hit, so it may mark a neighbour but never stops at a word that needs no
      // second look.
      std::uint64_t special = ((w - ones * 0x20) | ((quote - ones) & ~quote) | ((slash - ones) & ~slash) | w) & highs;
      // The byte loop below takes over for the whole rest of the text, not just for this word.
      if (special) break;
      std::memcpy(p, b + i, 8);
      p += 8;
      i += 8;
    }
    while (i < n) {
      unsigned char c = b[i];
      if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
        *p++ = static_cast<char>(c);
        ++i;
        continue;
      }
      if (c >= 0x80) {
        // A valid sequence is copied unchanged. Otherwise only this one byte is replaced and the
        // next is judged afresh, so two bad bytes in a row give two U+FFFD.
        std::size_t len = utf8Sequence(s, i);
        if (len) {
          for (std::size_t k = 0; k < len; ++k) *p++ = static_cast<char>(b[i + k]);
          i += len;
        } else {
          *p++ = '\xEF';
          *p++ = '\xBF';
          *p++ = '\xBD';
          replaced_ = true;
          ++i;
        }
        continue;
      }
      *p++ = '\\';
      switch (c) {
        case '"': *p++ = '"'; break;
        case '\\': *p++ = '\\'; break;
        case '\b': *p++ = 'b'; break;
        case '\f': *p++ = 'f'; break;
        case '\n': *p++ = 'n'; break;
        case '\r': *p++ = 'r'; break;
        case '\t': *p++ = 't'; break;
        default:
          *p++ = 'u';
          *p++ = '0';
          *p++ = '0';
          *p++ = hex[c >> 4];
          *p++ = hex[c & 15];
      }
      ++i;
    }
    *p++ = '"';
    len_ += static_cast<std::size_t>(p - start);
  }

  int maxDepth_;
  bool replaced_ = false;
  std::string& out_;
  // Counts from the start of out_, so it includes what the string held before this writer.
  std::size_t len_;
};

}  // namespace

namespace {

// Builds values from nlohmann-json's parser events.
class ValueBuilder {
 public:
  using json = nlohmann::json;
  explicit ValueBuilder(int maxDepth) : maxDepth_(maxDepth) {}

  // The events return whether parsing may go on; false makes the parser stop.
  bool null() { return add(Value()); }
  bool boolean(bool b) { return add(Value(b)); }
  bool number_integer(json::number_integer_t n) { return add(Value(static_cast<double>(n))); }
  bool number_unsigned(json::number_unsigned_t n) { return add(Value(static_cast<double>(n))); }
  bool number_float(json::number_float_t n, const json::string_t&) { return add(Value(n)); }
  bool string(json::string_t& s) { return add(Value(std::move(s))); }
  bool binary(json::binary_t&) { return add(Value()); }
  bool start_object(std::size_t) {
    // Checked before anything is built, so a refused container leaves no trace in the tree.
    if (!deeper()) return false;
    auto o = std::make_shared<Object>();
    o->reserve(4);  // most objects of a game state hold a few keys
    Object* raw = o.get();
    // Must come before the push: add stores into the top of the stack, which has to be the parent
    // still. It also uses up key_ before the keys of the new object overwrite it, so one pending
    // key is enough for all levels.
    add(Value(std::move(o)));
    stack_.push_back({raw, nullptr});
    return true;
  }
  bool key(json::string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    // Only the pointer goes; the object itself already belongs to its parent or to root_.
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (!deeper()) return false;
    auto l = std::make_shared<List>();
    List* raw = l.get();
    add(Value(std::move(l)));
    stack_.push_back({nullptr, raw});
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  // Keeps the parser's message for fromJsonText to hand on.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  // Moves the tree out, so it can be called once, after a successful parse.
  Value take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  // One open container: exactly one of the two pointers is set, and neither owns. They stay valid
  // while the parent's entries move, because lists and objects live in their own shared storage.
  struct Level {
    Object* object;
    List* list;
  };

  bool deeper() {
    // The stack holds the open containers, so its size plus one is the level of the new one,
    // counted as the writer counts it. With a limit of 2, [[1]] is read and [[[1]]] refused.
    if (static_cast<int>(stack_.size()) + 1 > maxDepth_) {
      error_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
      return false;
    }
    return true;
  }

  bool add(Value v) {
    // No open container means that this is the outermost value.
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    // In an object, a key seen before has its value replaced in place. The old value is closed by
    // then, so no pointer on the stack leads into it. A new key is moved in without a second
    // lookup.
    Level& top = stack_.back();
    if (top.list) {
      top.list->push_back(std::move(v));
    } else if (Value* slot = top.object->find(key_)) {
      *slot = std::move(v);
    } else {
      top.object->append(std::move(key_), std::move(v));
    }
    return true;
  }

  int maxDepth_;
  std::vector<Level> stack_;
  std::string key_;
  Value root_;
  std::string error_;
};

}  // namespace

std::optional<Value> fromJsonText(std::string_view text, int maxDepth, std::string* error) {
  ValueBuilder builder(maxDepth);
  bool ok = false;
  try {
    // The last two arguments refuse anything after the value and do not allow comments.
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  // A tree read in part stays in the builder and is destroyed with it.
  if (!ok) {
    if (error) *error = builder.error().empty() ? "unreadable JSON text" : builder.error();
    return std::nullopt;
  }
  return builder.take();
}

bool appendJsonText(const Value& v, int maxDepth, std::string& out) {
  // The size of the last text written is a good guess for the next one (the same game state,
  // written again), so the buffer rarely grows while writing.
  static std::size_t expected = 4096;
  g_nonFiniteWarned = false;
  // What out held before ends here, and a refused tree is cut back to this point.
  const std::size_t start = out.size();
  JsonTextWriter writer(maxDepth, out, expected + expected / 8);
  bool ok = writer.write(v, 0);
  // Needed on failure too, and before the size is read: until then the string is longer than what
  // was written.
  writer.finish();
  if (!ok) {
    out.resize(start);
    platform::Trace::warning("JSON not written: nested deeper than " + std::to_string(maxDepth) + " levels");
    return false;
  }
  // The largest recent size, slowly forgotten: a game state and its small settings record
  // are written by turns.
  expected = std::max(out.size() - start, expected - expected / 16);
  if (writer.replacedBadText()) platform::Trace::warning("JSON written with U+FFFD in place of text that was not valid UTF-8");
  return true;
}

std::optional<std::string> toJsonText(const Value& v, int maxDepth) {
  std::string out;
  if (!appendJsonText(v, maxDepth, out)) return std::nullopt;
  return out;
}

}  // namespace vintrel::utils
