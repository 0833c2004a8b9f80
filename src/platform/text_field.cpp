// Text fields over pango: the text model (code points with one resolved style each), the simple
// HTML reader and writer, font resolution through fontconfig, per-paragraph layouts, drawing and
// editing.
#include "platform/text_field.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "platform/stage.h"
#include "platform/trace.h"

namespace vintrel::platform {

using Style = TextField::Style;

namespace {

// A double, so that dividing Pango's integer units keeps fractions: 1536 units are 1.5 pixels,
// where integer division would give 1.
constexpr double kScale = PANGO_SCALE;
constexpr double kMinSize = 1, kMaxSize = 1000;
// push() ignores opening tags beyond this depth, so their content takes the style of the deepest
// tag kept.
constexpr size_t kMaxTagDepth = 1000;
constexpr size_t kMaxFontCache = 4096;

// ---------------------------------------------------------------- UTF-8

char32_t decodeUtf8(std::string_view s, size_t& i) {
  // Reads one code point at i and moves i past it by at least one byte, so callers' loops end on
  // any input. i must be below s.size(). The bytes E2 82 AC give 2, then 0x82, then 0x20AC.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra;
  char32_t cp;
  // C0 and C1 could only begin overlong forms, and F5 and above only values past U+10FFFF, so
  // neither range is accepted as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  size_t k = i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    if (k >= s.size() || (byte(k) & 0xC0) != 0x80) {
      // i stops on the byte that broke the sequence, so that byte is decoded on its own next: E2
      // 41 gives U+FFFD and then "A".
      i = k;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  i = k;
  // Overlong forms, surrogates and values past U+10FFFF are replaced.
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0xFFFD;
  return cp;
}

// The reverse of decodeUtf8(), with one to four bytes chosen by the size of the value. U+20AC is
// below 0x10000 and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string toUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) appendUtf8(out, c);
  return out;
}

// Control characters other than tab and line feed are not kept in a field.
bool droppedControl(char32_t c) { return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F); }

// Plain text into field characters: line ends become "\n", other controls are dropped.
std::u32string plainToField(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = decodeUtf8(utf8, i);
    // decodeUtf8() has already moved past the carriage return, so a line feed found here belongs
    // to the same line end, and "\r\n" yields one break.
    if (c == '\r') {
      if (i < utf8.size() && utf8[i] == '\n') ++i;
      c = '\n';
    }
    if (droppedControl(c)) continue;
    out += c;
  }
  return out;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trimAscii(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string formatNumber(double v) {
  // Whole numbers are written without a point, so 12.0 gives "12" and 12.5 gives "12.5". The 1e15
  // bound keeps the cast to long long in range, and to_chars ignores the locale, so parseNumber()
  // can read the result back.
  if (!std::isfinite(v)) return "0";
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Valid UTF-8 with control characters as spaces (font names).
std::string validUtf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    char32_t c = decodeUtf8(s, i);
    appendUtf8(out, (c < 0x20 || (c >= 0x7F && c <= 0x9F)) ? U' ' : c);
  }
  return out;
}

// The no-break space is not in this set, so it still counts towards the width of a wrapped line.
bool isSpaceChar(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// ---------------------------------------------------------------- fonts

struct FontTable {
  // A value may itself be an alias; resolveOne() follows the chain.
  std::map<std::string, std::string> aliases;   // lower-case game name -> family or game name
  std::map<std::string, std::string> resolved;  // full face text -> installed family
  // Holds misses as well as hits. It stays valid when an alias is added, because it describes real
  // families and not game names.
  std::map<std::string, bool> installed;        // family -> present
  // Names whose fallback was already traced, so each is reported once until the caches are
  // cleared.
  std::set<std::string> reported;
};

FontTable& fontTable() {
  static FontTable table = [] {
    FontTable t;
    t.aliases = {
        {"verdana", "DejaVu Sans"},           {"_sans", "DejaVu Sans"},
        {"tahoma", "DejaVu Sans"},            {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},     {"_serif", "DejaVu Serif"},
        {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
        {"georgia", "DejaVu Serif"},          {"_typewriter", "DejaVu Sans Mono"},
        {"courier new", "Liberation Mono"},   {"courier", "Liberation Mono"},
    };
    return t;
  }();
  return table;
}

bool familyInstalled(const std::string& family) {
  // Asks fontconfig for a list of fonts with this family rather than for a best match, because a
  // match would return some substitute for any name. The answer is remembered, so fonts installed
  // later go unnoticed while the entry stays in the cache.
  auto& t = fontTable();
  auto it = t.installed.find(family);
  if (it != t.installed.end()) return it->second;
  bool found = false;
  if (FcPattern* pat = FcPatternCreate()) {
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr)) {
      if (FcFontSet* fs = FcFontList(nullptr, pat, os)) {
        found = fs->nfont > 0;
        FcFontSetDestroy(fs);
      }
      FcObjectSetDestroy(os);
    }
    FcPatternDestroy(pat);
  }
  t.installed[family] = found;
  return found;
}

// One face name to an installed family, "" when it has none.
std::string resolveOne(const std::string& name) {
  auto& t = fontTable();
  std::string current = name;
  // The hop limit ends the loop when aliases form a cycle, such as a to b and b to a.
  for (int hop = 0; hop < 8; ++hop) {
    auto it = t.aliases.find(lowerAscii(current));
    if (it == t.aliases.end()) break;
    current = it->second;
  }
  if (current.empty()) return "";
  return familyInstalled(current) ? current : "";
}

// ---------------------------------------------------------------- pango

PangoContext* sharedContext() {
  // Built on first use and kept for the life of the process. All text layouts share it, so they
  // measure with the same font options.
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* c = pango_font_map_create_context(map);
    g_object_unref(map);  // the context holds it
    cairo_font_options_t* fo = cairo_font_options_create();
    // Unhinted metrics keep layouts the same at every scale the renderer draws them.
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, fo);
    cairo_font_options_destroy(fo);
    // Keeps fractional glyph positions; rounding them would make line widths depend on the scale.
    pango_context_set_round_glyph_positions(c, FALSE);
    pango_context_set_language(c, pango_language_from_string("en"));
    // Together with the auto-direction switch turned off in ensureLayout(), this gives each
    // paragraph a left-to-right base direction whatever its first letter is.
    pango_context_set_base_dir(c, PANGO_DIRECTION_LTR);
    return c;
  }();
  return ctx;
}

