/*
 * Turns an XML catalogue into a library manifest and the encoded sounds and pictures that go with
 * it. Reader hands out checked attribute values and throws a Failure with the line of the element
 * when one is wrong. Generator::run walks the catalogue in order and passes each element to the
 * method for its kind, which appends to the manifest document, to the list of file entries, or to
 * both. Symbol names are recorded as they are defined, which catches duplicates and lets later
 * elements refer back. The register list is built last, when every symbol is known, and then the
 * document is turned into text.
 */
#include "catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "art.h"
#include "gen-voices/speech.h"
#include "platform/bitmap_data.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "player/media/manifest.h"
#include "player/media/symbol_space.h"

namespace vintrel::genlibs {

// --- reading

int Reader::lineOf(pugi::xml_node n) const {
  auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, n.offset_debug()));
  offset = std::min(offset, _source.size());
  return 1 + static_cast<int>(std::count(_source.begin(), _source.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Never returns. Callers rely on that and go on to use the values they checked without a further
// test.
void Reader::fail(pugi::xml_node n, const std::string& text) const { throw Failure{text, lineOf(n)}; }

double Reader::number(pugi::xml_node n, const char* name, double def) const {
  auto a = n.attribute(name);
  if (!a) return def;
  char* end = nullptr;
  // The whole text has to be consumed: "12px" stops at the p and fails, as do an empty value,
  // "inf" and "nan". A missing attribute is no error and gives the default.
  double v = std::strtod(a.value(), &end);
  if (!*a.value() || !end || *end || !std::isfinite(v))
    fail(n, std::string("<") + n.name() + "> " + name + "=\"" + a.value() + "\" is no number");
  return v;
}

int Reader::whole(pugi::xml_node n, const char* name, int def, int lo, int hi) const {
  double v = number(n, name, def);
  // The range is tested on the double, before the cast, so a huge value is reported and not
  // converted. The default passes through the same test.
  if (v != std::floor(v) || v < lo || v > hi)
    fail(n, std::string("<") + n.name() + "> " + name + " must be a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi));
  return static_cast<int>(v);
}

namespace {
// Reads one to six hex digits, bare or after "#" or "0x". Short forms are not expanded: "#FFF" is
// 0x000FFF. On failure out may hold a partial value, so it is to be used only after a true result.
bool parseColor(std::string_view s, std::uint32_t& out) {
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  if (s.empty() || s.size() > 6) return false;
  out = 0;
  for (char c : s) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) return false;
    out = out * 16 + static_cast<std::uint32_t>(v);
  }
  return true;
}
}  // namespace

std::uint32_t Reader::color(pugi::xml_node n, const char* name, std::uint32_t def) const {
  auto a = n.attribute(name);
  if (!a) return def;
  std::uint32_t c;
  if (!parseColor(a.value(), c)) fail(n, std::string("<") + n.name() + "> " + name + "=\"" + a.value() + "\" is no colour");
  return c;
}

std::string Reader::className(pugi::xml_node n, std::string_view text) const {
  // Plain ASCII comparisons keep the result independent of the locale. Class names also become
  // parts of file names, so the narrow alphabet keeps slashes and dots out of those paths.
  bool ok = !text.empty() && !(text[0] >= '0' && text[0] <= '9') &&
            std::all_of(text.begin(), text.end(), [](char c) {
              return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            });
  if (!ok) fail(n, "\"" + std::string(text) + "\" is no usable class name (letters, digits and _ only)");
  return std::string(text);
}

// --- colours and text

std::string fmt(double v) {
  std::ostringstream s;
  // Ten significant digits hide the rounding residue of binary fractions, so 0.1 + 0.2 is written
  // as 0.3, and a whole number appears without a decimal point.
  s.precision(10);
  s << v;
  return s.str();
}

std::string hex(std::uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
  return buf;
}

// Splits at spaces, commas and line breaks. Runs of separators count as one, so no empty word is
// returned and an empty text gives an empty list.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == ',' || c == '\n' || c == '\t' || c == '\r') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::uint32_t colorFor(const std::string& name) {
  // A hue of its own from the name; saturation and lightness in a band that carries white text.
  std::uint32_t hash = 2166136261u;
  // The FNV-1a hash. It depends on the bytes of the name alone, so a symbol keeps its colour from
  // run to run.
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  // Different parts of the hash feed the three values: hue from 0 to just under 6, counted in
  // sixths of the circle, saturation 0.45 to 0.64 and lightness 0.36 to 0.47.
  const double hue = (hash % 360) / 60.0, sat = 0.45 + ((hash >> 9) % 20) / 100.0, light = 0.36 + ((hash >> 17) % 12) / 100.0;
  // The usual HSL to RGB conversion. Hue 0, saturation 0.5 and lightness 0.4 give a chroma of 0.4
  // and x = 0; with m = 0.2 the channels become 0.6, 0.2 and 0.2, which is 0x993333.
  const double chroma = (1 - std::fabs(2 * light - 1)) * sat, x = chroma * (1 - std::fabs(std::fmod(hue, 2) - 1));
  double r = 0, g = 0, b = 0;
  // The whole part of the hue picks the sixth of the circle, and with it which channel gets the
  // chroma and which the in-between value; the default is the last sixth.
  switch (static_cast<int>(hue)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  const double m = light - chroma / 2;
  auto ch = [&](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255)); };
  return (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// Takes each channel to three fifths, rounding down: 255 becomes 153 and 100 becomes 60. Black
// stays black.
std::uint32_t darker(std::uint32_t c) {
  auto ch = [&](int shift) { return ((c >> shift) & 0xFF) * 3 / 5; };
  return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Moves each channel two fifths of the way to 255: 100 gains 62 and becomes 162. White stays
// white.
std::uint32_t lighter(std::uint32_t c) {
  auto ch = [&](int shift) {
    auto v = (c >> shift) & 0xFF;
    return v + (255 - v) * 2 / 5;
  };
  return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Weights the channels by how bright they look. Pure green comes to 149.7 and still counts as
// dark, yellow to about 226 and counts as light.
bool lightColor(std::uint32_t c) {
  double l = 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
  return l > 150;
}

// --- the generator

void Generator::run() {
  file = _cat.attribute("file").value();
  if (file.empty()) _in.fail(_cat, "<catalogue> names no file");
  // The resolved path has to equal the text as written, so a name that resolves to some other
  // spelling is refused too. The same text later forms the addresses of voices.
  auto resolved = platform::resolveGamePath("", file);
  if (!resolved || *resolved != file) _in.fail(_cat, "file=\"" + file + "\" is no plain path inside the game folder");
  pugi::xml_node lib = _doc.append_child("library");
  lib.append_attribute("format") = media::kAlbFormatVersion;
  std::string root = _cat.attribute("root").as_string("library");
  if (root != "library" && root != "movie") _in.fail(_cat, "root=\"" + root + "\" is neither library nor movie");
  lib.append_attribute("root") = root.c_str();
  lib.append_attribute("class") = _in.className(_cat, _cat.attribute("class").value()).c_str();
  // Parsing serves as a check here; the manifest receives the text as it was written.
  if (auto t = _cat.attribute("trace")) {
    media::TraceWording wording;
    if (!media::parseTraceWording(t.value(), wording)) _in.fail(_cat, "trace=\"" + std::string(t.value()) + "\" is none of A, B, C and silent");
    lib.append_attribute("trace") = t.value();
  }
  if (auto v = _cat.attribute("validate")) lib.append_attribute("validate") = v.value();

  std::vector<std::tuple<std::string, std::string, pugi::xml_node>> order;  // kind, class, entry
  pugi::xml_node explicitRegister;
  // An entry with register="false" is still defined and written to the manifest, but stays out of
  // the automatic register list.
  auto listed = [&](pugi::xml_node e, const std::string& kind, const std::string& cls) {
    if (e.attribute("register").as_bool(true)) order.emplace_back(kind, cls, e);
  };
  for (auto e : _cat.children()) {
    if (e.type() != pugi::node_element) continue;
    std::string_view name = e.name();
    if (name == "register") {
      // Kept for after the loop, because it may name symbols that are defined further down.
      explicitRegister = e;
    } else if (name == "clip") {
      std::string cls = _in.className(e, e.attribute("class").value());
      clip(lib, e, cls);
      listed(e, "clip", cls);
    } else if (name == "clips") {
      for (const auto& w : words(e.attribute("names").value())) {
        std::string cls = _in.className(e, w);
        clip(lib, e, cls);
        listed(e, "clip", cls);
      }
    } else if (name == "sound") {
      std::string cls = _in.className(e, e.attribute("class").value());
      sound(lib, e, cls, 0);
      listed(e, "sound", cls);
    } else if (name == "sounds") {
      // The position in the list is passed on so that sounds sharing one set of notes can be told
      // apart by pitch.
      int i = 0;
      for (const auto& w : words(e.attribute("names").value())) {
        std::string cls = _in.className(e, w);
        sound(lib, e, cls, i++);
        listed(e, "sound", cls);
      }
    } else if (name == "again") {
      // A symbol defined above, registered once more at this place of the list.
      std::string cls = _in.className(e, e.attribute("class").value());
      // The kind comes from the earlier definition. The entry goes into the order directly, so
      // this can also register a symbol whose own entry has register="false".
      auto it = _defined.find(cls);
      if (it == _defined.end()) _in.fail(e, "<again> registers " + cls + ", which the catalogue does not define above");
      order.emplace_back(it->second, cls, e);
    } else if (name == "image") {
      image(e);
    } else if (name == "program") {
      program(lib, e);
    } else {
      _in.fail(e, "unknown catalogue element <" + std::string(name) + ">");
    }
  }
  // A movie root gets no register element, and registered stays empty for it.
  if (root == "library") {
    // Put in front of the definitions, although it can be filled only after they have all been
    // read.
    pugi::xml_node reg = lib.prepend_child("register");
    if (explicitRegister) {
      for (auto c : explicitRegister.children()) {
        if (c.type() != pugi::node_element) continue;
        std::string kind = c.name();
        if (kind == "clip" || kind == "sound") {
          std::string cls = _in.className(c, c.attribute("class").value());
          // Names the player itself provides may be registered without a definition in the
          // catalogue.
          if (!_defined.count(cls) && !media::SymbolSpace::isPlayerName(cls))
            _in.fail(c, "<register> names " + cls + ", which the catalogue does not define");
          // The id, where one is given, is the name recorded, and the class otherwise. Elements of
          // other kinds are copied below without these checks.
          registered[kind].insert(c.attribute("id").empty() ? cls : std::string(c.attribute("id").value()));
        }
        reg.append_copy(c);
      }
    } else {
      for (const auto& [kind, cls, e] : order) {
        reg.append_child(kind.c_str()).append_attribute("class") = cls.c_str();
        registered[kind].insert(cls);
      }
    }
  }
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The declaration is written by hand above, so pugixml is told to leave out its own.
  _doc.save(out, "", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);  // a line per element
  manifestText = out.str();
}

void Generator::define(pugi::xml_node e, const std::string& cls, const char* kind) {
  // emplace leaves an existing name alone and reports it. Clips, sounds and the parts of the art
  // share this one set of names, so a clip and a sound cannot have the same name.
  if (!_defined.emplace(cls, kind).second) _in.fail(e, cls + " is defined twice in this catalogue");
}

// Works in a fixed order: spans are gathered, the length is found, open spans are closed, and then
// the art and the actions are written. The art needs final frame ranges, so it cannot come
// earlier.
void Generator::clip(pugi::xml_node lib, pugi::xml_node e, const std::string& cls) {
  define(e, cls, "clip");
  pugi::xml_node c = lib.append_child("clip");
  c.append_attribute("class") = cls.c_str();
  if (auto b = e.attribute("behaviour")) c.append_attribute("behaviour") = b.value();

  // The mere presence of a puppet attribute counts, whatever it holds. The text is copied into art
  // before the temporary from defaultArt goes away.
  const std::string art = e.attribute("art").as_string(defaultArt(cls, e.attribute("puppet")).c_str());
  static const char* const kinds[] = {"background", "backdrop", "puppet", "item", "box", "none"};
  if (std::find_if(std::begin(kinds), std::end(kinds), [&](const char* k) { return art == k; }) == std::end(kinds))
    _in.fail(e, "art=\"" + art + "\" is none of background, backdrop, puppet, item, box and none");

  // Frames and label spans: puppets one span per state and view, items their two frames, then
  // the entry's own labels.
  std::vector<Span> spans;
  // Reads a whole number from 1 to the frame limit and refuses trailing characters. It serves for
  // state lengths, start frames and view numbers alike.
  auto count = [&](const std::string& text) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 1 || v > media::ManifestLimits::kMaxFrames)
      _in.fail(e, "\"" + text + "\" is no frame count or number");
    return static_cast<int>(v);
  };
  // The first frame after the span added last. A span whose length is still open counts as one
  // frame, so "a@5 b" puts b at frame 6.
  auto next = [&] { return spans.empty() ? 1 : spans.back().first + std::max(1, spans.back().count); };
  if (art == "puppet") {
    std::vector<int> views;
    for (const auto& v : words(e.attribute("views").as_string("1 2 3 4 5"))) {
      views.push_back(count(v));
      if (views.back() > 8) _in.fail(e, "views run from 1 to 8");
    }
    // View by view, so that what a view shows in all its states is one placement.
    std::vector<std::pair<std::string, int>> states;
    for (const auto& state : words(e.attribute("puppet").as_string(kDefaultPuppetStates))) {
      std::string name = state;
      int n = 1;
      if (auto colon = state.find(':'); colon != std::string::npos) {
        name = state.substr(0, colon);
        n = count(state.substr(colon + 1));
      }
      states.emplace_back(name, n);
    }
    // Spans follow one another without gaps. With the default states a view takes 1 + 8 + 4 = 13
    // frames: rest1 is frame 1, move1 runs from 2 to 9, speak1 from 10 to 13, and rest2 is frame
    // 14. The five default views make 65 frames.
    for (int v : views)
      for (const auto& [name, n] : states) spans.push_back({name + std::to_string(v), next(), n, v, false, n});
  }
  std::string labels = e.attribute("labels").value();
  if (art == "item" && labels.empty()) labels = kItemLabels;
  for (const auto& l : words(labels)) {
    // Three forms are read: "name@5" starts at frame 5, "name:4" lasts 4 frames after the previous
    // span, and a bare name lasts one.
    Span s;
    if (auto at = l.find('@'); at != std::string::npos) {
      s.label = l.substr(0, at);
      s.first = count(l.substr(at + 1));
      s.count = 0;  // up to the next label
    } else if (auto colon = l.find(':'); colon != std::string::npos) {
      s.label = l.substr(0, colon);
      s.first = next();
      s.count = count(l.substr(colon + 1));
    } else {
      s.label = l;
      s.first = next();
    }
    s.loop = e.attribute("loop").as_bool(false);
    spans.push_back(s);
  }
  int frames = 1;
  // The clip reaches at least to the end of its furthest span; a frames attribute can lengthen it
  // but never cut a span off.
  for (const auto& s : spans) frames = std::max(frames, s.first + std::max(1, s.count) - 1);
  frames = std::max(frames, _in.whole(e, "frames", 1, 1, media::ManifestLimits::kMaxFrames));
  // Needed even though each number was checked by itself, because the lengths of many spans add
  // up.
  if (frames > media::ManifestLimits::kMaxFrames) _in.fail(e, cls + " would have more than 10000 frames");
  // "name@frame" spans reach up to the next span.
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].count == 0) {
      // In a clip of 10 frames, "a@1 b@6" gives a the frames 1 to 5 and b the frames 6 to 10. The
      // max keeps at least one frame when two spans start together.
      int following = i + 1 < spans.size() ? spans[i + 1].first : frames + 1;
      spans[i].count = std::max(1, following - spans[i].first);
    }
  }
  c.append_attribute("frames") = frames;
  for (const auto& s : spans) {
    auto l = c.append_child("label");
    l.append_attribute("name") = s.label.c_str();
    l.append_attribute("frame") = s.first;
  }

  // Goes through define, so a part that clashes with a symbol of the catalogue or with another
  // part is reported at this entry. It is not added to the register order.
  auto part = [&](const std::string& name) {
    define(e, _in.className(e, name), "clip");
    auto p = lib.append_child("clip");
    p.append_attribute("class") = name.c_str();
    return p;
  };
  // The job refers to the local spans and to the lambda's captures, so it must not be kept beyond
  // this call.
  const ArtJob job{_in, e, c, cls, frames, spans, part};
  if (art == "background") backgroundArt(job);
  else if (art == "backdrop") backdropArt(job);
  else if (art == "puppet") puppetArt(job);
  else if (art == "item") itemArt(job);
  else if (art == "box") boxArt(job);

  // Span ends: a span of one frame holds; a longer one loops or holds on its last frame.
  for (const auto& sp : spans) {
    auto a = c.append_child("action");
    // The action sits on the last frame of the span. Without it playback would run on into the
    // next label.
    a.append_attribute("frame") = sp.first + sp.count - 1;
    if (sp.loop && sp.count > 1) {
      a.append_attribute("do") = "gotoAndPlay";
      a.append_attribute("target") = sp.label.c_str();
    } else {
      a.append_attribute("do") = "stop";
    }
  }
  // Appended after the span actions, so on the last frame it follows a stop or a jump already
  // written there.
  if (e.attribute("complete").as_bool(false)) {
    auto a = c.append_child("action");
    a.append_attribute("frame") = frames;
    a.append_attribute("do") = "animComplete";
  }
  if (e.attribute("stop").as_bool(false)) {
    auto a = c.append_child("action");
    a.append_attribute("frame") = 1;
    a.append_attribute("do") = "stop";
  }
  // The catalogue's own elements, as they are.
  for (auto child : e.children())
    if (child.type() == pugi::node_element) c.append_copy(child);
}

