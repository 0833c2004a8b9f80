// A manifest of sounds only (a voice or sound library), read straight from its text.
//
// Such a manifest is a <library> element holding a registration list and sound definitions, one
// small element each, hundreds of them: building the general element tree for it costs several
// times what taking the names from the text does. The reader below takes only the plainest form
// of it, as the packer writes it, and leaves everything else to the general parser: another
// element, attribute or value, a comment, an entity, text, or anything that the general parser
// would report as a problem. For every text it takes, the manifest is the one the general
// parser gives with clip bodies put off (which tells definitions no lines).
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "player/media/manifest.h"
#include "player/media/manifest_chars.h"
#include "utils/short_text.h"

namespace vintrel::media {

namespace {

using utils::sameText;

using namespace manifest_chars;

// The tag just read: its name, its attributes (plain values only) and whether it is empty.
struct Tag {
  static constexpr std::size_t kMaxAttributes = 5;
  std::string_view name;
  bool empty = false;
  std::size_t attributes = 0;
  std::array<std::string_view, kMaxAttributes> names, values;
  std::array<bool, kMaxAttributes> usable;  // the value would do as a symbol name
};

// The closing `quote` of a value that starts at `s`; null when a byte before it is for the
// general reader: an entity, a blank that becomes a space, another control byte, the other
// quote, or the end of the text (`end`, where a NUL stands). `unusable` is set when the value
// holds a byte that no symbol name may hold (a space, ':', DEL).
const char* valueEnd(const char* s, const char* end, char quote, bool& unusable) {
  unsigned bad = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the values are names of twenty bytes and more.
  const __m128i controls = _mm_set1_epi8(0x1F), amp = _mm_set1_epi8('&'), dquote = _mm_set1_epi8('"'),
                squote = _mm_set1_epi8('\''), space = _mm_set1_epi8(' '), colon = _mm_set1_epi8(':'),
                del = _mm_set1_epi8(0x7F);
  while (end - s >= 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b, controls), b), _mm_cmpeq_epi8(b, amp)),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, dquote), _mm_cmpeq_epi8(b, squote)));
    const unsigned odd = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, space), _mm_cmpeq_epi8(b, colon)), _mm_cmpeq_epi8(b, del))));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (stops) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(stops));
      bad |= odd & ((1u << at) - 1);
      s += at;
      unusable = bad != 0;
      return *s == quote ? s : nullptr;
    }
    bad |= odd;
    s += 16;
  }
#else
  (void)end;
#endif
  for (;; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    if (c < 0x20 || c == '&' || c == '"' || c == '\'') break;
    bad |= c == ' ' || c == ':' || c == 0x7F;
  }
  unusable = bad != 0;
  return *s == quote ? s : nullptr;
}

inline const char* skipBlanks(const char* s) {
  while (is(*s, kSpace)) ++s;
  return s;
}

// A start tag from `s`, the position after it; null for one the reader leaves to the general
// reader. The text runs to `end`, where a NUL stands.
const char* startTag(const char* s, const char* end, Tag& tag) {
  if (*s != '<' || !is(s[1], kNameStart)) return nullptr;
  const char* n = ++s;
  while (is(*s, kName)) ++s;
  tag.name = std::string_view(n, static_cast<std::size_t>(s - n));
  std::size_t count = 0;
  if (is(*s, kSpace)) {
    while (true) {
      s = skipBlanks(s);
      if (!is(*s, kNameStart)) break;
      if (count == Tag::kMaxAttributes) return nullptr;
      const char* an = s;
      while (is(*s, kName)) ++s;
      tag.names[count] = std::string_view(an, static_cast<std::size_t>(s - an));
      s = skipBlanks(s);
      if (*s != '=') return nullptr;
      s = skipBlanks(s + 1);
      const char quote = *s;
      if (quote != '"' && quote != '\'') return nullptr;
      const char* v = ++s;
      bool unusable = false;
      if (!(s = valueEnd(s, end, quote, unusable))) return nullptr;
      tag.values[count] = std::string_view(v, static_cast<std::size_t>(s - v));
      tag.usable[count] = s != v && !unusable;
      ++count;
      ++s;  // the closing quote
      if (!is(*s, kSpace) && *s != '/' && *s != '>') return nullptr;
    }
  }
  tag.attributes = count;
  tag.empty = *s == '/';
  if (tag.empty) ++s;
  if (*s != '>') return nullptr;
  return s + 1;
}