// The caller owns the result and must free it.
PangoFontDescription* fontDescription(const Style& s) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, resolveFontFamily(s.font).c_str());
  // An absolute size is in device units and not points, so no screen resolution enters: size 12
  // becomes 12288 Pango units.
  pango_font_description_set_absolute_size(d, s.size * kScale);
  pango_font_description_set_weight(d, s.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, s.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

void addRunAttributes(PangoAttrList* list, const Style& s, unsigned begin, unsigned end) {
  // begin and end are byte offsets into the layout's UTF-8 text, with end exclusive. The list
  // takes over each attribute inserted, so none is freed here.
  auto place = [&](PangoAttribute* a) {
    a->start_index = begin;
    a->end_index = end;
    pango_attr_list_insert(list, a);
  };
  PangoFontDescription* d = fontDescription(s);
  place(pango_attr_font_desc_new(d));
  pango_font_description_free(d);
  // Multiplying by 257 spreads 8 bits over Pango's 16-bit channels exactly: 255 becomes 65535 and
  // 0 stays 0.
  auto ch = [](std::uint32_t rgb, int shift) { return static_cast<guint16>(((rgb >> shift) & 0xFF) * 257); };
  place(pango_attr_foreground_new(ch(s.color, 16), ch(s.color, 8), ch(s.color, 0)));
  if (s.underline) place(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (s.letterSpacing != 0) place(pango_attr_letter_spacing_new(static_cast<int>(std::lround(s.letterSpacing * kScale))));
}

// ---------------------------------------------------------------- formats

void applyFormat(Style& s, const TextFormat& f, bool charFields = true, bool paraFields = true) {
  // Fields that are not set leave the style alone, and numbers that are not finite are ignored.
  // The two flags let setTextFormat() apply character fields to the exact range and paragraph
  // fields to whole paragraphs.
  if (charFields) {
    if (f.font) {
      // A name that is blank after trimming keeps the current font.
      std::string name = trimAscii(validUtf8(*f.font));
      if (!name.empty()) s.font = name;
    }
    if (f.size && std::isfinite(*f.size)) s.size = std::clamp(*f.size, kMinSize, kMaxSize);
    if (f.color) s.color = *f.color & 0xFFFFFF;
    if (f.bold) s.bold = *f.bold;
    if (f.italic) s.italic = *f.italic;
    if (f.underline) s.underline = *f.underline;
    if (f.letterSpacing && std::isfinite(*f.letterSpacing)) s.letterSpacing = std::clamp(*f.letterSpacing, -100.0, 1000.0);
  }
  if (paraFields) {
    if (f.align) s.align = *f.align;
    if (f.leading && std::isfinite(*f.leading)) s.leading = std::clamp(*f.leading, -1000.0, 1000.0);
    if (f.bullet) s.bullet = *f.bullet;
  }
}

// These test whether a field is present and not its value, so a format that sets bullet to false
// still counts.
bool hasParaFields(const TextFormat& f) { return f.align || f.leading || f.bullet; }
bool hasCharFields(const TextFormat& f) {
  return f.font || f.size || f.color || f.bold || f.italic || f.underline || f.letterSpacing;
}

TextFormat toFormat(const Style& s) {
  TextFormat f;
  f.font = s.font;
  f.size = s.size;
  f.color = s.color;
  f.bold = s.bold;
  f.italic = s.italic;
  f.underline = s.underline;
  f.align = s.align;
  f.leading = s.leading;
  f.letterSpacing = s.letterSpacing;
  f.bullet = s.bullet;
  return f;
}

// Keeps only the fields of f that equal s.
void intersectFormat(TextFormat& f, const Style& s) {
  // A field cleared once stays cleared, so calling this for each style in a range leaves just the
  // values that all of them share.
  if (f.font && *f.font != s.font) f.font.reset();
  if (f.size && *f.size != s.size) f.size.reset();
  if (f.color && *f.color != s.color) f.color.reset();
  if (f.bold && *f.bold != s.bold) f.bold.reset();
  if (f.italic && *f.italic != s.italic) f.italic.reset();
  if (f.underline && *f.underline != s.underline) f.underline.reset();
  if (f.align && *f.align != s.align) f.align.reset();
  if (f.leading && *f.leading != s.leading) f.leading.reset();
  if (f.letterSpacing && *f.letterSpacing != s.letterSpacing) f.letterSpacing.reset();
  if (f.bullet && *f.bullet != s.bullet) f.bullet.reset();
}

// Grows with the text: size 12 gives 14.4, rounded to 14 pixels.
double bulletIndent(const Style& s) { return std::round(s.size * 1.2); }

// ---------------------------------------------------------------- HTML reader

bool parseHexColor(std::string_view v, std::uint32_t& out) {
  // Accepts "#" or "0x" followed by 1 to 8 hex digits; out is written on success alone. Eight
  // digits are the most that fit the 32-bit value.
  std::string t = trimAscii(v);
  std::string_view s = t;
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  else return false;
  if (s.empty() || s.size() > 8) return false;
  std::uint32_t value = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  // Each short digit is doubled, which is the same as times 17: "#F80" gives 255, 136 and 0, so
  // 0xFF8800. The "0x" form with three digits is treated the same way.
  if (s.size() == 3) {  // #RGB
    std::uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
    value = (r * 17) << 16 | (g * 17) << 8 | (b * 17);
  }
  // Any digits above the lowest six are dropped, so "0x80FF0000" becomes 0xFF0000.
  out = value & 0xFFFFFF;
  return true;
}

bool parseNumber(std::string_view v, double& out) {
  std::string t = trimAscii(v);
  if (t.empty()) return false;
  const char* b = t.c_str();
  // from_chars does not accept a leading plus sign.
  if (*b == '+') ++b;
  const char* e = t.c_str() + t.size();
  auto r = std::from_chars(b, e, out);
  // The whole text must be a number, so "12px" fails. out may have been written even then; callers
  // use it only after true.
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// Decodes one entity at s[i] == '&'; returns false (and leaves i) when it is not one.
bool decodeEntity(std::string_view s, size_t& i, char32_t& out) {
  size_t semi = s.find(';', i + 1);
  // The distance limit keeps a bare "&" in running text from pairing with a semicolon far away.
  if (semi == std::string_view::npos || semi - i > 12) return false;
  std::string_view name = s.substr(i + 1, semi - i - 1);
  if (name.empty()) return false;
  char32_t c = 0;
  if (name[0] == '#') {
    std::string_view digits = name.substr(1);
    int base = 10;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
      base = 16;
      digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    std::uint32_t v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return false;
    // Zero, surrogates and values past U+10FFFF are no characters; the caller then treats the "&"
    // as plain text.
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    c = v;
  } else {
    // Entity names match in any letter case, so "&AMP;" works too.
    std::string n = lowerAscii(name);
    if (n == "amp") c = '&';
    else if (n == "lt") c = '<';
    else if (n == "gt") c = '>';
    else if (n == "quot") c = '"';
    else if (n == "apos") c = '\'';
    else if (n == "nbsp") c = 0xA0;
    else return false;
  }
  out = c;
  i = semi + 1;
  return true;
}

// Entities decoded; the result is valid UTF-8 without control characters.
std::string decodeAttribute(std::string_view v) {
  std::string out;
  size_t i = 0;
  while (i < v.size()) {
    char32_t c;
    // decodeEntity() moves i on success alone, so after a failure decodeUtf8() reads the "&"
    // itself as an ordinary character.
    if (!(v[i] == '&' && decodeEntity(v, i, c))) c = decodeUtf8(v, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = ' ';
    appendUtf8(out, c);
  }
  return out;
}

struct Tag {
  std::string name;  // lower case
  bool closing = false, selfClosing = false;
  std::vector<std::pair<std::string, std::string>> attrs;  // lower-case names, decoded values
  // When an attribute is repeated the first one wins. The pointer is valid as long as the tag is.
  const std::string* attr(const char* n) const {
    for (const auto& a : attrs)
      if (a.first == n) return &a.second;
    return nullptr;
  }
};

// Parses the inside of "<...>" (without the angle brackets).
Tag parseTag(std::string_view body) {
  // Tolerant by design of its loop: each round moves i forward, whatever the body holds. A "/"
  // between attributes marks the tag as self-closing, while one before the name marks a closing
  // tag.
  Tag t;
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
  };
  skipSpace();
  if (i < body.size() && body[i] == '/') {
    t.closing = true;
    ++i;
  }
  size_t n0 = i;
  while (i < body.size() && (std::isalnum(static_cast<unsigned char>(body[i])) || body[i] == '_' || body[i] == ':' ||
                             body[i] == '-'))
    ++i;
  t.name = lowerAscii(body.substr(n0, i - n0));
  while (i < body.size()) {
    skipSpace();
    if (i >= body.size()) break;
    if (body[i] == '/') {
      t.selfClosing = true;
      ++i;
      continue;
    }
    size_t a0 = i;
    while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '=' && body[i] != '/')
      ++i;
    std::string name = lowerAscii(body.substr(a0, i - a0));
    // A stray "=" gives an empty name; without this step i would stay where it is and the loop
    // would not end.
    if (name.empty()) {
      ++i;
      continue;
    }
    skipSpace();
    std::string value;
    if (i < body.size() && body[i] == '=') {
      ++i;
      skipSpace();
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        char q = body[i++];
        size_t v0 = i;
        while (i < body.size() && body[i] != q) ++i;
        value = decodeAttribute(body.substr(v0, i - v0));
        if (i < body.size()) ++i;
      } else {
        size_t v0 = i;
        while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        value = decodeAttribute(body.substr(v0, i - v0));
      }
    }
    t.attrs.emplace_back(std::move(name), std::move(value));
  }
  return t;
}

// Reads simple HTML into characters with one style each.
class HtmlReader {
 public:
  // base is the style outside all tags. With condense on, runs of source white space shrink to one
  // space and source line ends count as spaces.
  HtmlReader(const Style& base, bool condense) : base_(base), condense_(condense) {}

  // One pass over the input: tags change the style stack, everything else goes through putText().
  // Markup that cannot be read as a tag or entity stays visible as text, so "a < b" keeps its "<".
  void read(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
      char ch = s[i];
      if (ch == '<') {
        if (s.compare(i, 4, "<!--") == 0) {
          // A comment that is never closed swallows the rest of the input.
          size_t end = s.find("-->", i + 4);
          i = end == std::string_view::npos ? s.size() : end + 3;
          continue;
        }
        unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (std::isalpha(next) || next == '/' || next == '!' || next == '?') {
          size_t end = findTagEnd(s, i + 1);
          if (end != std::string_view::npos) {
            // Declarations and processing instructions are skipped whole.
            if (next != '!' && next != '?') handleTag(parseTag(s.substr(i + 1, end - i - 1)));
            i = end + 1;
            continue;
          }
        }
        putText('<');
        ++i;
        continue;
      }
      if (ch == '&') {
        char32_t c;
        if (decodeEntity(s, i, c)) {
          // Marked as coming from an entity, so written-out spaces are not condensed and a
          // written-out line feed breaks the line even when condensing.
          putText(c, true);
          continue;
        }
        putText('&');
        ++i;
        continue;
      }
      if (ch == '\r') {
        ++i;
        if (i < s.size() && s[i] == '\n') ++i;
        putText('\n');
        continue;
      }
      putText(decodeUtf8(s, i));
    }
    // A trailing empty paragraph shows the format of the tags opened in it.
    if (!text.empty() && text.back() == '\n' && emptyParaStyle_) fmt.back() = intern(*emptyParaStyle_);
  }

  std::u32string text;
  // One index into styles for each character of text, both growing together in append(). TextField
  // takes the three containers over as they are.
  std::vector<std::uint32_t> fmt;
  std::vector<Style> styles;

 private:
  struct Open {
    std::string tag;
    // The complete style in force inside the tag, so closing a tag just drops entries and nothing
    // has to be undone.
    Style style;
  };

  // Finds the ">" that ends a tag, skipping any inside quotes, as in face="a>b". If a quote is
  // left open, the scan meets the next "<" or the end of the input, and the first plain ">" is
  // used instead, provided no "<" comes before it.
  static size_t findTagEnd(std::string_view s, size_t from) {
    char quote = 0;
    for (size_t k = from; k < s.size(); ++k) {
      char c = s[k];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return k;
      }
      if (c == '<') break;  // a tag never holds '<': the quotes were not balanced
    }
    // Unbalanced quotes: take the first '>' as the end.
    size_t k = s.find('>', from);
    size_t lt = s.find('<', from);
    if (k != std::string_view::npos && (lt == std::string_view::npos || k < lt)) return k;
    return std::string_view::npos;
  }

  const Style& current() const { return stack_.empty() ? base_ : stack_.back().style; }

  std::uint32_t intern(const Style& s) {
    // Searches from the newest style back, since neighbouring characters usually share one.
    // Entries are only ever added, so the indices already in fmt stay valid.
    for (size_t k = styles.size(); k-- > 0;)
      if (styles[k] == s) return static_cast<std::uint32_t>(k);
    styles.push_back(s);
    return static_cast<std::uint32_t>(styles.size() - 1);
  }

  void append(char32_t c, const Style& s) {
    text += c;
    fmt.push_back(intern(s));
    // The paragraph now has content, or has just been ended, so the format remembered for an empty
    // one no longer applies.
    emptyParaStyle_.reset();
  }

  bool paragraphEmpty() const { return text.empty() || text.back() == '\n'; }

  // A closed paragraph writes its line break only when more content follows. That way
  // "<P>a</P><P>b</P>" becomes "a", a break and "b", without an empty line at the end.
  void flushPending() {
    if (!pending_) return;
    pending_ = false;
    append('\n', pendingStyle_);
  }

  void breakLine() {
    // The closed paragraph's own break comes first, so "<p>a</p><br>" gives two breaks.
    flushPending();
    append('\n', current());
    atParaStart_ = true;
    lastSpace_ = false;
  }

  void putText(char32_t c, bool fromEntity = false) {
    if (c == '\n' && !fromEntity) {
      if (!condense_) {
        breakLine();
        return;
      }
      c = ' ';
    }
    if (c == '\r') c = '\n';  // &#13;
    if (droppedControl(c) && c != '\n') return;
    if (c == '\n') {  // &#10;
      breakLine();
      return;
    }
    // Spaces from entities are not marked as space here, so they are kept at a paragraph's start
    // and do not swallow a space that follows.
    bool space = (c == ' ' || c == '\t') && !fromEntity;
    if (space) {
      // White space between a closed paragraph and the next content is layout of the source.
      if (pending_) return;
      if (condense_) {
        // Drops spaces at the start of a paragraph and after another space: "a   b" becomes "a b".
        if (atParaStart_ || lastSpace_) return;
        c = ' ';
      }
    }
    flushPending();
    append(c, current());
    atParaStart_ = false;
    lastSpace_ = space;
  }

  void push(const std::string& tag, const Style& s) {
    if (stack_.size() >= kMaxTagDepth) return;
    stack_.push_back({tag, s});
    // An empty paragraph keeps the format of the last tag opened in it (its line height).
    if (!pending_ && paragraphEmpty()) emptyParaStyle_ = s;
  }

  void startParagraph(const Tag& t, bool bullet) {
    // Opening a paragraph inside an empty one adds no break, so "<p><li>" makes a single
    // paragraph.
    if (pending_) flushPending();
    else if (!paragraphEmpty()) append('\n', current());
    atParaStart_ = true;
    lastSpace_ = false;
    if (t.selfClosing) return;
    Style s = current();
    if (bullet) s.bullet = true;
    if (const auto* a = t.attr("align")) {
      // An unknown alignment name leaves the inherited one in place.
      TextAlign al;
      if (parseTextAlign(trimAscii(*a), al)) s.align = al;
    }
    push(t.name, s);
  }

  void handleTag(const Tag& t) {
    if (t.name.empty()) return;
    if (t.closing) {
      close(t.name);
      return;
    }
    if (t.name == "br" || t.name == "sbr") {
      breakLine();
      return;
    }
    if (t.name == "p") return startParagraph(t, false);
    if (t.name == "li") return startParagraph(t, true);
    // A self-closing style tag has no content, and pushing it would leave its style open. Line
    // breaks and paragraphs were handled above because they act even then.
    if (t.selfClosing) return;
    Style s = current();
    if (t.name == "b") s.bold = true;
    else if (t.name == "i") s.italic = true;
    else if (t.name == "u") s.underline = true;
    else if (t.name == "font") {
      if (const auto* a = t.attr("face")) {
        std::string face = trimAscii(*a);
        if (!face.empty()) s.font = face;
      }
      if (const auto* a = t.attr("size")) {
        std::string v = trimAscii(*a);
        double n;
        if (!v.empty() && parseNumber(v, n)) {
          // A signed size is relative to the style around the tag: in size 12, "+2" gives 14 and
          // "-3" gives 9. The result is held between 1 and 1000.
          bool relative = v[0] == '+' || v[0] == '-';
          s.size = std::clamp(relative ? s.size + n : n, kMinSize, kMaxSize);
        }
      }
      if (const auto* a = t.attr("color")) {
        std::uint32_t c;
        if (parseHexColor(*a, c)) s.color = c;
      }
      if (const auto* a = t.attr("letterspacing")) {
        double n;
        if (parseNumber(*a, n)) s.letterSpacing = std::clamp(n, -100.0, 1000.0);
      }
    } else if (t.name == "textformat") {
      if (const auto* a = t.attr("leading")) {
        double n;
        if (parseNumber(*a, n)) s.leading = std::clamp(n, -1000.0, 1000.0);
      }
    } else {
      return;  // unknown tags change nothing
    }
    push(t.name, s);
  }

  void close(const std::string& name) {
    // Finds the innermost open tag of this name and closes everything opened inside it as well, so
    // in "<b><i>x</b>y" the "y" is plain. A closing tag without a match does nothing.
    for (size_t k = stack_.size(); k-- > 0;) {
      if (stack_[k].tag != name) continue;
      // For "<p><li>a</li></p>" the inner tag sets the break and the outer one finds it pending,
      // so one break results, in the inner style.
      if ((name == "p" || name == "li") && !pending_) {
        pending_ = true;
        // For an empty paragraph the break takes the format of the last tag opened in it, which
        // restores the line height that htmlText() writes as an empty run.
        pendingStyle_ = paragraphEmpty() && emptyParaStyle_ ? *emptyParaStyle_ : stack_[k].style;
        atParaStart_ = true;
        lastSpace_ = false;
      }
      stack_.resize(k);
      return;
    }
  }

  Style base_;
  bool condense_;
  std::vector<Open> stack_;
  bool pending_ = false;  // a paragraph was closed: the next content starts a new one
  Style pendingStyle_;
  // Set by push() while the paragraph is empty and cleared by the first character appended.
  std::optional<Style> emptyParaStyle_;
  bool atParaStart_ = true, lastSpace_ = false;
};