namespace {

// A melody of its own for tune number `index`: a root that no other tune of the run shares and
// a phrase of the major pentatonic picked by the name, ending on the root so that it loops.
std::vector<double> melody(const std::string& name, int index) {
  static const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16};
  // Seventeen steps make an octave: index 0 is 196 Hz, index 1 about 204 and index 17 is 392.
  const double root = 196.0 * std::pow(2.0, index / 17.0);
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  std::vector<double> notes;
  for (int i = 0; i < 15; ++i) {
    // A linear congruential step; unsigned overflow is meant to wrap. The note is taken from the
    // upper half because the low bits of such a generator repeat after very few steps.
    h = h * 1103515245u + 12345u;
    int step = static_cast<int>((h >> 16) % 9);
    notes.push_back(step == 8 ? 0 : root * std::pow(2.0, scale[step] / 12.0));  // 8: a rest
  }
  // Fifteen picked notes and the root make sixteen, which is 3.52 seconds at the default 220 ms a
  // note.
  notes.push_back(root);
  return notes;
}

}  // namespace

void Generator::sound(pugi::xml_node lib, pugi::xml_node e, const std::string& cls, int index) {
  define(e, cls, "sound");
  const std::string kind = e.attribute("kind").as_string("effect");
  // Voices leave before any other attribute is read, so notes, ms, rate and format have no effect
  // on them.
  if (kind == "voice") return voice(lib, cls);
  if (kind != "effect" && kind != "tune") _in.fail(e, "kind=\"" + kind + "\" is none of effect, tune and voice");
  std::vector<double> notes;
  double ms, volume;
  int rate;
  std::string format;
  // Written notes take precedence over the kind: a tune with notes uses the defaults of this
  // branch and does not advance the tune counter.
  if (auto given = e.attribute("notes")) {
    // Notes as written; sounds of one <sounds> list each a semitone above the one before.
    const double shift = std::pow(2.0, (index % 12) / 12.0);
    // The shift starts over after twelve sounds. A note of 440 becomes about 466.2 at index 1,
    // while 0 stays 0 and remains a rest. The limit applies to the frequency as written, before
    // the shift.
    for (const auto& n : words(given.value())) {
      char* end = nullptr;
      double f = std::strtod(n.c_str(), &end);
      if (*end || !std::isfinite(f) || f < 0 || f > 20000) _in.fail(e, "\"" + n + "\" is no note frequency");
      notes.push_back(f * shift);
    }
    ms = _in.number(e, "ms", 300);
    volume = _in.number(e, "volume", 0.25);
    rate = _in.whole(e, "rate", 22050, 8000, 96000);
    format = e.attribute("format").as_string("wav");
  } else if (kind == "tune") {
    // The counter gives each tune its root in the order of generation, so inserting a tune changes
    // the pitch of those after it.
    notes = melody(cls, _counters.tunes++);
    ms = _in.number(e, "ms", 220);
    volume = _in.number(e, "volume", 0.18);
    rate = _in.whole(e, "rate", 22050, 8000, 96000);
    format = e.attribute("format").as_string("ogg");
  } else {
    // A tone of its own pitch: an eighth of a tone above the run's previous effect.
    notes.push_back(150.0 * std::pow(2.0, _counters.tones++ / 48.0));
    ms = _in.number(e, "ms", 200);
    volume = _in.number(e, "volume", 0.3);
    rate = _in.whole(e, "rate", 22050, 8000, 96000);
    format = e.attribute("format").as_string("wav");
  }
  // This is the length of one note; the whole sound lasts ms times the number of notes.
  if (ms < 10 || ms > 60000) _in.fail(e, "ms must lie between 10 and 60000");
  std::vector<float> samples;
  for (double f : notes) {
    // A rest is made as a silent tone of 1 Hz, so it takes up the same time as a note.
    auto tone = platform::SoundBuffer::tone(f > 0 ? f : 1, ms, rate, f > 0 ? volume : 0.0, 1);
    for (std::int64_t i = 0; i < tone->frames(); ++i) samples.push_back(tone->sample(i, 0));
  }
  auto buf = platform::SoundBuffer::fromSamples(std::move(samples), 1, rate);
  platform::SoundFileFormat ff;
  std::string ext;
  if (format == "ogg") ff = platform::SoundFileFormat::Ogg, ext = ".ogg";
  else if (format == "wav") ff = platform::SoundFileFormat::Wav, ext = ".wav";
  else _in.fail(e, "format=\"" + format + "\" is neither ogg nor wav");
  auto bytes = platform::encodeSound(*buf, ff, 0.2);
  // The encoder reports failure through an empty result, which must not end up as an empty file.
  if (bytes.empty()) _in.fail(e, "sound " + cls + " cannot be encoded");
  std::string path = "snd/" + cls + ext;
  // The bytes are held in a string, as for the other entries; the manifest refers to them by the
  // same path.
  entries.emplace_back(path, std::string(bytes.begin(), bytes.end()));
  auto s = lib.append_child("sound");
  s.append_attribute("class") = cls.c_str();
  s.append_attribute("file") = path.c_str();
}

