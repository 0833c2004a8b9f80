/*
 * Turns the XML text of a library's manifest into a Manifest of clips, sounds and registrations,
 * noting mistakes on the way. The text becomes a ManifestXml tree, Node and Attr are light views
 * over it, and Parser walks it from run() down to single drawing commands. A broken document, a
 * wrong root element or an unusable format version fails the parse; other mistakes become problems
 * and reading goes on. parseManifest reads everything at once, while parseManifestDeferred can
 * leave clip bodies in a ManifestSource, from which readClipBody fills them in later with a fresh
 * Parser.
 */
#include "player/media/manifest.h"

#include "player/media/manifest_xml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>

#include "platform/fnv.h"

namespace vintrel::media {

using platform::Graphics;

const char* rootKindName(RootKind kind) {
  // There is no default label, so a compiler can warn when a kind is added, and a value outside
  // the enum still ends as "unknown".
  switch (kind) {
    case RootKind::Library:
      return "library";
    case RootKind::Movie:
      return "movie";
    case RootKind::Unknown:
      break;
  }
  return "unknown";
}

const char* traceWordingName(TraceWording wording) {
  switch (wording) {
    case TraceWording::A:
      return "A";
    case TraceWording::B:
      return "B";
    case TraceWording::C:
      return "C";
    case TraceWording::Silent:
      break;
  }
  return "silent";
}

// On false, `out` keeps what it held; run() therefore sets its own fallback after a failed call.
// The match is exact, so "a" or "Silent" is refused.
bool parseTraceWording(std::string_view text, TraceWording& out) {
  if (text == "A") out = TraceWording::A;
  else if (text == "B") out = TraceWording::B;
  else if (text == "C") out = TraceWording::C;
  else if (text == "silent") out = TraceWording::Silent;
  else return false;
  return true;
}

std::string ManifestProblem::describe() const {
  std::string s = kManifestName;
  if (line > 0) s += ":" + std::to_string(line);
  return s + ": " + text;
}

bool isUsableSymbolName(std::string_view name) {
  if (name.empty()) return false;
  // The unsigned type matters: bytes of 0x80 and above, as in UTF-8 names, would be negative in a
  // signed char and fail the test against the blank. As it is, control characters, the blank, the
  // colon and 0x7F are refused and the rest pass.
  for (unsigned char c : name) {
    if (c == ':' || c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

// Copies a text into blocks that are never resized, so the views handed out earlier stay valid
// while more are added. They live as long as the blocks do. An empty text takes no room and gives
// an empty view.
std::string_view ManifestText::keep(std::string_view s) {
  if (s.empty()) return {};
  // A text that does not fit opens a new block, and the rest of the old one stays unused. With 10
  // bytes left, a text of 20 bytes gets a block of 4096, and one of 5000 bytes a block of exactly
  // 5000.
  if (s.size() > _left) {
    const std::size_t size = std::max<std::size_t>(s.size(), 4096);
    _blocks.push_back(std::make_unique<char[]>(size));
    _free = _blocks.back().get();
    _left = size;
  }
  char* at = _free;
  std::memcpy(at, s.data(), s.size());
  _free += s.size();
  _left -= s.size();
  return {at, s.size()};
}

// A plain scan in the order written; claimSymbol lets a class name in once, so the first match is
// the only one. The pointer goes into the vector itself and is valid only while that does not
// grow.
const ClipDef* Manifest::findClip(std::string_view className) const {
  for (const auto& c : clips)
    if (c.className == className) return &c;
  return nullptr;
}

const SoundDef* Manifest::findSound(std::string_view className) const {
  for (const auto& s : sounds)
    if (s.className == className) return &s;
  return nullptr;
}

// Gives each file once, at its first mention: bitmaps of the clips, then sounds, then registered
// XML. A clip whose body is still pending has no placements yet, so its bitmaps are missing from
// the list until readClipBody has run for it.
std::vector<std::string> Manifest::referencedFiles() const {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen;
  auto add = [&](std::string_view f) {
    if (!f.empty() && seen.insert(std::string(f)).second) out.emplace_back(f);
  };
  for (const auto& c : clips)
    for (const auto& p : c.placements)
      if (p.kind == PlacementDef::Kind::Bitmap) add(p.ref);
  for (const auto& s : sounds) add(s.file);
  for (const auto& r : registrations)
    if (r.kind == RegistrationDef::Kind::Xml) add(r.file);
  return out;
}

std::string Manifest::dump() const {
  std::string out = "format " + std::to_string(format) + " root " + rootKindName(root) + " [" + rootKindText + "] class [" +
                    rootClass + "] trace " + traceWordingName(wording) + (validationMode ? " validate" : "") +
                    (source ? " pending" : "") + "\n";
  // Indexed by the number of the registration's kind, so the order here has to follow the enum; a
  // new kind needs its word in the same place.
  static constexpr const char* kKinds[] = {"clip", "sound", "xml"};
  for (const auto& r : registrations)
    out += std::string("register ") + kKinds[static_cast<int>(r.kind)] + " [" + std::string(r.className) + "] id [" +
           std::string(r.id) + "] file [" + std::string(r.file) + "] line " + std::to_string(r.line) + "\n";
  for (const auto& c : clips)
    out += "clip [" + c.className + "] frames " + std::to_string(c.frames) + " behaviour [" + c.behaviour + "]" +
           (c.bodyPending ? " pending" : "") + " line " + std::to_string(c.line) + "\n";
  for (const auto& s : sounds)
    out += "sound [" + std::string(s.className) + "] file [" + std::string(s.file) + "] line " + std::to_string(s.line) + "\n";
  for (const auto& p : problems) out += std::string(p.serious ? "problem " : "note ") + p.describe() + "\n";
  return out;
}

bool Manifest::hasSeriousProblems() const {
  return std::any_of(problems.begin(), problems.end(), [](const ManifestProblem& p) { return p.serious; });
}

// The text and document that the pending clip bodies of a manifest are read from.
struct ManifestSource {
  // Owns the text and the tree that Nodes and the indexes in `bodies` refer to, so it must outlive
  // the reading of each pending body.
  ManifestXml xml;
  std::vector<std::int32_t> bodies;  // element by clip index; -1 for bodies read
  std::size_t pending = 0;             // bodies not read yet; the document goes with the last
  // The file-wide bound on placements over frames, counted on as bodies are read.
  std::int64_t frameEntries = 0;
  // Kept here and not only in the Parser because each later body gets a Parser of its own; this
  // way the bound is reported once for the file.
  bool frameEntriesReported = false;
};

namespace {

// An element of a manifest's tree, or none.
class Node {
 public:
  Node() = default;
  Node(const ManifestXml* xml, std::int32_t index) : _xml(xml), _index(index) {}
  // Both a Node without a tree and an index of -1 count as no element. The reads below test this
  // first and give empty values, so a caller can look things up without a check of its own.
  explicit operator bool() const { return _xml && _index >= 0; }

  std::string_view name() const { return *this ? _xml->str(element().name) : std::string_view(); }
  int line() const { return *this ? element().line : 0; }
  // The element's first run of text, "" for none.
  std::string_view text() const { return *this ? _xml->str(element().text) : std::string_view(); }
  std::int32_t index() const { return _index; }
  bool hasChildren() const { return *this && _xml->hasChildren(_index); }

  struct NamedValue {
    std::string_view name, value;
  };
  class AttributeIterator {
   public:
    AttributeIterator(const ManifestXml* xml, std::uint32_t i) : _xml(xml), _i(i) {}
    NamedValue operator*() const {
      const auto& a = _xml->attribute(_i);
      return {_xml->str(a.name), _xml->str(a.value)};
    }
    AttributeIterator& operator++() {
      ++_i;
      return *this;
    }
    // Compares positions only, so both iterators must come from the same element's range.
    bool operator!=(const AttributeIterator& o) const { return _i != o._i; }

   private:
    const ManifestXml* _xml;
    std::uint32_t _i;
  };
  struct Attributes {
    const ManifestXml* xml;
    std::uint32_t first, last;
    AttributeIterator begin() const { return {xml, first}; }
    AttributeIterator end() const { return {xml, last}; }
  };
  // The value of the first attribute of that name; false when the element has none. Names of
  // another length are passed over without being looked at.
  bool find(std::string_view name, std::string_view& value) const {
    if (!*this) return false;
    const ManifestXml::Element& el = element();
    for (std::uint32_t i = el.firstAttribute, end = el.firstAttribute + el.attributes; i < end; ++i) {
      const ManifestXml::Attribute& a = _xml->attribute(i);
      if (a.name.size == name.size() && _xml->str(a.name) == name) {
        value = _xml->str(a.value);
        return true;
      }
    }
    return false;
  }
  // The attributes in the order written.
  Attributes attributes() const {
    if (!*this) return {nullptr, 0, 0};
    return {_xml, element().firstAttribute, element().firstAttribute + element().attributes};
  }

  class Iterator {
   public:
    Iterator(const ManifestXml* xml, std::int32_t index) : _xml(xml), _index(index) {}
    Node operator*() const { return Node(_xml, _index); }
    Iterator& operator++() {
      // Siblings are linked by index. The walk ends when the link is -1, the value that end()
      // holds.
      _index = _xml->element(_index).nextSibling;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return _index != o._index; }

   private:
    const ManifestXml* _xml;
    std::int32_t _index;
  };
  struct Children {
    const ManifestXml* xml;
    std::int32_t first;
    Iterator begin() const { return {xml, first}; }
    Iterator end() const { return {xml, -1}; }
  };
  // The element children, in order.
  Children children() const { return {_xml, *this ? element().firstChild : -1}; }

 private:
  const ManifestXml::Element& element() const { return _xml->element(_index); }
  const ManifestXml* _xml = nullptr;
  std::int32_t _index = -1;
};

// An attribute's value, or none: its value is "" then.
class Attr {
 public:
  // Keeps an attribute written as empty apart from one not written: text="" is present with the
  // value "", and parseText then does not fall back to the element's own text.
  Attr() = default;
  explicit Attr(std::string_view value) : _value(value), _present(true) {}
  explicit operator bool() const { return _present; }
  std::string_view value() const { return _value; }

 private:
  std::string_view _value;
  bool _present = false;
};

// The class names a file defines, to find one defined twice: open addressing over a table at
// least twice the size of the names, without an allocation for each.
class NameSet {
 public:
  // Grows the table to a power of two that is at least twice `names`, and at least 16: 20 names
  // give 64 slots, since 32 is less than 40. It never shrinks. The power of two is what lets
  // insert() use a mask in place of a division.
  void reserve(std::size_t names) {
    std::size_t size = 16;
    while (size < 2 * names) size <<= 1;
    if (size <= _slots.size()) return;
    std::vector<std::string_view> old = std::move(_slots);
    _slots.assign(size, std::string_view());
    _used = 0;
    // The place of a name depends on the table's size, so the old names are put in again one by
    // one. The new table is already big enough for them, which keeps insert() from calling back
    // into reserve().
    for (std::string_view name : old)
      if (name.data()) insert(name);
  }
  // False for a name already in the set. Names are not empty.
  bool insert(std::string_view name) {
    // Grows before the table is more than half full: with 16 slots the ninth name asks for 18 and
    // the table goes to 32. The first insert into an unreserved set gets its table here too.
    if (2 * (_used + 1) > _slots.size()) reserve(_used + 1);
    const std::size_t mask = _slots.size() - 1;
    // Tries the home slot and then the ones after it, wrapping round at the end. The loop has no
    // other bound: it ends because at least half of the slots stay free.
    for (std::size_t i = hash(name) & mask;; i = (i + 1) & mask) {
      std::string_view& slot = _slots[i];
      // A null data pointer marks a free slot, so each name put in must point at real text. The
      // set keeps views only, and that text has to outlive it.
      if (!slot.data()) {
        slot = name;
        ++_used;
        return true;
      }
      if (slot == name) return false;
    }
  }

 private:
  static std::size_t hash(std::string_view s) {
    platform::Fnv1a h;
    h.add(s);
    // Only the low bits survive the mask, so higher bits are folded into them first to let the
    // whole hash choose the slot.
    return static_cast<std::size_t>(h.value ^ (h.value >> 29));
  }
  std::vector<std::string_view> _slots;
  std::size_t _used = 0;
};

class Parser {
 public:
  // With a source, clip bodies are put off: the tree is kept there.
  Parser(Manifest& m, const ManifestXml& xml, ManifestSource* source = nullptr) : _m(m), _xml(xml), _source(source) {}

  static int lineOf(Node n) { return n.line(); }

  // The line an element's definition keeps. With clip bodies put off (a player's reading), only
  // problems are told by line: the count is made for them alone.
  int elementLine(Node n) { return _source ? 0 : lineOf(n); }

  void problem(Node n, std::string text, bool serious = true) {
    // A damaged file can repeat one mistake many times; the first few tell the story.
    if (_m.problems.size() >= 200) return;
    // The two tests together leave room for 199 real problems; the 200th entry is this closing
    // line, and whatever comes later is dropped. The closing line keeps the seriousness and the
    // line of the problem it replaces.
    if (_m.problems.size() == 199) text = "further problems left out";
    _m.problems.push_back({lineOf(n), serious, std::move(text)});
  }

  // An attribute of an element; the first of the name where it is written twice.
  static Attr attr(Node n, std::string_view name) {
    std::string_view value;
    return n.find(name, value) ? Attr(value) : Attr();
  }

  // The values of the element's attributes named in `known` (null for an absent one) in one walk
  // over them, with a note for each other attribute: for the small elements a file has hundreds
  // of (registrations, sounds).
  template <std::size_t N>
  std::array<Attr, N> attributes(Node n, const std::array<std::string_view, N>& known) {
    // Results come in the order of `known`, not in the order written, so callers can unpack them
    // by position. A repeated attribute keeps its first value, as in find(): class="A" class="B"
    // gives A.
    std::array<Attr, N> out{};
    for (const auto& a : n.attributes()) {
      std::size_t i = 0;
      while (i < N && known[i] != a.name) ++i;
      if (i == N) problem(n, "<" + std::string(n.name()) + "> has an unknown attribute \"" + std::string(a.name) + "\"", false);
      else if (!out[i]) out[i] = Attr(a.value);
    }
    return out;
  }

  // Only adds notes: an unknown attribute never stops an element from being read, and its value is
  // not used.
  void checkAttributes(Node n, std::initializer_list<std::string_view> known) {
    for (const auto& a : n.attributes()) {
      if (std::find(known.begin(), known.end(), a.name) == known.end())
        problem(n, "<" + std::string(n.name()) + "> has an unknown attribute \"" + std::string(a.name) + "\"", false);
    }
  }

  static std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
      s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
      s.remove_suffix(1);
    return s;
  }

  static bool toNumber(std::string_view s, double& out) {
    s = trim(s);
    if (s.empty()) return false;
    // std::from_chars takes a minus sign but no plus, so "+5" would fail without this.
    if (s.front() == '+') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The number must use up the whole text, so "12px" fails, and so does "1,5". from_chars also
    // reads words such as "inf" and "nan"; the last test refuses those, so later arithmetic starts
    // from finite values.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
  }

  // Takes any spelling of a whole number that toNumber can read: "-3", " 7 " and "1e3" give -3, 7
  // and 1000, while "2.5" fails. Nine digits are the limit of the short way, so its sum stays at
  // or below 999999999.
  static bool toInt(std::string_view s, long long& out) {
    // Most are a few plain digits: read as they stand, with the same result.
    if (!s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      out = 0;
      for (char c : s) out = out * 10 + (c - '0');
      return true;
    }
    double d;
    // Below 1e15 a double holds each whole number exactly and the cast to long long cannot
    // overflow; larger values are refused before the cast.
    if (!toNumber(s, d) || d != std::floor(d) || std::fabs(d) > 1e15) return false;
    out = static_cast<long long>(d);
    return true;
  }

  static bool toColor(std::string_view s, std::uint32_t& out) {
    // Three spellings are read: "#FF8000", "0xFF8000" and the decimal 16744448 give the same
    // colour. A bare "#" or "0x" fails, and so does a value above 0xFFFFFF, so the result holds 24
    // bits at most.
    s = trim(s);
    int base = 10;
    if (!s.empty() && s.front() == '#') {
      s.remove_prefix(1);
      base = 16;
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      s.remove_prefix(2);
      base = 16;
    }
    if (s.empty()) return false;
    unsigned long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v > 0xFFFFFFul) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  }

  // A number attribute: the default when absent; a problem and the default when unreadable.
  // <rect> x="abc": the element and the attribute, for a problem's text.
  static std::string quoted(Node n, std::string_view name, std::string_view value) {
    std::string s = "<";
    s += n.name();
    s += "> ";
    s += name;
    s += "=\"";
    s += value;
    s += "\"";
    return s;
  }

  double num(Node n, std::string_view name, double def) {
    auto a = attr(n, name);
    if (!a) return def;
    double v;
    if (!toNumber(a.value(), v)) {
      problem(n, quoted(n, name, a.value()) + " is no number");
      return def;
    }
    return v;
  }

  // An absent attribute gives `def` as it is, without a range check, so callers have to pass a
  // default that suits their range.
  int integer(Node n, std::string_view name, int def, int lo, int hi) {
    auto a = attr(n, name);
    return a ? integerOf(n, name, a.value(), def, lo, hi) : def;
  }
  // The same for the value of the attribute `name`, already found.
  int integerOf(Node n, std::string_view name, std::string_view value, int def, int lo, int hi) {
    long long v;
    if (!toInt(value, v)) {
      problem(n, quoted(n, name, value) + " is no whole number");
      return def;
    }
    // A value out of range is reported but still used at the nearest bound: frame="12" in a clip
    // of 10 frames becomes 10. The clamp needs lo <= hi, which holds for ranges that end at
    // c.frames because frame counts are at least 1.
    if (v < lo || v > hi) {
      problem(n, quoted(n, name, value) + " lies outside " + std::to_string(lo) + ".." + std::to_string(hi));
      return static_cast<int>(std::clamp<long long>(v, lo, hi));
    }
    return static_cast<int>(v);
  }

  std::uint32_t color(Node n, std::string_view name, std::uint32_t def) {
    auto a = attr(n, name);
    if (!a) return def;
    std::uint32_t v;
    if (!toColor(a.value(), v)) {
      problem(n, quoted(n, name, a.value()) + " is no colour");
      return def;
    }
    return v;
  }

  // An unreadable flag is only a note, where an unreadable number or colour is a serious problem;
  // in each case the default is used.
  bool flag(Node n, std::string_view name, bool def) {
    auto a = attr(n, name);
    if (!a) return def;
    std::string_view v = a.value();
    if (v == "1" || v == "true") return true;
    if (v == "0" || v == "false") return false;
    problem(n, quoted(n, name, v) + " is no flag (1 or 0)", false);
    return def;
  }

  // Numbers separated by blanks or commas; false when any is unreadable or the count differs.
  static bool numberList(std::string_view s, std::vector<double>& out, size_t count) {
    // Blanks and commas are the same to this list and may repeat, so "1, 2,,3" is three numbers. A
    // `count` of 0 accepts any length from one up to the cap of 64; otherwise the count must match
    // exactly. On false, `out` may hold the numbers read so far.
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
      if (i >= s.size()) break;
      size_t j = i;
      while (j < s.size() && !(s[j] == ' ' || s[j] == ',' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
      double v;
      if (!toNumber(s.substr(i, j - i), v)) return false;
      out.push_back(v);
      if (out.size() > 64) return false;
      i = j;
    }
    return count == 0 ? !out.empty() : out.size() == count;
  }

  // False only for faults that make the whole document unusable: a root other than <library>, or a
  // format version that is missing, unreadable, below 1 or too new. Problems found after these
  // checks are collected and the result is still true.
  bool run(std::string* fatal) {
    Node root(&_xml, _xml.root());
    if (std::string_view(root.name()) != "library") {
      if (fatal) *fatal = std::string(kManifestName) + ": the root element is <" + std::string(root.name()) + ">, not <library>";
      return false;
    }
    auto fmt = attr(root, "format");
    long long version = 0;
    if (!fmt || !toInt(fmt.value(), version) || version < 1) {
      if (fatal) *fatal = std::string(kManifestName) + ": <library> has no readable format version";
      return false;
    }
    // A newer format is refused outright, since it could hold elements whose loss would change
    // what the library does. Older ones are read, and parseProgram looks at the number again.
    if (version > kAlbFormatVersion) {
      if (fatal)
        *fatal = std::string(kManifestName) + ": format version " + std::to_string(version) +
                 " is newer than this player reads (" + std::to_string(kAlbFormatVersion) + ")";
      return false;
    }
    // Has to be set before the children are read, because parseProgram decides by it whether
    // programs are allowed.
    _m.format = static_cast<int>(version);
    checkAttributes(root, {"format", "root", "class", "trace", "validate"});
    _m.rootKindText = attr(root, "root").value();
    if (_m.rootKindText == "library") _m.root = RootKind::Library;
    else if (_m.rootKindText == "movie") _m.root = RootKind::Movie;
    else _m.root = RootKind::Unknown;
    _m.rootClass = attr(root, "class").value();
    if (!isUsableSymbolName(_m.rootClass)) problem(root, "<library> has no usable class name");
    if (auto t = attr(root, "trace")) {
      if (!parseTraceWording(t.value(), _m.wording)) {
        problem(root, std::string("trace=\"") + std::string(t.value()) + "\" is none of A, B, C and silent");
        _m.wording = TraceWording::Silent;
      }
    }
    _m.validationMode = flag(root, "validate", false);

    // A first walk only counts, so that the vectors and the name table get their full size before
    // anything is put in. The count is an upper bound: elements refused later leave room unused.
    std::size_t clips = 0, sounds = 0;
    for (auto child : root.children()) {
      std::string_view name = child.name();
      clips += name == "clip";
      sounds += name == "sound";
    }
    // The symbols keep pointers into these: they never grow past what is reserved.
    _m.clips.reserve(clips);
    _m.sounds.reserve(sounds);
    _classes.reserve(clips + sounds);
    if (_source) _source->bodies.reserve(clips);
    for (auto child : root.children()) {
      std::string_view name = child.name();
      if (name == "register") parseRegister(child);
      else if (name == "clip") parseClip(child);
      else if (name == "sound") parseSound(child);
      else problem(child, "unknown element <" + std::string(name) + ">", false);
    }
    // Can be checked only now, since the root clip may be written anywhere in the file. It is a
    // problem and not a failure: the manifest is returned all the same.
    if (_m.root == RootKind::Movie && !_m.findClip(_m.rootClass))
      problem(root, "the movie's root class " + _m.rootClass + " is not defined as a clip");
    if (_m.root == RootKind::Movie && !_m.registrations.empty())
      problem(root, "a movie has no registration list; <register> is ignored", false);
    return true;
  }

  // `cls` is text of the document, which outlives the parse.
  bool claimSymbol(Node n, std::string_view cls) {
    // Decides whether a <clip> or <sound> may define its class; on false the caller drops the
    // element. Clips and sounds share one set of names, so a sound cannot reuse the class of a
    // clip. The usable-name test comes first because NameSet takes no empty names.
    if (!isUsableSymbolName(cls)) {
      problem(n, "<" + std::string(n.name()) + "> has no usable class name");
      return false;
    }
    // Counted before the test for duplicates, so repeated definitions use up the limit as well.
    // The message comes once, at the first symbol over the limit, and the later ones are dropped
    // silently.
    if (++_symbols > ManifestLimits::kMaxSymbols) {
      if (_symbols == ManifestLimits::kMaxSymbols + 1)
        problem(n, "more than " + std::to_string(ManifestLimits::kMaxSymbols) + " symbols; the rest are left out");
      return false;
    }
    if (!_classes.insert(cls)) {
      problem(n, "class " + std::string(cls) + " is defined twice; the first definition stands");
      return false;
    }
    return true;
  }

  void parseRegister(Node reg) {
    checkAttributes(reg, {});
    std::size_t entries = 0;
    for ([[maybe_unused]] auto e : reg.children()) ++entries;
    // Adds to the size already there because a file may have several <register> elements; their
    // entries join one list in the order written.
    _m.registrations.reserve(_m.registrations.size() + entries);
    for (auto e : reg.children()) {
      std::string_view name = e.name();
      RegistrationDef r;
      r.line = elementLine(e);
      if (name == "clip" || name == "sound") {
        static constexpr std::array<std::string_view, 2> kKnown = {"class", "id"};
        const auto [cls, id] = attributes(e, kKnown);
        r.kind = name == "clip" ? RegistrationDef::Kind::Clip : RegistrationDef::Kind::Sound;
        // The document can be freed while the manifest lives on, so texts that are kept as views
        // are first copied into the manifest's own store. The same goes for the ids and files
        // below.
        if (cls) r.className = _m.text.keep(cls.value());
        if (id) r.id = _m.text.keep(id.value());
        if (!isUsableSymbolName(r.className)) {
          problem(e, "a registration without a usable class name");
          continue;
        }
      } else if (name == "xml") {
        checkAttributes(e, {"id", "file"});
        r.kind = RegistrationDef::Kind::Xml;
        r.id = _m.text.keep(attr(e, "id").value());
        r.file = _m.text.keep(attr(e, "file").value());
        // An <xml> without an id is accepted; one without a file has nothing to load and is
        // dropped.
        if (r.file.empty()) {
          problem(e, "<xml> names no file");
          continue;
        }
      } else {
        problem(e, "unknown registration <" + std::string(name) + ">", false);
        continue;
      }
      _m.registrations.push_back(std::move(r));
    }
  }

  void parseSound(Node n) {
    static constexpr std::array<std::string_view, 2> kKnown = {"class", "file"};
    const auto [clsText, file] = attributes(n, kKnown);
    const std::string_view cls = clsText.value();
    if (!claimSymbol(n, cls)) return;
    SoundDef s;
    s.line = elementLine(n);
    s.className = _m.text.keep(cls);
    if (file) s.file = _m.text.keep(file.value());
    // Unlike a registration, a sound without a file stays in the list, so its class counts as
    // defined and a later definition of the same name is still refused.
    if (s.file.empty()) problem(n, "sound " + std::string(cls) + " names no file");
    _m.sounds.push_back(std::move(s));
  }

  void parseClip(Node n) {
    static constexpr std::array<std::string_view, 3> kKnown = {"class", "frames", "behaviour"};
    const auto [clsText, frames, behaviour] = attributes(n, kKnown);
    ClipDef c;
    c.line = elementLine(n);
    const std::string_view cls = clsText.value();
    c.className = cls;
    // The claim comes before the frame count and the body, so a clip refused for its name or as a
    // duplicate adds no further problems and leaves no pending body behind.
    if (!claimSymbol(n, cls)) return;
    if (frames) c.frames = integerOf(n, "frames", frames.value(), 1, 1, ManifestLimits::kMaxFrames);
    if (behaviour) c.behaviour = behaviour.value();
    if (_source && n.hasChildren()) {
      c.bodyPending = true;
      // Keeps `bodies` in step with `clips`: the new clip's index is the present clip count, as it
      // is pushed just below. A childless clip in between may leave a filler slot; readClipBody
      // passes it by because bodyPending is not set there.
      _source->bodies.resize(_m.clips.size() + 1);
      _source->bodies.back() = n.index();
      ++_source->pending;
      _m.clips.push_back(std::move(c));
      return;
    }
    parseClipBody(n, c);
    _m.clips.push_back(std::move(c));
  }

  // A clip put off when the manifest was parsed: its body, with the file's count of placements
  // over frames carried on.
  void readBody(std::size_t index) {
    // The reference holds because the clip list does not grow once run() has finished. The caller
    // must have checked that this body is pending, as its index in `bodies` is used without a
    // test.
    ClipDef& c = _m.clips[index];
    Node n(&_xml, _source->bodies[index]);
    _source->bodies[index] = -1;
    // Deferred reading leaves the inside of a clip out of the tree at first; it has to be filled
    // in before parseClipBody walks the children.
    _source->xml.readBody(n.index());
    --_source->pending;
    c.bodyPending = false;
    // This Parser is new, so the running count is taken over from the source and written back
    // after the body. Without that, each clip would get the full bound for itself.
    _frameEntries = _source->frameEntries;
    _frameEntriesReported = _source->frameEntriesReported;
    parseClipBody(n, c);
    _source->frameEntries = _frameEntries;
    _source->frameEntriesReported = _frameEntriesReported;
  }

  void parseClipBody(Node n, ClipDef& c) {
    // Counts the placements in the order written and serves as their default depth and id. One
    // that is dropped still uses its number: if the second of three fails, the third keeps 3.
    int ordinal = 0;
    for (auto e : n.children()) {
      std::string_view name = e.name();
      if (name == "label") {
        checkAttributes(e, {"name", "frame"});
        std::string label(attr(e, "name").value());
        // Uses c.frames as the upper bound, which is why the clip's own attributes must be read
        // before its body, also when the body comes much later.
        int frame = integer(e, "frame", 1, 1, c.frames);
        if (label.empty()) {
          problem(e, "<label> without a name");
          continue;
        }
        c.labels.push_back({label, frame});
      } else if (name == "bitmap" || name == "symbol" || name == "shape" || name == "text") {
        ++ordinal;
        parsePlacement(e, c, ordinal);
      } else if (name == "hit") {
        checkAttributes(e, {});
        // The first is kept even when it draws nothing, since parseDrawing always gives an object
        // and the test is for the pointer.
        if (c.hitArea) problem(e, "a second <hit>; the first stands", false);
        else c.hitArea = parseDrawing(e);
      } else if (name == "action") {
        parseAction(e, c);
      } else if (name == "program") {
        parseProgram(e, c);
      } else {
        problem(e, "unknown element <" + std::string(name) + "> in clip " + c.className, false);
      }
    }
    // Labels can be written in any order and are held by frame. The stable sort keeps those on one
    // frame in the order written.
    std::stable_sort(c.labels.begin(), c.labels.end(),
                     [](const platform::FrameLabel& a, const platform::FrameLabel& b) { return a.frame < b.frame; });
  }

  void parseAction(Node e, ClipDef& c) {
    checkAttributes(e, {"frame", "do", "target", "name", "arg"});
    FrameActionDef a;
    a.line = elementLine(e);
    a.frame = integer(e, "frame", 1, 1, c.frames);
    std::string_view op = attr(e, "do").value();
    if (op == "stop") a.op = FrameActionDef::Op::Stop;
    else if (op == "play") a.op = FrameActionDef::Op::Play;
    else if (op == "gotoAndPlay") a.op = FrameActionDef::Op::GotoAndPlay;
    else if (op == "gotoAndStop") a.op = FrameActionDef::Op::GotoAndStop;
    else if (op == "animComplete") a.op = FrameActionDef::Op::AnimComplete;
    else if (op == "call") a.op = FrameActionDef::Op::Call;
    else {
      problem(e, "<action> do=\"" + std::string(op) + "\" is none of stop, play, gotoAndPlay, gotoAndStop, "
                 "animComplete and call");
      return;
    }
    a.target = attr(e, "target").value();
    a.name = attr(e, "name").value();
    a.arg = attr(e, "arg").value();
    // An action that lacks what it needs is dropped here, so code that runs the list can count on
    // a target for both goto forms and on a name for a call.
    if ((a.op == FrameActionDef::Op::GotoAndPlay || a.op == FrameActionDef::Op::GotoAndStop) && a.target.empty()) {
      problem(e, "<action> " + std::string(op) + " names no target");
      return;
    }
    if (a.op == FrameActionDef::Op::Call && a.name.empty()) {
      problem(e, "<action> call names no built-in action");
      return;
    }
    c.actions.push_back(std::move(a));
  }

  // --- frame programs (format 2)

  void parseProgram(Node e, ClipDef& c) {
    checkAttributes(e, {});
    // In a file of an older format the element is reported and skipped, while the rest of the clip
    // is still read.
    if (_m.format < kAlbFirstProgramFormat) {
      problem(e, "<program> needs format " + std::to_string(kAlbFirstProgramFormat) + "; left out");
      return;
    }
    if (c.program) {
      problem(e, "a second <program> in clip " + c.className + "; the first stands");
      return;
    }
    auto prog = std::make_shared<ProgramDef>();
    for (auto k : e.children()) {
      std::string_view kn = k.name();
      if (kn == "frame") {
        checkAttributes(k, {"n"});
        if (!attr(k, "n")) {
          problem(k, "<frame> without n");
          continue;
        }
        ProgramFrame f;
        f.line = elementLine(k);
        f.frame = integer(k, "n", 1, 1, c.frames);
        f.steps = parseSteps(k, 0);
        // Two <frame> elements for one frame become one, with the steps of the second after those
        // of the first. Clamping can cause this too: in a clip of 10 frames, n="12" is reported,
        // becomes 10 and joins the steps of frame 10.
        auto same = std::find_if(prog->frames.begin(), prog->frames.end(),
                                 [&](const ProgramFrame& o) { return o.frame == f.frame; });
        if (same != prog->frames.end()) {
          same->steps.insert(same->steps.end(), f.steps.begin(), f.steps.end());
        } else {
          prog->frames.push_back(std::move(f));
        }
      } else if (kn == "method") {
        checkAttributes(k, {"name"});
        std::string name(attr(k, "name").value());
        // The name must be new as well as plain: a second method of the same name is dropped and
        // the first stays, unlike frames, which are joined.
        if (!isPlainFieldName(name) || prog->findMethod(name)) {
          problem(k, "<method> needs a plain name of its own, not \"" + name + "\"");
          continue;
        }
        prog->methods.push_back({name, parseSteps(k, 0)});
      } else {
        problem(k, "unknown element <" + std::string(kn) + "> in the program of " + c.className);
      }
    }
    // Leaves the frames in rising order, whatever the order in the file; the merge above means
    // that each number occurs once.
    std::stable_sort(prog->frames.begin(), prog->frames.end(),
                     [](const ProgramFrame& a, const ProgramFrame& b) { return a.frame < b.frame; });
    // A method that a frame runs but the program does not define does nothing; say so once.
    std::function<void(const ProgramSteps&)> checkRuns = [&](const ProgramSteps& steps) {
      for (const auto& s : steps) {
        if (s.op == ProgramStep::Op::Run && !prog->findMethod(s.target))
          _m.problems.push_back({s.line, true, "the program of " + c.className + " runs no method \"" + s.target + "\""});
        checkRuns(s.thenSteps);
        checkRuns(s.elseSteps);
        for (const auto& cs : s.cases) checkRuns(cs.steps);
      }
    };
    // Done after the whole program is read, so that a frame or a method may run a method written
    // further down. The check goes into branches and cases but does not follow a run into the
    // method it names, so methods that run each other cannot make it loop.
    for (const auto& f : prog->frames) checkRuns(f.steps);
    for (const auto& m : prog->methods) checkRuns(m.steps);
    c.program = std::move(prog);
  }

  // A field attribute: a plain word, or a problem (and false).
  bool fieldOf(Node n, ProgramStep& s) {
    // The field is stored even when it is refused; callers then drop the whole step, so a bad name
    // does not get into the program.
    s.field = attr(n, "field").value();
    if (isPlainFieldName(s.field)) return true;
    problem(n, "<" + std::string(n.name()) + "> field=\"" + s.field + "\" is no plain word; left out");
    return false;
  }

  ProgramSteps parseSteps(Node parent, int depth) {
    ProgramSteps out;
    // The recursion goes through parseStep and back for each then, else and case. A program's top
    // steps have depth 0, so depth 16 is still read and 17 is not, which bounds the stack a nested
    // file can use.
    if (depth > 16) {
      problem(parent, "steps nested more than 16 deep; left out");
      return out;
    }
    for (auto n : parent.children()) {
      // A refused step is left out alone; its neighbours stay and keep their order.
      if (auto s = parseStep(n, depth)) out.push_back(std::move(*s));
    }
    return out;
  }

  std::optional<ProgramStep> parseStep(Node n, int depth) {
    using Op = ProgramStep::Op;
    std::string_view name = n.name();
    ProgramStep s;
    s.line = elementLine(n);
    // Absent and unreadable are treated alike: the step is refused, where num() would go on with a
    // default. A step that compares with or adds a made-up number would do something the file does
    // not say.
    auto numberOf = [&](const char* a) {
      auto at = attr(n, a);
      double v = 0;
      if (!at || !toNumber(at.value(), v)) {
        problem(n, "<" + std::string(name) + "> " + a + "=\"" + std::string(at.value()) + "\" is no number; left out");
        return false;
      }
      s.number = v;
      return true;
    };
    if (name == "play" || name == "stop" || name == "end" || name == "again") {
      checkAttributes(n, {});
      s.op = name == "play" ? Op::Play : name == "stop" ? Op::Stop : name == "end" ? Op::End : Op::Again;
    } else if (name == "go" || name == "halt") {
      checkAttributes(n, {"target"});
      s.op = name == "go" ? Op::Go : Op::Halt;
      s.target = attr(n, "target").value();
      if (s.target.empty()) {
        problem(n, "<" + std::string(name) + "> names no target; left out");
        return std::nullopt;
      }
    } else if (name == "cue") {
      checkAttributes(n, {"lib", "symbol", "field"});
      s.op = Op::Cue;
      s.library = attr(n, "lib").value();
      s.symbol = attr(n, "symbol").value();
      // A cue names its symbol directly or takes it from a field. If both are written, the symbol
      // wins and the field is not even checked.
      bool fromField = !attr(n, "symbol") && attr(n, "field");
      if (fromField && !fieldOf(n, s)) return std::nullopt;
      if (!isPlainFieldName(s.library) || (!fromField && !isPlainFieldName(s.symbol))) {
        problem(n, "<cue> needs a plain library stem and symbol; left out");
        return std::nullopt;
      }
    } else if (name == "set" || name == "add") {
      checkAttributes(n, {"field", "value", "text"});
      s.op = name == "set" ? Op::Set : Op::Add;
      if (!fieldOf(n, s)) return std::nullopt;
      // Text is for <set> only and wins over a value written beside it. An <add> needs a number,
      // so its text attribute does not replace the value.
      if (s.op == Op::Set && attr(n, "text")) {
        s.isText = true;
        s.text = attr(n, "text").value();
      } else if (!numberOf("value")) {
        return std::nullopt;
      }
    } else if (name == "if") {
      checkAttributes(n, {"field", "test", "value"});
      s.op = Op::If;
      if (!fieldOf(n, s) || !numberOf("value")) return std::nullopt;
      std::string_view t = attr(n, "test").value();
      if (t == "below") s.test = ProgramStep::Test::Below;
      else if (t == "atMost") s.test = ProgramStep::Test::AtMost;
      else if (t == "is") s.test = ProgramStep::Test::Is;
      else {
        problem(n, "<if> test=\"" + std::string(t) + "\" is none of below, atMost and is; left out");
        return std::nullopt;
      }
      // hasElse tells an empty <else> from none at all. A second <then> or <else> replaces the
      // steps of the first.
      for (auto k : n.children()) {
        std::string_view kn = k.name();
        if (kn == "then") s.thenSteps = parseSteps(k, depth + 1);
        else if (kn == "else") s.elseSteps = parseSteps(k, depth + 1), s.hasElse = true;
        else problem(k, "unknown element <" + std::string(kn) + "> in <if>", false);
      }
    } else if (name == "pick") {
      checkAttributes(n, {"from", "to", "into"});
      s.op = Op::Pick;
      long long a = 0, b = 0;
      // A missing bound reads as "" and fails like an unreadable one. The limit of a million
      // either way is tested on the long long values, so the casts to int below lose nothing.
      // Equal bounds are allowed: from="3" to="3" is a range of one.
      if (!toInt(attr(n, "from").value(), a) || !toInt(attr(n, "to").value(), b) || a > b || a < -1000000 ||
          b > 1000000) {
        problem(n, std::string("<pick> from=\"") + std::string(attr(n, "from").value()) + "\" to=\"" + std::string(attr(n, "to").value()) +
                       "\" is no range of whole numbers; left out");
        return std::nullopt;
      }
      s.from = static_cast<int>(a), s.to = static_cast<int>(b);
      // Optional: without it the field stays empty, but a name that is written must be plain, or
      // the whole step goes.
      if (attr(n, "into")) {
        s.field = attr(n, "into").value();
        if (!isPlainFieldName(s.field)) {
          problem(n, "<pick> into=\"" + s.field + "\" is no plain word; left out");
          return std::nullopt;
        }
      }
      for (auto k : n.children()) {
        std::string_view kn = k.name();
        if (kn == "case") {
          checkAttributes(k, {"value", "from", "to"});
          PickCase pc;
          long long lo = 0, hi = 0;
          // A case is one value or a range, both held as lo..hi: value="3" gives 3..3, from="2"
          // to="5" gives 2..5. With a value written, from and to are ignored, even when the value
          // is unreadable.
          bool ok = attr(k, "value") ? toInt(attr(k, "value").value(), lo) && (hi = lo, true)
                                     : toInt(attr(k, "from").value(), lo) && toInt(attr(k, "to").value(), hi);
          // Drops this case only; the pick and its other cases stay, unlike a bad range on the
          // pick itself.
          if (!ok || lo > hi || lo < -1000000 || hi > 1000000) {
            problem(k, "<case> holds no range of whole numbers; left out");
            continue;
          }
          pc.lo = static_cast<int>(lo), pc.hi = static_cast<int>(hi);
          pc.steps = parseSteps(k, depth + 1);
          s.cases.push_back(std::move(pc));
        } else if (kn == "else") {
          s.elseSteps = parseSteps(k, depth + 1);
          s.hasElse = true;
        } else {
          problem(k, "unknown element <" + std::string(kn) + "> in <pick>", false);
        }
      }
    } else if (name == "run") {
      checkAttributes(n, {"method"});
      s.op = Op::Run;
      s.target = attr(n, "method").value();
      // Only the form of the name is checked here; whether such a method exists is known when the
      // whole program has been read.
      if (!isPlainFieldName(s.target)) {
        problem(n, "<run> names no plain method; left out");
        return std::nullopt;
      }
    } else if (name == "moveChild") {
      checkAttributes(n, {"name", "dx"});
      s.op = Op::MoveChild;
      s.target = attr(n, "name").value();
      if (s.target.empty() || !numberOf("dx")) return std::nullopt;
    } else {
      problem(n, "unknown program step <" + std::string(name) + ">; left out");
      return std::nullopt;
    }
    return s;
  }

  void parsePlacement(Node e, ClipDef& c, int ordinal) {
    std::string_view kind = e.name();
    static const std::vector<std::string_view> kCommon = {
        "frame", "to", "depth", "id", "name", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "matrix",
        "colorTransform", "blend", "mouse"};
    PlacementDef p;
    p.line = elementLine(e);
    // Frames are counted from 1 and both ends belong to the placement. In a clip of 10 frames,
    // frame="4" alone is 4..4, to="last" makes it 4..10, and to="2" is reported and raised to 4,
    // so `last` is never before `first`.
    p.first = integer(e, "frame", 1, 1, c.frames);
    auto to = attr(e, "to");
    if (to && std::string_view(to.value()) == "last") p.last = c.frames;
    else p.last = integer(e, "to", p.first, p.first, c.frames);
    // Depth and id default to the same ordinal, so placements without these attributes stack in
    // the order written.
    p.look.depth = integer(e, "depth", ordinal, -1000000, 1000000);
    p.look.placementId = integer(e, "id", ordinal, -1000000, 1000000);
    p.look.name = attr(e, "name").value();
    p.look.x = num(e, "x", 0);
    p.look.y = num(e, "y", 0);
    p.look.scaleX = num(e, "scaleX", 1);
    p.look.scaleY = num(e, "scaleY", 1);
    p.look.rotation = num(e, "rotation", 0);
    p.look.alpha = num(e, "alpha", 1);
    p.mouseEnabled = flag(e, "mouse", true);
    if (auto m = attr(e, "matrix")) {
      std::vector<double> v;
      // The matrix is taken whole or not at all: with five or seven numbers the look keeps its
      // default. The same holds for the eight numbers of the colour transform below, four
      // multipliers and then four offsets.
      if (numberList(m.value(), v, 6)) p.look.matrix = platform::Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
      else problem(e, std::string("matrix=\"") + std::string(m.value()) + "\" is not six numbers");
    }
    if (auto ct = attr(e, "colorTransform")) {
      std::vector<double> v;
      if (numberList(ct.value(), v, 8)) {
        auto& t = p.look.colorTransform;
        t.redMultiplier = v[0], t.greenMultiplier = v[1], t.blueMultiplier = v[2], t.alphaMultiplier = v[3];
        t.redOffset = v[4], t.greenOffset = v[5], t.blueOffset = v[6], t.alphaOffset = v[7];
      } else {
        problem(e, std::string("colorTransform=\"") + std::string(ct.value()) + "\" is not eight numbers");
      }
    }
    if (auto b = attr(e, "blend")) {
      if (!platform::parseBlendMode(b.value(), p.look.blendMode)) problem(e, std::string("unknown blend mode \"") + std::string(b.value()) + "\"");
    }

    if (kind == "bitmap") {
      checkAttributesWith(e, kCommon, {"file", "smoothing"});
      p.kind = PlacementDef::Kind::Bitmap;
      p.ref = attr(e, "file").value();
      p.smoothing = flag(e, "smoothing", false);
      // Without its file the placement is dropped at once, before it is counted against the file's
      // bound on placements over frames.
      if (p.ref.empty()) {
        problem(e, "<bitmap> names no file");
        return;
      }
    } else if (kind == "symbol") {
      checkAttributesWith(e, kCommon, {"class"});
      p.kind = PlacementDef::Kind::Symbol;
      p.ref = attr(e, "class").value();
      if (!isUsableSymbolName(p.ref)) {
        problem(e, "<symbol> names no usable class");
        return;
      }
    } else if (kind == "shape") {
      checkAttributesWith(e, kCommon, {});
      p.kind = PlacementDef::Kind::Shape;
      p.shape = parseDrawing(e);
    } else {
      checkAttributesWith(e, kCommon,
                          {"font", "size", "color", "bold", "italic", "underline", "align", "leading", "letterSpacing",
                           "width", "height", "multiline", "wrap", "html", "text", "autoSize", "selectable", "border",
                           "borderColor", "background", "backgroundColor", "type", "maxChars"});
      p.kind = PlacementDef::Kind::Text;
      p.text = parseText(e);
    }
    // Placements and frame counts can be large each; their product is what costs.
    std::int64_t span = static_cast<std::int64_t>(p.last - p.first + 1);
    if (_frameEntries + span > ManifestLimits::kMaxFrameEntries) {
      if (!_frameEntriesReported)
        problem(e, "more than " + std::to_string(ManifestLimits::kMaxFrameEntries) +
                       " placements over all frames; the rest are left out");
      _frameEntriesReported = true;
      return;
    }
    _frameEntries += span;
    if (p.look.alpha != p.look.alpha) p.look.alpha = 1;
    // Filters are kept in the order written. In a <shape> the other children are drawing commands
    // that parseDrawing has already read and checked, so only the other kinds report them here.
    for (auto child : e.children()) {
      std::string_view cn = child.name();
      if (cn == "blur") {
        checkAttributes(child, {"blurX", "blurY", "quality"});
        platform::BlurFilter f;
        // The filter's own starting value is passed as the default, so an attribute left out keeps
        // what the platform's filter starts with.
        f.blurX = num(child, "blurX", f.blurX);
        f.blurY = num(child, "blurY", f.blurY);
        f.quality = integer(child, "quality", f.quality, 0, 15);
        p.look.filters.push_back(f);
      } else if (cn == "glow") {
        checkAttributes(child, {"color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout"});
        platform::GlowFilter f;
        f.color = color(child, "color", f.color);
        f.alpha = num(child, "alpha", f.alpha);
        f.blurX = num(child, "blurX", f.blurX);
        f.blurY = num(child, "blurY", f.blurY);
        f.strength = num(child, "strength", f.strength);
        f.quality = integer(child, "quality", f.quality, 0, 15);
        f.inner = flag(child, "inner", false);
        f.knockout = flag(child, "knockout", false);
        p.look.filters.push_back(f);
      } else if (p.kind != PlacementDef::Kind::Shape) {
        problem(child, "unknown element <" + std::string(cn) + "> in <" + std::string(kind) + ">", false);
      }
    }
    c.placements.push_back(std::move(p));
  }

  void checkAttributesWith(Node n, const std::vector<std::string_view>& a,
                           std::initializer_list<std::string_view> b) {
    // The same check against two lists: the attributes shared by all placements and those of the
    // one kind. As a result file="" on a <symbol> is noted, though it is valid on a <bitmap>.
    for (const auto& at : n.attributes()) {
      if (std::find(a.begin(), a.end(), at.name) == a.end() && std::find(b.begin(), b.end(), at.name) == b.end())
        problem(n, "<" + std::string(n.name()) + "> has an unknown attribute \"" + std::string(at.name) + "\"", false);
    }
  }

  std::shared_ptr<const TextDef> parseText(Node e) {
    auto t = std::make_shared<TextDef>();
    auto& f = t->format;
    if (auto a = attr(e, "font")) f.font = a.value();
    // Each format value is set only when its attribute is written, so the others keep the state
    // TextDef gives them. The default inside the call matters only for an unreadable value:
    // size="abc" is reported and becomes 12.
    if (attr(e, "size")) f.size = num(e, "size", 12);
    if (attr(e, "color")) f.color = color(e, "color", 0);
    if (attr(e, "bold")) f.bold = flag(e, "bold", false);
    if (attr(e, "italic")) f.italic = flag(e, "italic", false);
    if (attr(e, "underline")) f.underline = flag(e, "underline", false);
    if (attr(e, "leading")) f.leading = num(e, "leading", 0);
    if (attr(e, "letterSpacing")) f.letterSpacing = num(e, "letterSpacing", 0);
    if (auto a = attr(e, "align")) {
      platform::TextAlign al;
      if (platform::parseTextAlign(a.value(), al)) f.align = al;
      else problem(e, std::string("align=\"") + std::string(a.value()) + "\" is none of left, center, right and justify");
    }
    // A negative size is raised to 0 without a problem being reported; only unreadable text is.
    t->width = std::max(0.0, num(e, "width", t->width));
    t->height = std::max(0.0, num(e, "height", t->height));
    t->multiline = flag(e, "multiline", false);
    t->wordWrap = flag(e, "wrap", false);
    t->html = flag(e, "html", false);
    t->selectable = flag(e, "selectable", false);
    t->border = flag(e, "border", false);
    t->background = flag(e, "background", false);
    t->borderColor = color(e, "borderColor", 0);
    t->backgroundColor = color(e, "backgroundColor", 0xFFFFFF);
    t->maxChars = integer(e, "maxChars", 0, 0, 1000000);
    if (auto a = attr(e, "type")) {
      std::string_view v = a.value();
      if (v == "input") t->input = true;
      else if (v != "dynamic") problem(e, "type=\"" + std::string(v) + "\" is neither dynamic nor input");
    }
    if (auto a = attr(e, "autoSize")) {
      if (!platform::parseTextFieldAutoSize(a.value(), t->autoSize))
        problem(e, std::string("autoSize=\"") + std::string(a.value()) + "\" is none of none, left, center and right");
    }
    // The attribute wins whenever it is written, even as text="", which gives an empty field
    // whatever stands inside the element.
    if (auto a = attr(e, "text")) t->text = a.value();
    else t->text = e.text();
    return t;
  }

  // Turns the child elements into drawing calls in the order written, and that order matters, as
  // fills and line styles apply to what is drawn after them. Never null: an element without
  // commands gives an empty drawing. It serves both <shape> and <hit>.
  std::shared_ptr<const Graphics> parseDrawing(Node e) {
    auto g = std::make_shared<Graphics>();
    int count = 0;
    for (auto d : e.children()) {
      std::string_view op = d.name();
      if (op == "blur" || op == "glow") continue;  // filters of the placement
      // Counts unknown commands as well, and stops at the first one over the limit; what was drawn
      // before it is kept.
      if (++count > ManifestLimits::kMaxDrawCommands) {
        problem(d, "more than " + std::to_string(ManifestLimits::kMaxDrawCommands) +
                       " drawing commands; the rest are left out");
        break;
      }
      if (op == "fill") {
        checkAttributes(d, {"color", "alpha"});
        g->beginFill(color(d, "color", 0), num(d, "alpha", 1));
      } else if (op == "gradient") {
        checkAttributes(d, {"colors", "alphas", "ratios", "x", "y", "width", "height", "rotation"});
        std::vector<double> cs, as, rs;
        std::vector<std::string> colorTexts;
        std::vector<platform::GradientStop> stops;
        std::string_view ctext = attr(d, "colors").value();
        // Reads the colours by hand, since numberList takes plain numbers only and would fail on
        // "#FF0000". Here blanks and commas separate the entries.
        size_t i = 0;
        bool ok = true;
        while (i < ctext.size()) {
          while (i < ctext.size() && (ctext[i] == ' ' || ctext[i] == ',')) ++i;
          if (i >= ctext.size()) break;
          size_t j = i;
          while (j < ctext.size() && ctext[j] != ' ' && ctext[j] != ',') ++j;
          std::uint32_t c;
          // The size is tested before the colour is added, so 16 colours pass and a seventeenth
          // refuses the gradient.
          if (!toColor(ctext.substr(i, j - i), c) || stops.size() >= 16) {
            ok = false;
            break;
          }
          platform::GradientStop s;
          s.color = c;
          stops.push_back(s);
          i = j;
        }
        // Each colour needs an alpha and a ratio at the same place in its list:
        // colors="#FF0000,#0000FF" with alphas="1 0.5" and ratios="0 255" makes two stops. With a
        // single alpha the command is skipped, and the fill in force before it goes on.
        if (!ok || stops.size() < 2 || !numberList(attr(d, "alphas").value(), as, stops.size()) ||
            !numberList(attr(d, "ratios").value(), rs, stops.size())) {
          problem(d, "<gradient> needs two to sixteen colours with as many alphas and ratios");
          continue;
        }
        for (size_t k = 0; k < stops.size(); ++k) {
          stops[k].alpha = as[k];
          stops[k].ratio = rs[k];
        }
        // The file gives the rotation in degrees and the box wants radians: 90 becomes about
        // 1.571.
        g->beginGradientFill(std::move(stops), Graphics::gradientBox(num(d, "width", 100), num(d, "height", 100),
                                                                     num(d, "rotation", 0) * M_PI / 180.0,
                                                                     num(d, "x", 0), num(d, "y", 0)));
      } else if (op == "endFill") {
        checkAttributes(d, {});
        g->endFill();
      } else if (op == "line") {
        checkAttributes(d, {"thickness", "color", "alpha"});
        g->lineStyle(num(d, "thickness", 1), color(d, "color", 0), num(d, "alpha", 1));
      } else if (op == "noLine") {
        checkAttributes(d, {});
        g->lineStyle(-1);
      } else if (op == "rect") {
        checkAttributes(d, {"x", "y", "width", "height"});
        g->drawRect(num(d, "x", 0), num(d, "y", 0), num(d, "width", 0), num(d, "height", 0));
      } else if (op == "roundRect") {
        checkAttributes(d, {"x", "y", "width", "height", "ellipse", "ellipseHeight"});
        double ew = num(d, "ellipse", 0);
        g->drawRoundRect(num(d, "x", 0), num(d, "y", 0), num(d, "width", 0), num(d, "height", 0), ew,
                         num(d, "ellipseHeight", -1));
      } else if (op == "ellipse") {
        checkAttributes(d, {"x", "y", "width", "height"});
        g->drawEllipse(num(d, "x", 0), num(d, "y", 0), num(d, "width", 0), num(d, "height", 0));
      } else if (op == "circle") {
        checkAttributes(d, {"x", "y", "r"});
        g->drawCircle(num(d, "x", 0), num(d, "y", 0), num(d, "r", 0));
      } else if (op == "moveTo") {
        checkAttributes(d, {"x", "y"});
        g->moveTo(num(d, "x", 0), num(d, "y", 0));
      } else if (op == "lineTo") {
        checkAttributes(d, {"x", "y"});
        g->lineTo(num(d, "x", 0), num(d, "y", 0));
      } else if (op == "curveTo") {
        checkAttributes(d, {"cx", "cy", "x", "y"});
        g->curveTo(num(d, "cx", 0), num(d, "cy", 0), num(d, "x", 0), num(d, "y", 0));
      } else {
        problem(d, "unknown drawing command <" + std::string(op) + ">");
      }
    }
    return g;
  }

 private:
  Manifest& _m;
  const ManifestXml& _xml;
  ManifestSource* _source = nullptr;
  // Holds views into the document's text and lives no longer than the Parser, which is why these
  // names need no copy in the manifest's store.
  NameSet _classes;
  int _symbols = 0;
  // Starts at 0 for a whole read; readBody loads it from the source and stores it back.
  std::int64_t _frameEntries = 0;
  bool _frameEntriesReported = false;
};

bool readXml(std::string text, ManifestXml& xml, std::string* fatal, ManifestXml::Bodies bodies) {
  std::string why;
  // The text is handed over to the tree, which then gives out views of it, so `xml` must outlive
  // the Nodes and Attrs made from it.
  if (xml.read(std::move(text), &why, bodies)) return true;
  if (fatal) *fatal = std::string(kManifestName) + " is no well-formed XML (" + why + ")";
  return false;
}

}  // namespace

std::size_t Manifest::readClipBody(std::size_t index) const {
  // The number of problems before the call is what comes back, so the caller can report just the
  // new ones, from that index to the end. If nothing was read, it equals the present size.
  const std::size_t before = problems.size();
  // Makes repeated calls harmless: a clip already read, an index past the end or a manifest
  // without a source changes nothing.
  if (index >= clips.size() || !clips[index].bodyPending || !source) return before;
  // Manifests are made (non-const) by the parse functions below and shared as const; what is
  // filled in here was left out of the parse on purpose.
  auto& self = const_cast<Manifest&>(*this);
  auto keep = source;  // the last body lets the document go
  try {
    Parser p(self, keep->xml, keep.get());
    p.readBody(index);
  } catch (const std::exception& ex) {
    // Clears the mark so that a failed clip is not tried again on each use. It stays in the list
    // with whatever was read before the exception, and the problem tells why.
    self.clips[index].bodyPending = false;
    self.problems.push_back({clips[index].line, true, "clip " + clips[index].className + " cannot be read (" + ex.what() + ")"});
  }
  if (keep->pending == 0) self.source.reset();
  return before;
}

std::shared_ptr<const Manifest> parseManifestDeferred(std::string text, std::string* fatal, SoundManifests sounds) {
  std::shared_ptr<Manifest> m;
  try {
    // The quick reader only looks at the text and gives null when it cannot take it; the full
    // parse below then starts from the same text. The order matters, as readXml moves the text
    // away.
    if (sounds == SoundManifests::Quick)
      if (auto quick = parseSoundManifest(text)) return quick;  // else the text is as it was
    m = std::make_shared<Manifest>();
    m->source = std::make_shared<ManifestSource>();
    // The tree is read straight into the manifest's source, not into a local, because the pending
    // bodies are found in it by index after this function has returned.
    if (!readXml(std::move(text), m->source->xml, fatal, ManifestXml::Bodies::Later)) return nullptr;
    Parser p(*m, m->source->xml, m->source.get());
    if (!p.run(fatal)) return nullptr;
    // With no body put off, the text and tree are of no more use and are freed now. Names that
    // outlive them have been copied.
    if (m->source->pending == 0) m->source.reset();
  } catch (const std::exception& ex) {
    if (fatal) *fatal = std::string(kManifestName) + " cannot be read (" + ex.what() + ")";
    return nullptr;
  }
  return m;
}

std::shared_ptr<const Manifest> parseManifest(std::string_view text, std::string* fatal) {
  auto m = std::make_shared<Manifest>();
  try {
    // The document is a local and goes when this function ends, so the manifest must hold copies
    // of all it keeps. No source is given to the Parser, hence bodies are read at once and
    // definitions keep their line numbers.
    ManifestXml xml;
    if (!readXml(std::string(text), xml, fatal, ManifestXml::Bodies::Now)) return nullptr;
    Parser p(*m, xml);
    if (!p.run(fatal)) return nullptr;
  } catch (const std::exception& ex) {
    if (fatal) *fatal = std::string(kManifestName) + " cannot be read (" + ex.what() + ")";
    return nullptr;
  }
  return m;
}

}  // namespace vintrel::media