// ---------------------------------------------------------------- HTML writer

void escapeInto(std::string& out, std::u32string_view s, bool attribute) {
  for (char32_t c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Quotes need escaping only inside an attribute, where a bare one would end the value.
      case '"':
        if (attribute) out += "&quot;";
        else out += '"';
        break;
      default: appendUtf8(out, c);
    }
  }
}

void openRun(std::string& out, const Style& s) {
  out += "<FONT FACE=\"";
  std::u32string face;
  // escapeInto() works on code points, so the UTF-8 name is decoded first.
  for (size_t i = 0; i < s.font.size();) face += decodeUtf8(s.font, i);
  escapeInto(out, face, true);
  out += "\" SIZE=\"" + formatNumber(s.size) + "\" COLOR=\"#";
  static const char* hex = "0123456789ABCDEF";
  // Six hex digits from the highest down, with leading zeros kept, which parseHexColor() reads
  // back.
  for (int shift = 20; shift >= 0; shift -= 4) out += hex[(s.color >> shift) & 0xF];
  out += '"';
  if (s.letterSpacing != 0) out += " LETTERSPACING=\"" + formatNumber(s.letterSpacing) + "\"";
  out += '>';
  if (s.bold) out += "<B>";
  if (s.italic) out += "<I>";
  if (s.underline) out += "<U>";
}

// Must close in the reverse order of openRun() for the tags to nest.
void closeRun(std::string& out, const Style& s) {
  if (s.underline) out += "</U>";
  if (s.italic) out += "</I>";
  if (s.bold) out += "</B>";
  out += "</FONT>";
}

const char* alignUpper(TextAlign a) {
  switch (a) {
    case TextAlign::Left: return "LEFT";
    case TextAlign::Center: return "CENTER";
    case TextAlign::Right: return "RIGHT";
    case TextAlign::Justify: return "JUSTIFY";
  }
  return "LEFT";
}

}  // namespace