// The end tag of `name` at `s`, the position after it; null for none.
const char* endTag(const char* s, std::string_view name) {
  if (s[0] != '<' || s[1] != '/' || std::strncmp(s + 2, name.data(), name.size()) != 0) return nullptr;
  s += 2 + name.size();
  if (is(*s, kName)) return nullptr;
  s = skipBlanks(s);
  return *s == '>' ? s + 1 : nullptr;
}

// The positions of the tag's attributes among `names`, each at most once and no other; false
// otherwise. at[i] is Tag::kMaxAttributes for an absent one.
template <std::size_t N>
bool known(const Tag& tag, const std::array<std::string_view, N>& names, std::array<std::size_t, N>& at) {
  at.fill(Tag::kMaxAttributes);
  for (std::size_t a = 0; a < tag.attributes; ++a) {
    std::size_t i = 0;
    while (i < N && !sameText(names[i], tag.names[a])) ++i;
    if (i == N || at[i] != Tag::kMaxAttributes) return false;
    at[i] = a;
  }
  return true;
}

class SoundManifestReader {
 public:
  explicit SoundManifestReader(Manifest& m) : _m(m) {}

  // `text` has no NUL inside: its terminating NUL ends every run.
  bool read(const std::string& text) {
    const char* s = text.c_str();
    const char* const end = s + text.size();
    if (text.size() > 6 && std::memcmp(s, "<?xml", 5) == 0 && is(s[5], kSpace)) {
      // The declaration, only at the very start, as the general reader takes it.
      const void* close = memmem(s + 5, text.size() - 5, "?>", 2);
      if (!close) return false;
      s = static_cast<const char*>(close) + 2;
    }
    s = startTag(skipBlanks(s), end, _tag);
    if (!s || !sameText(_tag.name, "library") || _tag.empty || !readRoot()) return false;
    // A registration and a definition take some hundred bytes of text together (and a large
    // text is more likely another kind of library, left after a few lines).
    const std::size_t room = std::min<std::size_t>(text.size() / 96, 1024);
    _m.registrations.reserve(room);
    _m.sounds.reserve(room);
    while (true) {
      s = skipBlanks(s);
      if (const char* after = endTag(s, "library")) {
        s = after;
        break;
      }
      // Most of a file: its sounds, each as the packer writes it.
      std::string_view cls, file;
      bool usable;
      if (const char* after = packedSound(s, end, cls, usable, &file)) {
        if (!usable || !addSound(cls, file)) return false;
        s = after;
        continue;
      }
      if (!(s = startTag(s, end, _tag))) return false;
      if (sameText(_tag.name, "register")) {
        if (_tag.attributes || (!_tag.empty && !(s = readRegister(s, end)))) return false;
      } else if (sameText(_tag.name, "sound")) {
        static constexpr std::array<std::string_view, 2> kKnown = {"class", "file"};
        std::array<std::size_t, 2> at;
        if (!_tag.empty || !known(_tag, kKnown, at) || at[0] == Tag::kMaxAttributes || !_tag.usable[at[0]] ||
            at[1] == Tag::kMaxAttributes || !addSound(_tag.values[at[0]], _tag.values[at[1]]))
          return false;
      } else {
        return false;
      }
    }
    if (skipBlanks(s) != end) return false;
    if (_m.sounds.size() > static_cast<std::size_t>(ManifestLimits::kMaxSymbols)) return false;
    if (!_ordered) {
      std::vector<std::string_view> names;
      names.reserve(_m.sounds.size());
      for (const auto& def : _m.sounds) names.push_back(def.className);
      std::sort(names.begin(), names.end());
      if (std::adjacent_find(names.begin(), names.end()) != names.end()) return false;
    }
    return true;
  }