// Uses a recorded line where one can be read, and otherwise a murmur of fitting length. Needs file
// to be set, since the address joins it with the class name.
void Generator::voice(pugi::xml_node lib, const std::string& cls) {
  const std::string address = file + ":" + cls;
  std::string path;
  if (auto s = _voices.spoken.find(address); s != _voices.spoken.end()) {
    // A recording that is missing or empty is no error: path stays empty and the murmur below
    // takes over.
    if (auto bytes = voices::readFile(s->second); bytes && !bytes->empty()) {
      path = "snd/" + cls + ".ogg";
      entries.emplace_back(path, std::move(*bytes));
    }
  }
  if (path.empty()) {
    auto line = _voices.lines.find(address);
    // The text of the line may be unknown; a null pointer then says so and the class name is still
    // passed.
    const int ms = voices::murmurLength(cls, line == _voices.lines.end() ? nullptr : &line->second);
    path = "snd/murmur-" + std::to_string(ms) + ".ogg";
    // Murmurs are named by their length alone, so voices of equal length share one file. The set
    // makes sure that it is encoded and added just once.
    if (_murmurs.insert(ms).second) {
      std::string bytes = voices::murmur(ms, _voices.cacheDir);
      // No catalogue entry is at hand here, so the failure carries 0 in place of a line.
      if (bytes.empty()) throw Failure{"the murmur of " + cls + " cannot be encoded", 0};
      entries.emplace_back(path, std::move(bytes));
    }
  }
  auto s = lib.append_child("sound");
  s.append_attribute("class") = cls.c_str();
  s.append_attribute("file") = path.c_str();
}