// ---------------------------------------------------------------- public helpers

bool parseTextAlign(std::string_view name, TextAlign& out) {
  // Case and outer spaces are ignored; on an unknown name out keeps its value.
  std::string n = lowerAscii(trimAscii(name));
  if (n == "left") out = TextAlign::Left;
  else if (n == "center" || n == "centre") out = TextAlign::Center;
  else if (n == "right") out = TextAlign::Right;
  else if (n == "justify") out = TextAlign::Justify;
  else return false;
  return true;
}

const char* textAlignName(TextAlign align) {
  switch (align) {
    case TextAlign::Left: return "left";
    case TextAlign::Center: return "center";
    case TextAlign::Right: return "right";
    case TextAlign::Justify: return "justify";
  }
  return "left";
}

bool parseTextFieldAutoSize(std::string_view name, TextFieldAutoSize& out) {
  std::string n = lowerAscii(trimAscii(name));
  // Also takes the two boolean words: "true" means Left and "false" means None.
  if (n == "none" || n == "false") out = TextFieldAutoSize::None;
  else if (n == "left" || n == "true") out = TextFieldAutoSize::Left;
  else if (n == "center" || n == "centre") out = TextFieldAutoSize::Center;
  else if (n == "right") out = TextFieldAutoSize::Right;
  else return false;
  return true;
}

// A field set in o wins even when its value is false or 0; a field that is not set in o leaves
// this one as it was.
void TextFormat::merge(const TextFormat& o) {
  if (o.font) font = o.font;
  if (o.size) size = o.size;
  if (o.color) color = o.color;
  if (o.bold) bold = o.bold;
  if (o.italic) italic = o.italic;
  if (o.underline) underline = o.underline;
  if (o.align) align = o.align;
  if (o.leading) leading = o.leading;
  if (o.letterSpacing) letterSpacing = o.letterSpacing;
  if (o.bullet) bullet = o.bullet;
}

// Takes one name or a comma-separated list and returns the first that resolves to an installed
// family, going through the aliases. When none does it falls back to DejaVu Sans. The answer is
// cached under the full text, not under each name.
std::string resolveFontFamily(std::string_view gameName) {
  auto& t = fontTable();
  std::string key(gameName);
  auto it = t.resolved.find(key);
  if (it != t.resolved.end()) return it->second;
  if (t.resolved.size() >= kMaxFontCache) {
    // Names come from data: keep the caches bounded whatever it holds.
    t.resolved.clear();
    t.installed.clear();
    t.reported.clear();
  }
  std::string family;
  size_t start = 0;
  // With a trailing comma start equals the size once more and yields an empty piece, which is
  // skipped; the next step passes the end.
  while (family.empty() && start <= key.size()) {
    size_t comma = key.find(',', start);
    if (comma == std::string::npos) comma = key.size();
    std::string one = trimAscii(std::string_view(key).substr(start, comma - start));
    if (!one.empty()) family = resolveOne(one);
    start = comma + 1;
  }
  if (family.empty()) {
    family = "DejaVu Sans";
    if (t.reported.insert(key).second) Trace::debug("Font \"" + key + "\" is not installed, using DejaVu Sans");
  }
  t.resolved[key] = family;
  return family;
}

void registerFontAlias(std::string_view gameName, std::string_view family) {
  auto& t = fontTable();
  std::string key = lowerAscii(trimAscii(gameName));
  if (key.empty()) return;
  t.aliases[key] = trimAscii(family);
  // Cached answers may have gone through the old alias, so they are worked out again on next use.
  // Layouts that already exist are not rebuilt.
  t.resolved.clear();
}

// ---------------------------------------------------------------- layout cache

struct TextField::Layout {
  struct Para {
    int start = 0, length = 0;  // characters, without the line break
    std::string utf8;
    // Has length + 1 entries, which lets the end of the paragraph be looked up like any character.
    // For "a" followed by a two-byte letter it holds 0, 1, 3.
    std::vector<int> byteOf;  // byte offset of each character, and of the end
    PangoLayout* layout = nullptr;
    PangoLayout* bullet = nullptr;
    Style style;  // paragraph format
    double indent = 0;
    // Index of this paragraph's first line in the layout's line list.
    int firstLine = 0;
    int charOfByte(int byte) const {
      // byteOf is sorted, so a binary search does. A byte inside a character gives the character
      // after it: with offsets 0, 1, 3, byte 2 gives 2.
      auto it = std::lower_bound(byteOf.begin(), byteOf.end(), byte);
      return static_cast<int>(it - byteOf.begin());
    }
  };
  struct Line {
    int para = 0, index = 0;    // paragraph, line within it
    int start = 0, length = 0;  // characters (global index)
    double top = 0, height = 0, ascent = 0, width = 0, leading = 0;
    double x = 0;  // left edge in the box, before horizontal scrolling
    // Borrowed from the paragraph's layout. Pango drops it when that layout is wrapped again, so
    // the line list is rebuilt each time the width may have changed.
    PangoLayoutLine* line = nullptr;
  };

  Layout() = default;
  // A copy would release the same Pango objects twice.
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  ~Layout() { clear(); }
  void clear() {
    for (auto& p : paras) {
      if (p.layout) g_object_unref(p.layout);
      if (p.bullet) g_object_unref(p.bullet);
    }
    paras.clear();
    lines.clear();
  }

  std::vector<Para> paras;
  std::vector<Line> lines;
  double textWidth = 0, textHeight = 0;
};

// ---------------------------------------------------------------- construction

TextField::TextField() {
  // The style table keeps at least one entry, and setText() and userDelete() rely on index 0 being
  // there.
  styles_.push_back(default_);
  addEventListener(KeyboardEvent::KEY_DOWN, [this](Event& e) {
    // Events from other objects can pass through here too; the field reacts just to its own.
    if (e.target() != this) return;
    if (auto* k = e.as<KeyboardEvent>()) handleKeyDown(k->keyCode, k->shiftKey, k->ctrlKey);
  });
  addEventListener(TextInputEvent::TEXT_INPUT, [this](Event& e) {
    if (e.target() != this) return;
    if (auto* t = e.as<TextInputEvent>()) handleTextInput(t->text);
  });
  addEventListener(MouseEvent::MOUSE_DOWN, [this](Event& e) {
    if (e.target() == this) onMouseDown(e);
  });
  auto focusChanged = [this](Event& e) {
    // The caret and the selection are drawn only in a focused input field, so a change of focus
    // changes the picture.
    if (e.target() == this && type_ == TextFieldType::Input) invalidate();
  };
  addEventListener(FocusEvent::FOCUS_IN, focusChanged);
  addEventListener(FocusEvent::FOCUS_OUT, focusChanged);
}

TextField::~TextField() = default;

// ---------------------------------------------------------------- model

int TextField::intern(const Style& s) {
  // Returns the index of an equal style or adds it. Adding may move the table in memory, so
  // callers work on a copy of a style and not on a reference into the table.
  for (size_t k = styles_.size(); k-- > 0;)
    if (styles_[k] == s) return static_cast<int>(k);
  styles_.push_back(s);
  return static_cast<int>(styles_.size() - 1);
}

// Drops styles no character uses and renumbers the rest in order of first use: entries 5, 5, 2
// become 0, 0, 1. Style indices held from before the call are void afterwards, so it runs last.
// Small tables are left alone to spare the pass over the text.
void TextField::compactStyles() {
  if (styles_.size() < 64) return;
  std::vector<int> remap(styles_.size(), -1);
  std::vector<Style> kept;
  for (auto& f : fmt_) {
    if (remap[f] < 0) {
      remap[f] = static_cast<int>(kept.size());
      kept.push_back(styles_[f]);
    }
    f = static_cast<std::uint32_t>(remap[f]);
  }
  if (kept.empty()) kept.push_back(default_);
  styles_ = std::move(kept);
}

// Chooses the style for inserted text. A replaced range hands on its first character's style, the
// start of a paragraph takes the style of what follows, and any other place continues the
// character before. An empty field uses the default format.
int TextField::insertStyle(int begin, int end) {
  int n = length();
  if (begin < end && begin < n) return static_cast<int>(fmt_[begin]);
  if (begin < n && (begin == 0 || text_[begin - 1] == '\n')) return static_cast<int>(fmt_[begin]);
  if (begin > 0) return static_cast<int>(fmt_[begin - 1]);
  return intern(default_);
}

const Style& TextField::paragraphStyle(int start, int end) const {
  if (start < end) return styleAt(start);
  if (end < length()) return styleAt(end);  // the line break that ends an empty paragraph
  // The empty last paragraph after a final line break has no character of its own, so it borrows
  // that break's style. HtmlReader stores the format of such a paragraph in the same place.
  if (start > 0) return styleAt(start - 1);
  return default_;
}