 private:
  bool readRoot() {
    static constexpr std::array<std::string_view, 5> kKnown = {"format", "root", "class", "trace", "validate"};
    std::array<std::size_t, 5> at;
    if (!known(_tag, kKnown, at)) return false;
    auto value = [&](std::size_t i) { return at[i] == Tag::kMaxAttributes ? std::string_view() : _tag.values[at[i]]; };
    // A format of plain digits that this player reads; anything else is for the general reader
    // to refuse or read.
    const std::string_view format = value(0);
    if (format.empty() || format.size() > 9 ||
        !std::all_of(format.begin(), format.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    long long version = 0;
    for (char c : format) version = version * 10 + (c - '0');
    if (version < 1 || version > kAlbFormatVersion) return false;
    if (value(1) != "library" || at[2] == Tag::kMaxAttributes || !_tag.usable[at[2]]) return false;
    _m.format = static_cast<int>(version);
    _m.root = RootKind::Library;
    _m.rootKindText = value(1);
    _m.rootClass = value(2);
    if (at[3] != Tag::kMaxAttributes && !parseTraceWording(value(3), _m.wording)) return false;
    if (at[4] != Tag::kMaxAttributes) {
      const std::string_view v = value(4);
      if (v == "1" || v == "true") _m.validationMode = true;
      else if (v != "0" && v != "false") return false;
    }
    return true;
  }

  // The entries of a <register> from `s` to its end tag, the position after it: sounds by
  // class, with or without an id. Null for anything else.
  const char* readRegister(const char* s, const char* end) {
    static constexpr std::array<std::string_view, 2> kKnown = {"class", "id"};
    while (true) {
      s = skipBlanks(s);
      if (const char* after = endTag(s, "register")) return after;
      std::string_view cls;
      bool usable;
      if (const char* after = packedSound(s, end, cls, usable, nullptr)) {
        if (!usable) return nullptr;
        RegistrationDef& r = _m.registrations.emplace_back();
        r.kind = RegistrationDef::Kind::Sound;
        r.className = cls;
        s = after;
        continue;
      }
      if (!(s = startTag(s, end, _tag)) || !_tag.empty) return nullptr;
      // A clip library's list starts with its clips: it is left at its first entry.
      if (!sameText(_tag.name, "sound")) return nullptr;
      std::array<std::size_t, 2> at;
      if (!known(_tag, kKnown, at) || at[0] == Tag::kMaxAttributes || !_tag.usable[at[0]]) return nullptr;
      RegistrationDef& r = _m.registrations.emplace_back();
      r.kind = RegistrationDef::Kind::Sound;
      r.className = _tag.values[at[0]];
      if (at[1] != Tag::kMaxAttributes) r.id = _tag.values[at[1]];
    }
  }

  // A sound definition with a usable class name: false for one the general parser would report
  // (no file).
  bool addSound(std::string_view cls, std::string_view file) {
    if (file.empty()) return false;
    if (!utils::textBefore(_last, cls)) _ordered = false;
    _last = cls;
    SoundDef& def = _m.sounds.emplace_back();
    def.className = cls;
    def.file = file;
    return true;
  }

  // `<sound class="NAME"/>` (`file` null) or `<sound class="NAME" file="FILE"/>` at `s`, as the
  // packer writes them: the position after it, else null (for the general way of reading a tag).
  static const char* packedSound(const char* s, const char* end, std::string_view& cls, bool& usable,
                                 std::string_view* file) {
    static constexpr std::string_view kClass = "<sound class=\"", kFile = "\" file=\"";
    // Room for the fixed parts compared whole.
    if (end - s < 32 || !sameText(std::string_view(s, kClass.size()), kClass)) return nullptr;
    const char* v = s + kClass.size();
    bool unusable;
    const char* e = valueEnd(v, end, '"', unusable);
    if (!e) return nullptr;
    cls = std::string_view(v, static_cast<std::size_t>(e - v));
    usable = !unusable && !cls.empty();
    if (file) {
      if (end - e < 16 || !sameText(std::string_view(e, kFile.size()), kFile)) return nullptr;
      v = e + kFile.size();
      bool unused;
      if (!(e = valueEnd(v, end, '"', unused))) return nullptr;
      *file = std::string_view(v, static_cast<std::size_t>(e - v));
    }
    // The closing quote, then "/>" (the text ends in a NUL: nothing is read past it).
    return e[1] == '/' && e[2] == '>' ? e + 3 : nullptr;
  }

  Manifest& _m;
  Tag _tag;
  bool _ordered = true;  // sound names in rising order: none can be defined twice
  std::string_view _last;
};

}  // namespace

std::shared_ptr<const Manifest> parseSoundManifest(std::string& text) {
  // The general reader's scanner takes no NUL and no text of 2 GiB or more.
  if (text.empty() || text.size() >= 0x80000000u || std::memchr(text.data(), '\0', text.size())) return nullptr;
  auto m = std::make_shared<Manifest>();
  // The definitions' names and entries are views into the text, which the manifest keeps.
  SoundManifestReader reader(*m);
  if (reader.read(m->text.adopt(std::move(text)))) return m;
  text = m->text.release();
  return nullptr;
}

}  // namespace vintrel::media