// Adds a picture to the file entries and nothing to the manifest; whatever uses it has to name its
// path.
void Generator::image(pugi::xml_node e) {
  std::string path = e.attribute("file").value();
  if (path.empty()) _in.fail(e, "<image> names no file");
  int w = _in.whole(e, "width", 64, 1, 16384), h = _in.whole(e, "height", 64, 1, 16384);
  // Exactly 2^24 pixels, such as 4096x4096, still pass.
  if (static_cast<long long>(w) * h > (1 << 24)) _in.fail(e, "image " + path + " has more than 2^24 pixels");
  // Each value falls back on the one before, so a single fill gives an even picture, and giving
  // just one alpha makes it evenly transparent.
  std::uint32_t from = _in.color(e, "from", _in.color(e, "fill", 0x808080));
  std::uint32_t to = _in.color(e, "to", from);
  double fromAlpha = _in.number(e, "fromAlpha", 1), toAlpha = _in.number(e, "toAlpha", fromAlpha);
  const bool vertical = std::string(e.attribute("gradient").as_string("vertical")) != "horizontal";
  platform::BitmapData bmp(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Runs from 0 in the first row or column to exactly 1 in the last, hence the division by one
      // less than the size. A side of one pixel would divide by zero and takes 0 instead.
      double t = vertical ? (h > 1 ? double(y) / (h - 1) : 0) : (w > 1 ? double(x) / (w - 1) : 0);
      // Worked in doubles because the second colour may be the smaller one. Halfway between 0 and
      // 255 is 127.5, which rounds to 128.
      auto mix = [&](int shift) {
        double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        return static_cast<std::uint32_t>(std::lround(a + (b - a) * t));
      };
      // Clamped after mixing, so alphas outside 0 to 1 cannot spill into the colour bits when the
      // pixel is packed.
      auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(fromAlpha + (toAlpha - fromAlpha) * t, 0.0, 1.0) * 255));
      bmp.setPixel32(x, y, (alpha << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0));
    }
  }
  auto png = bmp.toPng();
  if (png.empty()) _in.fail(e, "image " + path + " cannot be encoded");
  entries.emplace_back(path, std::string(png.begin(), png.end()));
}

}  // namespace vintrel::genlibs