// The one place where a part of the text is edited: text and style indices change together, so
// their lengths stay equal. The caller still has to call changed().
void TextField::replaceRange(int begin, int end, const std::u32string& text, int style) {
  int n = length();
  begin = std::clamp(begin, 0, n);
  end = std::clamp(end, begin, n);
  text_.replace(begin, end - begin, text);
  fmt_.erase(fmt_.begin() + begin, fmt_.begin() + end);
  fmt_.insert(fmt_.begin() + begin, text.size(), static_cast<std::uint32_t>(style));
  int delta = static_cast<int>(text.size()) - (end - begin);
  // Keeps caret and anchor on the same text. When characters 2 to 4 are replaced by one character,
  // position 7 becomes 5, and position 4, inside the range, moves to 3, behind the new text.
  auto shift = [&](int& idx) {
    if (idx >= end) idx += delta;
    else if (idx > begin) idx = begin + static_cast<int>(text.size());
  };
  shift(caret_);
  shift(anchor_);
  caret_ = std::clamp(caret_, 0, length());
  anchor_ = std::clamp(anchor_, 0, length());
  compactStyles();
}

// Raises the dirty level but never lowers it, so a small change cannot hide a pending full
// rebuild. The level is set before settle(), which may lay the text out at once.
void TextField::changed(Dirty level) {
  if (static_cast<int>(level) > static_cast<int>(dirty_)) dirty_ = level;
  invalidate();
  settle();
}

void TextField::settle() {
  if (autoSize_ == TextFieldAutoSize::None) return;
  ensureLayout();
  // Without wrapping the box takes the widest line plus both gutters. With wrapping the set width
  // stays and just the height follows the text.
  double newW = wordWrap_ ? boxW_ : layout_->textWidth + 2 * GUTTER;
  double newH = layout_->textHeight + 2 * GUTTER;
  if (newW != boxW_) {
    double dx = 0;
    // Keeps the centre or the right edge in place. Shrinking from 100 to 60 moves a centred field
    // by 20 and a right-aligned one by 40, times the horizontal scale because x belongs to the
    // parent's space.
    if (autoSize_ == TextFieldAutoSize::Center) dx = (boxW_ - newW) / 2;
    else if (autoSize_ == TextFieldAutoSize::Right) dx = boxW_ - newW;
    boxW_ = newW;
    // Aligned lines were placed for the old box width and must be placed again.
    dirty_ = std::max(dirty_, Dirty::Lines);
    if (dx != 0 && std::isfinite(scaleX())) setX(x() + dx * scaleX());
  }
  if (newH != boxH_) boxH_ = newH;
  invalidate();
  ensureLayout();
}

std::string TextField::text() const { return toUtf8(text_); }

void TextField::setText(std::string_view utf8) {
  text_ = plainToField(utf8);
  // Earlier formatting is discarded: all characters share style 0, the default format.
  styles_.assign(1, default_);
  fmt_.assign(text_.size(), 0);
  caret_ = anchor_ = length();
  changed(Dirty::All);
}

void TextField::appendText(std::string_view utf8) { replaceText(length(), length(), utf8); }

void TextField::replaceText(int begin, int end, std::string_view utf8) {
  int n = length();
  begin = std::clamp(begin, 0, n);
  end = std::clamp(end, begin, n);
  std::u32string t = plainToField(utf8);
  // Nothing to remove or insert, so no layout work is caused.
  if (t.empty() && begin == end) return;
  replaceRange(begin, end, t, insertStyle(begin, end));
  changed(Dirty::All);
}

void TextField::setHtmlText(std::string_view html) {
  HtmlReader reader(default_, condenseWhite_);
  reader.read(html);
  text_ = std::move(reader.text);
  fmt_ = std::move(reader.fmt);
  styles_ = std::move(reader.styles);
  // Empty input leaves the reader without styles, but the table must not be empty.
  if (styles_.empty()) styles_.push_back(default_);
  caret_ = anchor_ = length();
  changed(Dirty::All);
}

std::string TextField::htmlText() const {
  std::string out;
  int n = length();
  int start = 0;
  // Runs at least once, so an empty field still yields one paragraph carrying its format. A text
  // that ends in a line break gets a last empty paragraph.
  for (;;) {
    int end = start;
    while (end < n && text_[end] != '\n') ++end;
    const Style& ps = paragraphStyle(start, end);
    if (ps.leading != 0) out += "<TEXTFORMAT LEADING=\"" + formatNumber(ps.leading) + "\">";
    out += "<P ALIGN=\"";
    out += alignUpper(ps.align);
    out += "\">";
    if (ps.bullet) out += "<LI>";
    // The empty run carries font and size, from which HtmlReader restores the height of an empty
    // line.
    if (start == end) {
      openRun(out, ps);
      closeRun(out, ps);
    }
    for (int i = start; i < end;) {
      const Style& s = styleAt(i);
      int j = i + 1;
      while (j < end && styleAt(j).sameRun(s)) ++j;
      openRun(out, s);
      escapeInto(out, std::u32string_view(text_).substr(i, j - i), false);
      closeRun(out, s);
      i = j;
    }
    if (ps.bullet) out += "</LI>";
    out += "</P>";
    if (ps.leading != 0) out += "</TEXTFORMAT>";
    if (end >= n) break;
    start = end + 1;
  }
  return out;
}

TextFormat TextField::defaultTextFormat() const { return toFormat(default_); }

// Text already in the field keeps its styles; the new default serves later setText() and
// setHtmlText() calls and text typed into an empty field.
void TextField::setDefaultTextFormat(const TextFormat& format) {
  applyFormat(default_, format);
  // An empty field shows its empty line in the default format.
  if (text_.empty()) changed(Dirty::All);
}

void TextField::setTextFormat(const TextFormat& format, int begin, int end) {
  int n = length();
  if (begin < 0) begin = 0;
  if (end < 0 || end > n) end = n;
  if (begin >= end) return;
  bool any = false;
  if (hasCharFields(format)) {
    // Remembers the new index for each old style, so a style is changed and looked up once however
    // many characters use it.
    std::vector<int> remap(styles_.size(), -1);
    for (int i = begin; i < end; ++i) {
      std::uint32_t f = fmt_[i];
      if (f < remap.size() && remap[f] >= 0) {
        fmt_[i] = static_cast<std::uint32_t>(remap[f]);
        continue;
      }
      // A copy, since intern() below may grow the table and move it.
      Style s = styles_[f];
      applyFormat(s, format, true, false);
      int idx = intern(s);
      if (f < remap.size()) remap[f] = idx;
      fmt_[i] = static_cast<std::uint32_t>(idx);
    }
    any = true;
  }
  if (hasParaFields(format)) {
    // Paragraph fields cover whole paragraphs. In "ab\ncd\nef" the range 3 to 4 widens to 3 to 6,
    // which is "cd" with its line break.
    int pb = begin, pe = end - 1;
    while (pb > 0 && text_[pb - 1] != '\n') --pb;
    while (pe < n && text_[pe] != '\n') ++pe;
    pe = std::min(pe + 1, n);  // the paragraph's line break too
    // A new table, because the character pass above may have added styles.
    std::vector<int> remap(styles_.size(), -1);
    for (int i = pb; i < pe; ++i) {
      std::uint32_t f = fmt_[i];
      if (f < remap.size() && remap[f] >= 0) {
        fmt_[i] = static_cast<std::uint32_t>(remap[f]);
        continue;
      }
      Style s = styles_[f];
      applyFormat(s, format, false, true);
      int idx = intern(s);
      if (f < remap.size()) remap[f] = idx;
      fmt_[i] = static_cast<std::uint32_t>(idx);
    }
    any = true;
  }
  if (!any) return;
  compactStyles();
  changed(Dirty::All);
}

TextFormat TextField::getTextFormat(int begin, int end) const {
  int n = length();
  if (begin < 0) begin = 0;
  if (end < 0 || end > n) end = n;
  begin = std::min(begin, n);
  // An empty range reports the format of the character before it, then that of the first
  // character, then the default.
  if (begin >= end) {
    if (begin > 0) return toFormat(styleAt(begin - 1));
    if (n > 0) return toFormat(styleAt(0));
    return toFormat(default_);
  }
  TextFormat f = toFormat(styleAt(begin));
  // Comparing just the index skips the rest of a run quickly; styles are compared where the index
  // changes.
  std::uint32_t last = fmt_[begin];
  for (int i = begin + 1; i < end; ++i) {
    if (fmt_[i] == last) continue;
    last = fmt_[i];
    intersectFormat(f, styles_[last]);
  }
  return f;
}

std::uint32_t TextField::textColor() const { return text_.empty() ? default_.color : styleAt(0).color; }

void TextField::setTextColor(std::uint32_t rgb) {
  default_.color = rgb & 0xFFFFFF;
  TextFormat f;
  f.color = rgb & 0xFFFFFF;
  if (!text_.empty()) setTextFormat(f);
  // An empty line has no run to colour (only the caret, drawn in the default colour, and the
  // bullet of an empty bulleted paragraph, laid out in it, show it): its layout stays.
  else if (default_.bullet) changed(Dirty::All);
  else invalidate();
}

// ---------------------------------------------------------------- box

void TextField::setWidth(double w) {
  if (!std::isfinite(w)) return;
  // The width is given in the parent's scale and the box is kept unscaled: 200 at scale 2 makes a
  // box of 100. A scale of zero cannot be divided by, so the value is then taken as it is.
  double sx = std::fabs(scaleX());
  double v = std::max(0.0, (sx > 0 && std::isfinite(sx)) ? w / sx : w);
  if (v == boxW_) return;
  boxW_ = v;
  changed(Dirty::Lines);
}

void TextField::setHeight(double h) {
  if (!std::isfinite(h)) return;
  double sy = std::fabs(scaleY());
  double v = std::max(0.0, (sy > 0 && std::isfinite(sy)) ? h / sy : h);
  if (v == boxH_) return;
  boxH_ = v;
  // No line changes, but the call repaints the field and, with auto size on, lets settle() put the
  // text's height back.
  changed(Dirty::None);
  // The lines stay; the last first line that can show moves with the height. Scrolled to the top
  // and the left, nothing can move (a field made with a height is laid out when first needed).
  if (scrollV_ == 1 && scrollH_ == 0) return;
  ensureLayout();
  clampScroll();
}

void TextField::setSize(double w, double h) {
  setWidth(w);
  setHeight(h);
}

void TextField::setWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  changed(Dirty::Lines);
}

void TextField::setAutoSize(TextFieldAutoSize a) {
  if (a == autoSize_) return;
  autoSize_ = a;
  changed(Dirty::None);
}

void TextField::setBorder(bool v) {
  if (v == border_) return;
  border_ = v;
  invalidate();
}
void TextField::setBorderColor(std::uint32_t rgb) {
  if ((rgb & 0xFFFFFF) == borderColor_) return;
  borderColor_ = rgb & 0xFFFFFF;
  invalidate();
}
void TextField::setBackground(bool v) {
  if (v == background_) return;
  background_ = v;
  invalidate();
}
void TextField::setBackgroundColor(std::uint32_t rgb) {
  if ((rgb & 0xFFFFFF) == backgroundColor_) return;
  backgroundColor_ = rgb & 0xFFFFFF;
  invalidate();
}

void TextField::setType(TextFieldType t) {
  if (t == type_) return;
  type_ = t;
  invalidate();
}

// ---------------------------------------------------------------- layout

void TextField::ensureLayout() const {
  // Brings the cached layout up to date; callers may use it freely, as it returns at once when
  // nothing is dirty. Dirty::All rebuilds the paragraphs and then their lines, while Dirty::Lines
  // wraps and places the existing paragraphs again.
  if (!layout_) {
    layout_ = std::make_unique<Layout>();
    dirty_ = Dirty::All;
  }
  if (dirty_ == Dirty::None) return;
  Layout& L = *layout_;
  if (dirty_ == Dirty::All) {
    L.clear();
    PangoContext* ctx = sharedContext();
    int n = length();
    int start = 0;
    for (;;) {
      int end = start;
      while (end < n && text_[end] != '\n') ++end;
      Layout::Para p;
      p.start = start;
      p.length = end - start;
      p.byteOf.reserve(p.length + 1);
      for (int i = start; i < end; ++i) {
        p.byteOf.push_back(static_cast<int>(p.utf8.size()));
        appendUtf8(p.utf8, text_[i]);
      }
      // The extra entry for the paragraph's end lets a caret behind the last character be looked
      // up.
      p.byteOf.push_back(static_cast<int>(p.utf8.size()));
      p.style = paragraphStyle(start, end);
      p.indent = p.style.bullet ? bulletIndent(p.style) : 0;
      p.layout = pango_layout_new(ctx);
      pango_layout_set_auto_dir(p.layout, FALSE);
      // Breaks at words, and inside a word when it alone is wider than the box.
      pango_layout_set_wrap(p.layout, PANGO_WRAP_WORD_CHAR);
      PangoFontDescription* pd = fontDescription(p.style);
      // Gives an empty paragraph, which has no runs, its line height.
      pango_layout_set_font_description(p.layout, pd);
      pango_layout_set_text(p.layout, p.utf8.data(), static_cast<int>(p.utf8.size()));
      PangoAttrList* attrs = pango_attr_list_new();
      for (int i = start; i < end;) {
        const Style& s = styleAt(i);
        int j = i + 1;
        while (j < end && styleAt(j).sameRun(s)) ++j;
        // The attributes count bytes from the start of the paragraph, not characters of the field.
        addRunAttributes(attrs, s, static_cast<unsigned>(p.byteOf[i - start]), static_cast<unsigned>(p.byteOf[j - start]));
        i = j;
      }
      pango_layout_set_attributes(p.layout, attrs);
      pango_attr_list_unref(attrs);
      if (p.style.bullet) {
        // The bullet looks like the first character of its paragraph, or like the paragraph's own
        // style when it is empty.
        const Style& first = p.length > 0 ? styleAt(start) : p.style;
        p.bullet = pango_layout_new(ctx);
        PangoFontDescription* bd = fontDescription(first);
        pango_layout_set_font_description(p.bullet, bd);
        pango_font_description_free(bd);
        pango_layout_set_text(p.bullet, "\xE2\x80\xA2", -1);
        PangoAttrList* ba = pango_attr_list_new();
        // The bullet sign takes three bytes in UTF-8.
        addRunAttributes(ba, first, 0, 3);
        pango_layout_set_attributes(p.bullet, ba);
        pango_attr_list_unref(ba);
      }
      pango_font_description_free(pd);
      L.paras.push_back(std::move(p));
      if (end >= n) break;
      start = end + 1;
    }
  }

  // Lines: wrap to the box, measure, place.
  L.lines.clear();
  double avail = boxW_ - 2 * GUTTER;
  double top = 0;
  L.textWidth = 0;
  for (size_t pi = 0; pi < L.paras.size(); ++pi) {
    auto& p = L.paras[pi];
    double w = avail - p.indent;
    // Pango reads -1 as no wrapping. A box narrower than its gutters gives a negative width here,
    // so the value is held at 1 or more to keep wrapping on.
    pango_layout_set_width(p.layout, wordWrap_ ? std::max(1, static_cast<int>(std::floor(w * kScale))) : -1);
    pango_layout_set_justify(p.layout, wordWrap_ && p.style.align == TextAlign::Justify);
    p.firstLine = static_cast<int>(L.lines.size());
    int index = 0;
    GSList* list = pango_layout_get_lines_readonly(p.layout);
    int count = static_cast<int>(g_slist_length(list));
    for (GSList* it = list; it; it = it->next, ++index) {
      auto* pl = static_cast<PangoLayoutLine*>(it->data);
      Layout::Line ln;
      ln.para = static_cast<int>(pi);
      ln.index = index;
      ln.line = pl;
      int c0 = p.charOfByte(pl->start_index), c1 = p.charOfByte(pl->start_index + pl->length);
      ln.start = p.start + c0;
      ln.length = c1 - c0;
      PangoRectangle logical;
      pango_layout_line_get_extents(pl, nullptr, &logical);
      double ascent = std::round(-logical.y / kScale);
      double descent = std::round((logical.height + logical.y) / kScale);
      ln.ascent = ascent;
      ln.height = std::max(1.0, ascent + descent);
      ln.width = logical.width / kScale;
      if (index < count - 1 && ln.length > 0) {
        // A line broken at white space does not count the white space it ends with.
        int last = c1;
        while (last > c0 && isSpaceChar(text_[p.start + last - 1])) --last;
        // Measures up to the right edge of the last character that is not white space, so centred
        // and right-aligned lines are placed by what is visible. A line of white space alone gets
        // width 0.
        if (last < c1) {
          int x = 0;
          if (last > c0) pango_layout_line_index_to_x(pl, p.byteOf[last - 1], TRUE, &x);
          ln.width = x / kScale;
        }
      }
      ln.leading = p.style.leading;
      ln.top = top;
      // Leading separates lines; the text height below ends with the last line's own height and
      // leaves its leading out.
      top += ln.height + ln.leading;
      L.textWidth = std::max(L.textWidth, ln.width + p.indent);
      double offset = 0;
      double room = avail - p.indent - ln.width;
      if (p.style.align == TextAlign::Center) offset = std::round(room / 2);
      else if (p.style.align == TextAlign::Right) offset = std::round(room);
      if (p.style.align == TextAlign::Justify && wordWrap_ && index < count - 1) offset = 0;
      ln.x = GUTTER + p.indent + offset;
      L.lines.push_back(ln);
    }
  }
  if (!L.lines.empty()) {
    const auto& last = L.lines.back();
    L.textHeight = last.top + last.height;
  } else {
    L.textHeight = 0;
  }
  // Cleared before clampScroll(), whose limits call ensureLayout() again; with the level still set
  // this would recurse without end.
  dirty_ = Dirty::None;
  clampScroll();
}

void TextField::clampScroll() const {
  int m = maxScrollV();
  scrollV_ = std::clamp(scrollV_, 1, m);
  scrollH_ = std::clamp(scrollH_, 0.0, maxScrollH());
}

double TextField::textWidth() const {
  ensureLayout();
  return layout_->textWidth;
}

double TextField::textHeight() const {
  ensureLayout();
  return layout_->textHeight;
}

int TextField::numLines() const {
  ensureLayout();
  return static_cast<int>(layout_->lines.size());
}

std::string TextField::getLineText(int line) const {
  ensureLayout();
  if (line < 0 || line >= static_cast<int>(layout_->lines.size())) return "";
  const auto& ln = layout_->lines[line];
  return toUtf8(std::u32string_view(text_).substr(ln.start, ln.length));
}

int TextField::getLineOffset(int line) const {
  ensureLayout();
  if (line < 0 || line >= static_cast<int>(layout_->lines.size())) return -1;
  // Offsets count characters of the whole text; -1 marks a line that does not exist.
  return layout_->lines[line].start;
}

int TextField::getLineLength(int line) const {
  ensureLayout();
  if (line < 0 || line >= static_cast<int>(layout_->lines.size())) return -1;
  return layout_->lines[line].length;
}

int TextField::getLineIndexOfChar(int index) const {
  ensureLayout();
  if (index < 0 || index >= length()) return -1;
  const auto& lines = layout_->lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& ln = lines[i];
    int end = ln.start + ln.length;
    bool lastOfPara = i + 1 == lines.size() || lines[i + 1].para != ln.para;
    // The line break has an index too and belongs to the last line of its paragraph, hence the
    // extra test for index == end.
    if (index >= ln.start && (index < end || (lastOfPara && index == end))) return static_cast<int>(i);
  }
  return static_cast<int>(lines.size()) - 1;
}

// The layout must be current and the line in range; nothing is checked here.
double TextField::lineTopOf(int line) const { return layout_->lines[line].top; }

int TextField::getCharIndexAtPoint(double x, double y) const {
  ensureLayout();
  const auto& lines = layout_->lines;
  // From box to text coordinates: the first visible line sits just below the top gutter.
  double ty = y - GUTTER + lineTopOf(scrollV_ - 1);
  for (const auto& ln : lines) {
    // A point in the leading between two lines matches neither and ends in -1.
    if (ty < ln.top || ty >= ln.top + ln.height) continue;
    const auto& p = layout_->paras[ln.para];
    int idx = 0, trailing = 0;
    int px = static_cast<int>(std::lround((x - ln.x + scrollH_) * kScale));
    // Pango returns false when the point lies left or right of the line's text.
    if (!pango_layout_line_x_to_index(ln.line, px, &idx, &trailing)) return -1;
    int c = p.start + p.charOfByte(idx);
    return c < length() ? c : -1;
  }
  return -1;
}

// ---------------------------------------------------------------- scrolling

int TextField::maxScrollV() const {
  ensureLayout();
  const auto& lines = layout_->lines;
  if (lines.empty()) return 1;
  double visible = boxH_ - 2 * GUTTER;
  double bottom = lines.back().top + lines.back().height;
  for (size_t k = 0; k < lines.size(); ++k)
    if (bottom - lines[k].top <= visible + 0.01) return static_cast<int>(k) + 1;
  // Not even the last line fits, but it can still be scrolled to.
  return static_cast<int>(lines.size());
}

int TextField::scrollV() const {
  ensureLayout();
  return scrollV_;
}

void TextField::setScrollV(int line) {
  ensureLayout();
  int v = std::clamp(line, 1, maxScrollV());
  if (v == scrollV_) return;
  scrollV_ = v;
  invalidate();
  Event e(SCROLL);
  dispatchEvent(e);
}

int TextField::bottomScrollV() const {
  ensureLayout();
  const auto& lines = layout_->lines;
  double visible = boxH_ - 2 * GUTTER;
  double top = lines[scrollV_ - 1].top;
  int last = scrollV_;
  // Starts with the line after the first visible one, which counts as shown even when the box cuts
  // it. With lines of 20 in a space of 50 the second ends at 40 and fits, the third at 60 does
  // not.
  for (size_t k = scrollV_; k < lines.size(); ++k) {
    if (lines[k].top + lines[k].height - top <= visible + 0.01) last = static_cast<int>(k) + 1;
    else break;
  }
  return last;
}

double TextField::maxScrollH() const {
  ensureLayout();
  if (wordWrap_) return 0;
  // Rounded up to a whole pixel, so the end of the longest line can be reached in whole-pixel
  // steps.
  return std::max(0.0, std::ceil(layout_->textWidth - (boxW_ - 2 * GUTTER)));
}

double TextField::scrollH() const {
  ensureLayout();
  return scrollH_;
}

void TextField::setScrollH(double px) {
  if (!std::isfinite(px)) return;
  ensureLayout();
  double v = std::clamp(std::round(px), 0.0, maxScrollH());
  if (v == scrollH_) return;
  scrollH_ = v;
  invalidate();
  Event e(SCROLL);
  dispatchEvent(e);
}

int TextField::caretLine() const {
  ensureLayout();
  const auto& L = *layout_;
  for (size_t pi = 0; pi < L.paras.size(); ++pi) {
    const auto& p = L.paras[pi];
    // Both ends belong to the paragraph: a caret just before the line break is still on its last
    // line, and the next paragraph starts one character later.
    if (caret_ < p.start || caret_ > p.start + p.length) continue;
    int lineNo = 0, xPos = 0;
    pango_layout_index_to_line_x(p.layout, p.byteOf[caret_ - p.start], FALSE, &lineNo, &xPos);
    int count = pango_layout_get_line_count(p.layout);
    return p.firstLine + std::clamp(lineNo, 0, count - 1);
  }
  return static_cast<int>(L.lines.size()) - 1;
}

namespace {
// The caret's x inside its line (pixels from the line's left edge).
double caretXInLine(PangoLayout* layout, int byte) {
  int lineNo = 0, xPos = 0;
  pango_layout_index_to_line_x(layout, byte, FALSE, &lineNo, &xPos);
  return xPos / kScale;
}
}  // namespace

// Scrolls by the least amount that shows the caret, first by lines and then, without wrapping, by
// pixels. One SCROLL event covers both directions, and none is sent when nothing moved.
void TextField::scrollToCaret() {
  ensureLayout();
  const auto& L = *layout_;
  int line = caretLine();
  int before = scrollV_;
  double beforeH = scrollH_;
  if (line + 1 < scrollV_) {
    scrollV_ = line + 1;
  } else if (line + 1 > bottomScrollV()) {
    double visible = boxH_ - 2 * GUTTER;
    double bottom = L.lines[line].top + L.lines[line].height;
    int s = line + 1;
    while (s > 1 && bottom - L.lines[s - 2].top <= visible + 0.01) --s;
    scrollV_ = s;
  }
  if (!wordWrap_) {
    const auto& ln = L.lines[line];
    const auto& p = L.paras[ln.para];
    double cx = ln.x - GUTTER + caretXInLine(p.layout, p.byteOf[caret_ - p.start]);
    double visibleW = boxW_ - 2 * GUTTER;
    if (cx - scrollH_ > visibleW) scrollH_ = std::ceil(cx - visibleW);
    if (cx - scrollH_ < 0) scrollH_ = std::floor(cx);
  }
  clampScroll();
  if (before != scrollV_ || beforeH != scrollH_) {
    invalidate();
    Event e(SCROLL);
    dispatchEvent(e);
  }
}

// ---------------------------------------------------------------- input

bool TextField::hasFocus() const { return stage() && stage()->focus() == this; }

void TextField::setSelection(int begin, int end) {
  int n = length();
  // begin may be greater than end: the caret goes where end says and the anchor stays behind, as
  // after selecting backwards.
  anchor_ = std::clamp(begin, 0, n);
  caret_ = std::clamp(end, 0, n);
  invalidate();
}

void TextField::moveCaret(int index, bool extend) {
  caret_ = std::clamp(index, 0, length());
  // Without extending, the anchor follows the caret and the selection is empty.
  if (!extend) anchor_ = caret_;
  invalidate();
  scrollToCaret();
}

void TextField::userInsert(std::u32string text) {
  int b = selectionBeginIndex(), e = selectionEndIndex();
  if (maxChars_ > 0) {
    // Selected characters are replaced, so they count as free room: with a limit of 10, a full
    // field and 3 selected, 3 may be typed. Longer input is cut to fit.
    int room = maxChars_ - (length() - (e - b));
    if (room <= 0) return;
    if (static_cast<int>(text.size()) > room) text.resize(room);
  }
  if (text.empty()) return;
  replaceRange(b, e, text, insertStyle(b, e));
  // replaceRange() can leave an anchor at the start of the old selection, so both ends are set
  // behind the new text.
  caret_ = anchor_ = b + static_cast<int>(text.size());
  changed(Dirty::All);
  scrollToCaret();
  // Sent last, when text, caret and scroll position are final, so a listener may read or change
  // the field.
  Event ev(CHANGE, true);
  dispatchEvent(ev);
}

void TextField::userDelete(int begin, int end) {
  if (begin >= end) return;
  // No characters go in, so the style index is not used; 0 is just a valid one.
  replaceRange(begin, end, U"", 0);
  caret_ = anchor_ = begin;
  changed(Dirty::All);
  scrollToCaret();
  Event ev(CHANGE, true);
  dispatchEvent(ev);
}

void TextField::handleTextInput(std::string_view utf8) {
  if (type_ != TextFieldType::Input) return;
  std::u32string t = plainToField(utf8);
  std::u32string kept;
  for (char32_t c : t) {
    // Line breaks in typed or pasted text are left out of a single-line field, joining its lines.
    if (c == '\n' && !multiline_) continue;
    kept += c;
  }
  userInsert(std::move(kept));
}

// Returns whether the key was used. Letters do not come through here but through
// handleTextInput().
bool TextField::handleKeyDown(unsigned keyCode, bool shift, bool ctrl) {
  if (type_ != TextFieldType::Input) return false;
  int b = selectionBeginIndex(), e = selectionEndIndex();
  switch (keyCode) {
    case 8:  // Backspace
      // An existing selection is removed as a whole; without one a single character goes.
      if (b < e) userDelete(b, e);
      else if (caret_ > 0) userDelete(caret_ - 1, caret_);
      return true;
    case 46:  // Delete
      if (b < e) userDelete(b, e);
      else if (caret_ < length()) userDelete(caret_, caret_ + 1);
      return true;
    case 37:  // Left
      // Without Shift an arrow key first collapses the selection to its near end instead of moving
      // a step.
      if (!shift && b < e) moveCaret(b, false);
      else moveCaret(caret_ - 1, shift);
      return true;
    case 39:  // Right
      if (!shift && b < e) moveCaret(e, false);
      else moveCaret(caret_ + 1, shift);
      return true;
    case 36:  // Home
    case 35: {  // End
      if (ctrl) {
        moveCaret(keyCode == 36 ? 0 : length(), shift);
        return true;
      }
      ensureLayout();
      int line = caretLine();
      const auto& lines = layout_->lines;
      const auto& ln = lines[line];
      int target = ln.start;
      if (keyCode == 35) {
        target = ln.start + ln.length;
        bool lastOfPara = line + 1 == static_cast<int>(lines.size()) || lines[line + 1].para != ln.para;
        // A wrapped line ends before the space it broke at, so the caret stays on that line.
        if (!lastOfPara && ln.length > 0 && isSpaceChar(text_[target - 1])) --target;
      }
      moveCaret(target, shift);
      return true;
    }
    case 38:  // Up
    case 40: {  // Down
      ensureLayout();
      const auto& L = *layout_;
      int line = caretLine();
      int to = line + (keyCode == 38 ? -1 : 1);
      // Up on the first line goes to the start of the text, and Down on the last line goes to its
      // end.
      if (to < 0) {
        moveCaret(0, shift);
        return true;
      }
      if (to >= static_cast<int>(L.lines.size())) {
        moveCaret(length(), shift);
        return true;
      }
      const auto& from = L.lines[line];
      const auto& fp = L.paras[from.para];
      // Both lines are placed in the same box coordinates, so the caret keeps its horizontal place
      // even when their alignment or indent differs. Scrolling shifts both alike and can be left
      // out.
      double x = from.x + caretXInLine(fp.layout, fp.byteOf[caret_ - fp.start]);
      const auto& tl = L.lines[to];
      const auto& tp = L.paras[tl.para];
      int idx = 0, trailing = 0;
      pango_layout_line_x_to_index(tl.line, static_cast<int>(std::lround((x - tl.x) * kScale)), &idx, &trailing);
      // trailing is above 0 when x falls in the far half of a character, which puts the caret
      // behind it.
      int c = tp.start + tp.charOfByte(idx) + trailing;
      moveCaret(std::clamp(c, tl.start, tl.start + tl.length), shift);
      return true;
    }
    case 13:  // Enter
      // Not used in a single-line field, so the caller can tell that Enter was left over.
      if (!multiline_) return false;
      userInsert(U"\n");
      return true;
    default: return false;
  }
}

void TextField::onMouseDown(const Event& e) {
  if (type_ != TextFieldType::Input) return;
  const auto* m = e.as<MouseEvent>();
  if (!m) return;
  // Focus is taken first, so listeners of the focus events run before the caret moves.
  if (Stage* s = stage()) s->setFocus(this);
  ensureLayout();
  const auto& L = *layout_;
  double ty = m->localY - GUTTER + lineTopOf(scrollV_ - 1);
  // A click below the text takes the last line. Testing just the lower edge of each line gives a
  // click above the text, or in the leading between lines, to the next line down.
  int line = static_cast<int>(L.lines.size()) - 1;
  for (size_t i = 0; i < L.lines.size(); ++i) {
    if (ty < L.lines[i].top + L.lines[i].height) {
      line = static_cast<int>(i);
      break;
    }
  }
  const auto& ln = L.lines[line];
  const auto& p = L.paras[ln.para];
  int idx = 0, trailing = 0;
  pango_layout_line_x_to_index(ln.line, static_cast<int>(std::lround((m->localX - ln.x + scrollH_) * kScale)), &idx,
                               &trailing);
  int c = p.start + p.charOfByte(idx) + trailing;
  // With Shift held the anchor stays and the click extends the selection.
  moveCaret(std::clamp(c, ln.start, ln.start + ln.length), m->shiftKey);
}

// ---------------------------------------------------------------- drawing and hits

bool TextField::hitTestContent(Point local, bool) const {
  // The whole box reacts, not just the glyphs, so an empty field can be clicked.
  return local.x >= 0 && local.y >= 0 && local.x < boxW_ && local.y < boxH_;
}

namespace {
void setRgb(cairo_t* cr, std::uint32_t rgb, double alpha = 1) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}
}  // namespace

void TextField::paintContent(cairo_t* cr, const PaintContext&) const {
  // Written as negated comparisons so that a size that is not a number is refused too.
  if (!cr || !(boxW_ > 0) || !(boxH_ > 0)) return;
  ensureLayout();
  const auto& L = *layout_;
  cairo_save(cr);
  if (background_) {
    cairo_rectangle(cr, 0, 0, boxW_, boxH_);
    setRgb(cr, backgroundColor_);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 0, boxW_, boxH_);
  cairo_clip(cr);

  bool focused = type_ == TextFieldType::Input && hasFocus();
  double scrollTop = L.lines[scrollV_ - 1].top;
  int selB = selectionBeginIndex(), selE = selectionEndIndex();
  // Starts at the first visible line and stops at the first that begins below the box, so long
  // texts cost no more than what is shown.
  for (size_t i = scrollV_ - 1; i < L.lines.size(); ++i) {
    const auto& ln = L.lines[i];
    double top = GUTTER + ln.top - scrollTop;
    if (top >= boxH_) break;
    const auto& p = L.paras[ln.para];
    double x = ln.x - scrollH_;
    if (focused && selB < selE && selE > ln.start && selB < ln.start + ln.length) {
      int b = std::max(selB, ln.start) - p.start, e = std::min(selE, ln.start + ln.length) - p.start;
      int* ranges = nullptr;
      int n = 0;
      // One line can give several ranges when text directions mix. Pango allocates the array of
      // start and end pairs, and it is released below.
      pango_layout_line_get_x_ranges(ln.line, p.byteOf[b], p.byteOf[e], &ranges, &n);
      setRgb(cr, 0x3399FF, 0.4);
      for (int k = 0; k < n; ++k)
        cairo_rectangle(cr, x + ranges[2 * k] / kScale, top, (ranges[2 * k + 1] - ranges[2 * k]) / kScale, ln.height);
      cairo_fill(cr);
      g_free(ranges);
    }
    double baseline = top + ln.ascent;
    cairo_move_to(cr, x, baseline);
    pango_cairo_show_layout_line(cr, ln.line);
    if (ln.index == 0 && p.bullet) {
      // The bullet stands in the indent, a quarter of the text size from the gutter: 3 pixels at
      // size 12.
      cairo_move_to(cr, GUTTER + std::round(p.style.size * 0.25) - scrollH_, baseline);
      pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(p.bullet, 0));
    }
  }

  if (focused) {
    int line = caretLine();
    const auto& ln = L.lines[line];
    const auto& p = L.paras[ln.para];
    double top = GUTTER + ln.top - scrollTop;
    double cx = ln.x - scrollH_ + caretXInLine(p.layout, p.byteOf[caret_ - p.start]);
    std::uint32_t color = caret_ > 0 ? styleAt(caret_ - 1).color : (length() > 0 ? styleAt(0).color : default_.color);
    // A caret behind a line that fills the box would be clipped away, so it is held at the inner
    // right edge.
    cx = std::min(std::floor(cx), boxW_ - GUTTER);
    cairo_rectangle(cr, cx, top, 1, ln.height);
    setRgb(cr, color);
    cairo_fill(cr);
  }
  cairo_restore(cr);

  // Drawn after the clip is restored. The half-pixel inset centres the one-pixel stroke on a pixel
  // row, so at scale 1 it stays sharp and inside the box.
  if (border_) {
    cairo_save(cr);
    cairo_rectangle(cr, 0.5, 0.5, std::max(0.0, boxW_ - 1), std::max(0.0, boxH_ - 1));
    cairo_set_line_width(cr, 1);
    setRgb(cr, borderColor_);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

}  // namespace vintrel::platform
