// vintrel-gen-libs CATALOGUE_DIR OUT_DIR
//
// Turns the library catalogues of the bundled game (one XML file per library, see
// docs/alb-format.md, "Catalogues") into .alb files with placeholder art: every clip symbol is a
// labelled shape with the frames and frame labels the data need, puppets get one span of frames
// per state and view, sounds are short generated tunes and tones, images are generated
// gradients. Elements of the library format inside a catalogue's clip are copied as they are, so
// movies with named parts (the interface and menu files) are written out in full.
//
// Each library is checked after packing; any problem fails the run (exit status 1). A file whose
// bytes did not change is not rewritten.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap_data.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "player/media/library_check.h"
#include "player/media/library_pack.h"
#include "player/media/manifest.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {

struct Failure {
  std::string text;
};

std::string fmt(double v) {
  std::ostringstream s;
  s.precision(10);
  s << v;
  return s.str();
}

std::string hex(std::uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
  return buf;
}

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

double number(pugi::xml_node n, const char* name, double def) {
  auto a = n.attribute(name);
  if (!a) return def;
  char* end = nullptr;
  double v = std::strtod(a.value(), &end);
  if (!end || *end || !std::isfinite(v)) throw Failure{std::string("<") + n.name() + "> " + name + "=\"" + a.value() + "\" is no number"};
  return v;
}

std::uint32_t colorOf(pugi::xml_node n, const char* name, std::uint32_t def) {
  auto a = n.attribute(name);
  if (!a) return def;
  std::uint32_t c;
  if (!parseColor(a.value(), c)) throw Failure{std::string("<") + n.name() + "> " + name + "=\"" + a.value() + "\" is no colour"};
  return c;
}

// A stable colour per name, so the placeholder art tells symbols apart.
std::uint32_t colorFor(const std::string& name) {
  static const std::uint32_t palette[] = {0x3A6EA5, 0x8E5A9B, 0x4F8A5B, 0xB5653A, 0x6A7F2A, 0x2F7F86,
                                          0xA03C5A, 0x7A6A4F, 0x4D5FA8, 0x9A7B1F, 0x5B4B8A, 0x3F8F6F};
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return palette[h % (sizeof palette / sizeof palette[0])];
}

std::uint32_t darker(std::uint32_t c) {
  auto ch = [&](int shift) { return ((c >> shift) & 0xFF) * 3 / 5; };
  return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

std::uint32_t lighter(std::uint32_t c) {
  auto ch = [&](int shift) { auto v = (c >> shift) & 0xFF; return v + (255 - v) * 2 / 5; };
  return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

bool lightColor(std::uint32_t c) {
  double l = 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
  return l > 150;
}

// One label span of a generated clip.
struct Span {
  std::string label;
  int first = 1, count = 1;
  int view = 0;  // puppet view 1..8, 0 for none
  bool loop = false;
};

class Generator {
 public:
  Generator(pugi::xml_node catalogue, const fs::path& source) : _cat(catalogue), _source(source) {}

  // The library's path in the game folder, its manifest and its entries.
  std::string file;
  std::string manifestText;
  media::LibraryEntries entries;

  void run() {
    file = _cat.attribute("file").value();
    if (file.empty()) throw Failure{"<catalogue> names no file"};
    auto resolved = platform::resolveGamePath("", file);
    if (!resolved || *resolved != file) throw Failure{"file=\"" + file + "\" is no plain path inside the game folder"};
    pugi::xml_node lib = _doc.append_child("library");
    lib.append_attribute("format") = media::kAlbFormatVersion;
    std::string root = _cat.attribute("root").as_string("library");
    lib.append_attribute("root") = root.c_str();
    lib.append_attribute("class") = _cat.attribute("class").value();
    if (auto t = _cat.attribute("trace")) lib.append_attribute("trace") = t.value();
    if (auto v = _cat.attribute("validate")) lib.append_attribute("validate") = v.value();

    std::vector<std::pair<std::string, std::string>> autoRegister;  // kind, class
    pugi::xml_node explicitRegister;
    for (auto e : _cat.children()) {
      if (e.type() != pugi::node_element) continue;
      std::string_view name = e.name();
      if (name == "register") {
        explicitRegister = e;
      } else if (name == "clip") {
        std::string cls = e.attribute("class").value();
        clip(lib, e, cls);
        autoRegister.emplace_back("clip", cls);
      } else if (name == "clips") {
        for (const auto& cls : words(e.attribute("names").value())) {
          clip(lib, e, cls);
          autoRegister.emplace_back("clip", cls);
        }
      } else if (name == "sound") {
        std::string cls = e.attribute("class").value();
        sound(lib, e, cls, 0);
        autoRegister.emplace_back("sound", cls);
      } else if (name == "sounds") {
        int i = 0;
        for (const auto& cls : words(e.attribute("names").value())) {
          sound(lib, e, cls, i++);
          autoRegister.emplace_back("sound", cls);
        }
      } else if (name == "image") {
        image(e);
      } else {
        throw Failure{"unknown catalogue element <" + std::string(name) + ">"};
      }
    }
    if (root == "library") {
      pugi::xml_node reg = lib.prepend_child("register");
      if (explicitRegister) {
        for (auto c : explicitRegister.children()) reg.append_copy(c);
      } else {
        for (const auto& [kind, cls] : autoRegister) reg.append_child(kind.c_str()).append_attribute("class") = cls.c_str();
      }
    }
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    _doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    manifestText = out.str();
  }

 private:
  static int intAttr(pugi::xml_node n, const char* name, int def) {
    double v = number(n, name, def);
    if (v != std::floor(v) || v < 0 || v > 100000) throw Failure{std::string(name) + " must be a whole number"};
    return static_cast<int>(v);
  }

  void clip(pugi::xml_node lib, pugi::xml_node e, const std::string& cls) {
    if (!media::isUsableSymbolName(cls)) throw Failure{"a clip without a usable class name"};
    pugi::xml_node c = lib.append_child("clip");
    c.append_attribute("class") = cls.c_str();
    if (auto b = e.attribute("behaviour")) c.append_attribute("behaviour") = b.value();

    // Frames and label spans.
    std::vector<Span> spans;
    const bool puppet = e.attribute("puppet");
    if (puppet) {
      std::vector<int> views;
      for (const auto& v : words(e.attribute("views").as_string("1 2 3 4 5"))) views.push_back(std::stoi(v));
      int frame = 1;
      for (const auto& state : words(e.attribute("puppet").value())) {
        std::string name = state;
        int count = 1;
        if (auto colon = state.find(':'); colon != std::string::npos) {
          name = state.substr(0, colon);
          count = std::max(1, std::stoi(state.substr(colon + 1)));
        }
        for (int v : views) {
          spans.push_back({name + std::to_string(v), frame, count, v, count > 1});
          frame += count;
        }
      }
    }
    for (const auto& l : words(e.attribute("labels").value())) {
      Span s;
      if (auto at = l.find('@'); at != std::string::npos) {
        s.label = l.substr(0, at);
        s.first = std::max(1, std::stoi(l.substr(at + 1)));
        s.count = 0;  // up to the next label
      } else if (auto colon = l.find(':'); colon != std::string::npos) {
        s.label = l.substr(0, colon);
        s.first = spans.empty() ? 1 : spans.back().first + std::max(1, spans.back().count);
        s.count = std::max(1, std::stoi(l.substr(colon + 1)));
      } else {
        s.label = l;
        s.first = spans.empty() ? 1 : spans.back().first + std::max(1, spans.back().count);
        s.count = 1;
      }
      s.loop = e.attribute("loop").as_bool(false);
      spans.push_back(s);
    }
    int frames = 1;
    for (const auto& s : spans) frames = std::max(frames, s.first + std::max(1, s.count) - 1);
    frames = std::max(frames, intAttr(e, "frames", 1));
    // "name@frame" spans reach up to the next span.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    for (size_t i = 0; i < spans.size(); ++i) {
      if (spans[i].count == 0) {
        int next = i + 1 < spans.size() ? spans[i + 1].first : frames + 1;
        spans[i].count = std::max(1, next - spans[i].first);
      }
    }
    c.append_attribute("frames") = frames;
    for (const auto& s : spans) {
      auto l = c.append_child("label");
      l.append_attribute("name") = s.label.c_str();
      l.append_attribute("frame") = s.first;
    }

    // Placeholder art.
    const std::string art = e.attribute("art").as_string(defaultArt(cls).c_str());
    if (art == "background" || art == "backdrop") {
      if (art == "background") background(c, e, cls, frames);
      else backdrop(c, e, cls, frames);
    } else {
      boxArt(c, e, cls, art, spans, frames, puppet);
    }
    spanEnds(c, e, spans, frames);
  }

  // The kind of placeholder a symbol gets when its catalogue entry names none.
  static std::string defaultArt(const std::string& cls) {
    return cls.rfind("Fondo", 0) == 0 ? "background" : "box";
  }

  // Appends a shape placement over the whole clip.
  static pugi::xml_node shapeOver(pugi::xml_node c, int frames) {
    auto s = c.append_child("shape");
    s.append_attribute("to") = frames;
    s.append_attribute("mouse") = 0;
    return s;
  }
  static void filledRect(pugi::xml_node s, std::uint32_t color, double alpha, double x, double y, double w, double h) {
    auto f = s.append_child("fill");
    f.append_attribute("color") = hex(color).c_str();
    f.append_attribute("alpha") = fmt(alpha).c_str();
    auto r = s.append_child("rect");
    r.append_attribute("x") = fmt(x).c_str();
    r.append_attribute("y") = fmt(y).c_str();
    r.append_attribute("width") = fmt(w).c_str();
    r.append_attribute("height") = fmt(h).c_str();
    s.append_child("endFill");
  }
  static pugi::xml_node label(pugi::xml_node c, int frames, const std::string& text, double x, double y, double w,
                              double size, std::uint32_t ink, bool bold) {
    auto t = c.append_child("text");
    t.append_attribute("to") = frames;
    t.append_attribute("x") = fmt(x).c_str();
    t.append_attribute("y") = fmt(y).c_str();
    t.append_attribute("width") = fmt(w).c_str();
    t.append_attribute("height") = fmt(size * 1.6).c_str();
    t.append_attribute("font") = "_sans";
    t.append_attribute("size") = fmt(size).c_str();
    if (bold) t.append_attribute("bold") = 1;
    t.append_attribute("color") = hex(ink).c_str();
    t.append_attribute("align") = "center";
    t.append_attribute("mouse") = 0;
    t.append_attribute("text") = text.c_str();
    return t;
  }

  // A room background: an open sky band at the top (transparent, so a backdrop plane shows
  // through), the wall down to the horizon, a horizon band, the floor, uprights at a regular
  // spacing (so a scrolling room visibly moves) and the room's name in large type.
  void background(pugi::xml_node c, pugi::xml_node e, const std::string& cls, int frames) {
    const double w = number(e, "width", 1280), h = number(e, "height", 752);
    if (w < 1 || h < 1 || w > 16384 || h > 16384) throw Failure{"a background must measure 1 to 16384 pixels a side"};
    const std::uint32_t wall = colorOf(e, "wall", colorOf(e, "color", colorFor(cls)));
    const std::uint32_t floor = colorOf(e, "floor", darker(wall));
    const std::uint32_t horizon = colorOf(e, "horizon", lighter(wall));
    const std::uint32_t upright = colorOf(e, "upright", darker(darker(wall)));
    const double sky = std::clamp(number(e, "sky", 0), 0.0, h);
    const double horizonY = std::clamp(number(e, "horizonY", std::round(h * 0.62)), sky, h);
    const double band = std::clamp(number(e, "horizonHeight", 14), 0.0, h - horizonY);
    const double spacing = number(e, "uprights", 160);
    if (spacing != 0 && spacing < 8) throw Failure{"uprights must be 0 (none) or a spacing of 8 pixels or more"};

    auto s = shapeOver(c, frames);
    filledRect(s, wall, 0, 0, 0, w, sky);  // the open sky: clear, but inside the bounds
    filledRect(s, wall, 1, 0, sky, w, horizonY - sky);
    filledRect(s, floor, 1, 0, horizonY, w, h - horizonY);
    if (spacing > 0) {
      const double uw = std::max(6.0, std::round(spacing / 8));
      for (double x = spacing / 2 - uw / 2; x < w; x += spacing) filledRect(s, upright, 1, x, sky, uw, horizonY - sky);
      // Floor boards meet the uprights, so the floor scrolls visibly too.
      for (double x = spacing / 2 - 1; x < w; x += spacing) filledRect(s, darker(floor), 1, x, horizonY, 2, h - horizonY);
    }
    filledRect(s, horizon, 1, 0, horizonY, w, band);

    const std::uint32_t ink = lightColor(wall) ? 0x000000 : 0xFFFFFF;
    const double size = std::clamp(number(e, "textSize", 72), 8.0, 400.0);
    const double wallMid = sky + (horizonY - sky) * 0.3;
    const std::string text = e.attribute("text").as_string(cls.c_str());
    const double fieldW = std::max(1.0, std::min(w, 1280.0) - 3);
    const double textX = std::clamp(number(e, "textX", w / 2) - fieldW / 2, 0.0, w - fieldW - 3);
    label(c, frames, text, textX + 3, wallMid - size * 0.8 + 3, fieldW, size, darker(darker(wall)), true);
    label(c, frames, text, textX, wallMid - size * 0.8, fieldW, size, ink, true);
  }

  // A backdrop (sky) plane: a vertical gradient with a row of far hills and its name.
  void backdrop(pugi::xml_node c, pugi::xml_node e, const std::string& cls, int frames) {
    const double w = number(e, "width", 1280), h = number(e, "height", 752);
    if (w < 1 || h < 1 || w > 16384 || h > 16384) throw Failure{"a backdrop must measure 1 to 16384 pixels a side"};
    const std::uint32_t top = colorOf(e, "top", colorOf(e, "color", 0x2C5C9A));
    const std::uint32_t bottom = colorOf(e, "bottom", lighter(lighter(top)));
    const std::uint32_t hills = colorOf(e, "hills", darker(top));
    auto s = shapeOver(c, frames);
    auto g = s.append_child("gradient");
    g.append_attribute("colors") = (hex(top) + " " + hex(bottom)).c_str();
    g.append_attribute("alphas") = "1 1";
    g.append_attribute("ratios") = "0 255";
    g.append_attribute("x") = 0;
    g.append_attribute("y") = 0;
    g.append_attribute("width") = fmt(w).c_str();
    g.append_attribute("height") = fmt(h).c_str();
    g.append_attribute("rotation") = 90;
    auto r = s.append_child("rect");
    r.append_attribute("x") = 0;
    r.append_attribute("y") = 0;
    r.append_attribute("width") = fmt(w).c_str();
    r.append_attribute("height") = fmt(h).c_str();
    s.append_child("endFill");
    // Far hills: a row of round tops every 320 pixels, drawn as one outline.
    const double base = std::round(h * number(e, "hillLine", 0.5));
    auto f = s.append_child("fill");
    f.append_attribute("color") = hex(hills).c_str();
    auto m = s.append_child("moveTo");
    m.append_attribute("x") = 0;
    m.append_attribute("y") = fmt(base).c_str();
    const int hillCount = std::max(1, static_cast<int>(std::ceil(w / 320)));
    const double step = w / hillCount;
    for (int i = 0; i < hillCount; ++i) {
      auto cv = s.append_child("curveTo");
      cv.append_attribute("cx") = fmt(step * (i + 0.5)).c_str();
      cv.append_attribute("cy") = fmt(base - std::min(base, 140.0 + (i % 3) * 40)).c_str();
      cv.append_attribute("x") = fmt(step * (i + 1)).c_str();
      cv.append_attribute("y") = fmt(base).c_str();
    }
    for (auto [x, y] : {std::pair{w, h}, std::pair{0.0, h}, std::pair{0.0, base}}) {
      auto l = s.append_child("lineTo");
      l.append_attribute("x") = fmt(x).c_str();
      l.append_attribute("y") = fmt(y).c_str();
    }
    s.append_child("endFill");
    const std::string text = e.attribute("text").as_string(cls.c_str());
    label(c, frames, text, 0, h * 0.12, w, std::clamp(number(e, "textSize", 40), 8.0, 400.0), lighter(lighter(top)), true);
  }

  // A labelled box: a prop, or (with a puppet attribute) a character's spans and view arrows.
  void boxArt(pugi::xml_node c, pugi::xml_node e, const std::string& cls, const std::string& art,
              const std::vector<Span>& spans, int frames, bool puppet) {
    const double w = number(e, "width", 100), h = number(e, "height", 100);
    const std::string origin = e.attribute("origin").as_string(puppet ? "feet" : "topleft");
    double x0 = 0, y0 = 0;
    if (origin == "feet") x0 = -w / 2, y0 = -h;
    else if (origin == "center") x0 = -w / 2, y0 = -h / 2;
    else if (origin != "topleft") throw Failure{"origin=\"" + origin + "\" is none of topleft, feet and center"};
    const std::uint32_t color = colorOf(e, "color", colorFor(cls));
    const std::uint32_t ink = lightColor(color) ? 0x000000 : 0xFFFFFF;
    const std::string last = std::to_string(frames);
    if (art == "box") {
      auto s = c.append_child("shape");
      s.append_attribute("to") = last.c_str();
      auto f = s.append_child("fill");
      f.append_attribute("color") = hex(color).c_str();
      f.append_attribute("alpha") = fmt(number(e, "alpha", 0.85)).c_str();
      auto ln = s.append_child("line");
      ln.append_attribute("thickness") = 2;
      ln.append_attribute("color") = hex(darker(color)).c_str();
      auto r = s.append_child("roundRect");
      r.append_attribute("x") = fmt(x0).c_str();
      r.append_attribute("y") = fmt(y0).c_str();
      r.append_attribute("width") = fmt(w).c_str();
      r.append_attribute("height") = fmt(h).c_str();
      r.append_attribute("ellipse") = fmt(std::min(12.0, std::min(w, h) / 4)).c_str();
      s.append_child("endFill");

      const double size = std::clamp(std::min(w / 8, h / 4), 9.0, 20.0);
      auto t = c.append_child("text");
      t.append_attribute("to") = last.c_str();
      t.append_attribute("x") = fmt(x0).c_str();
      t.append_attribute("y") = fmt(y0 + 2).c_str();
      t.append_attribute("width") = fmt(w).c_str();
      t.append_attribute("height") = fmt(size * 2.4).c_str();
      t.append_attribute("font") = "_sans";
      t.append_attribute("size") = fmt(size).c_str();
      t.append_attribute("color") = hex(ink).c_str();
      t.append_attribute("align") = "center";
      t.append_attribute("wrap") = 1;
      t.append_attribute("multiline") = 1;
      t.append_attribute("mouse") = 0;
      t.append_attribute("text") = e.attribute("text").as_string(cls.c_str());

      for (const auto& sp : spans) {
        auto lt = c.append_child("text");
        lt.append_attribute("frame") = sp.first;
        lt.append_attribute("to") = sp.first + sp.count - 1;
        lt.append_attribute("x") = fmt(x0).c_str();
        lt.append_attribute("y") = fmt(y0 + h - size * 1.8).c_str();
        lt.append_attribute("width") = fmt(w).c_str();
        lt.append_attribute("height") = fmt(size * 1.6).c_str();
        lt.append_attribute("font") = "_sans";
        lt.append_attribute("size") = fmt(size * 0.8).c_str();
        lt.append_attribute("color") = hex(ink).c_str();
        lt.append_attribute("align") = "center";
        lt.append_attribute("mouse") = 0;
        lt.append_attribute("text") = sp.label.c_str();
        if (sp.view > 0) {
          // An arrow from the centre in the direction of the view (1 up, then clockwise).
          double a = (sp.view - 1) * 45.0 * M_PI / 180.0;
          double cx = x0 + w / 2, cy = y0 + h / 2, len = std::min(w, h) * 0.3;
          double tx = cx + std::sin(a) * len, ty = cy - std::cos(a) * len;
          double bx = -std::cos(a) * len * 0.25, by = -std::sin(a) * len * 0.25;
          auto arrow = c.append_child("shape");
          arrow.append_attribute("frame") = sp.first;
          arrow.append_attribute("to") = sp.first + sp.count - 1;
          auto f2 = arrow.append_child("fill");
          f2.append_attribute("color") = hex(ink).c_str();
          f2.append_attribute("alpha") = "0.8";
          auto m = arrow.append_child("moveTo");
          m.append_attribute("x") = fmt(tx).c_str();
          m.append_attribute("y") = fmt(ty).c_str();
          auto l1 = arrow.append_child("lineTo");
          l1.append_attribute("x") = fmt(cx + bx).c_str();
          l1.append_attribute("y") = fmt(cy + by).c_str();
          auto l2 = arrow.append_child("lineTo");
          l2.append_attribute("x") = fmt(cx - bx).c_str();
          l2.append_attribute("y") = fmt(cy - by).c_str();
          auto l3 = arrow.append_child("lineTo");
          l3.append_attribute("x") = fmt(tx).c_str();
          l3.append_attribute("y") = fmt(ty).c_str();
          arrow.append_child("endFill");
        }
      }
    } else if (art != "none") {
      throw Failure{"art=\"" + art + "\" is none of box, background, backdrop and none"};
    }
  }

  void spanEnds(pugi::xml_node c, pugi::xml_node e, const std::vector<Span>& spans, int frames) {
    // Span ends: a span of one frame holds; a longer one loops or holds on its last frame.
    for (const auto& sp : spans) {
      auto a = c.append_child("action");
      a.append_attribute("frame") = sp.first + sp.count - 1;
      if (sp.loop && sp.count > 1) {
        a.append_attribute("do") = "gotoAndPlay";
        a.append_attribute("target") = sp.label.c_str();
      } else {
        a.append_attribute("do") = "stop";
      }
    }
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

  void sound(pugi::xml_node lib, pugi::xml_node e, const std::string& cls, int index) {
    if (!media::isUsableSymbolName(cls)) throw Failure{"a sound without a usable class name"};
    std::vector<double> notes;
    for (const auto& n : words(e.attribute("notes").as_string("440"))) notes.push_back(std::stod(n));
    // Sounds made from one <sounds> list differ in pitch.
    double shift = std::pow(2.0, (index % 12) / 12.0);
    double ms = number(e, "ms", 300);
    double volume = number(e, "volume", 0.25);
    int rate = static_cast<int>(number(e, "rate", 22050));
    if (rate < 8000 || rate > 96000) throw Failure{"rate must lie between 8000 and 96000"};
    std::vector<float> samples;
    for (double f : notes) {
      auto tone = platform::SoundBuffer::tone(f > 0 ? f * shift : 1, ms, rate, f > 0 ? volume : 0.0, 1);
      for (std::int64_t i = 0; i < tone->frames(); ++i) samples.push_back(tone->sample(i, 0));
    }
    auto buf = platform::SoundBuffer::fromSamples(std::move(samples), 1, rate);
    std::string format = e.attribute("format").as_string("wav");
    platform::SoundFileFormat ff;
    std::string ext;
    if (format == "ogg") ff = platform::SoundFileFormat::Ogg, ext = ".ogg";
    else if (format == "wav") ff = platform::SoundFileFormat::Wav, ext = ".wav";
    else throw Failure{"format=\"" + format + "\" is neither ogg nor wav"};
    auto bytes = platform::encodeSound(*buf, ff, 0.2);
    if (bytes.empty()) throw Failure{"sound " + cls + " cannot be encoded"};
    std::string path = "snd/" + cls + ext;
    entries.emplace_back(path, std::string(bytes.begin(), bytes.end()));
    auto s = lib.append_child("sound");
    s.append_attribute("class") = cls.c_str();
    s.append_attribute("file") = path.c_str();
  }

  void image(pugi::xml_node e) {
    std::string path = e.attribute("file").value();
    if (path.empty()) throw Failure{"<image> names no file"};
    int w = intAttr(e, "width", 64), h = intAttr(e, "height", 64);
    if (w < 1 || h < 1 || static_cast<long long>(w) * h > (1 << 24)) throw Failure{"image " + path + " has an unusable size"};
    std::uint32_t from = colorOf(e, "from", colorOf(e, "fill", 0x808080));
    std::uint32_t to = colorOf(e, "to", from);
    double fromAlpha = number(e, "fromAlpha", 1), toAlpha = number(e, "toAlpha", fromAlpha);
    const bool vertical = std::string(e.attribute("gradient").as_string("vertical")) != "horizontal";
    platform::BitmapData bmp(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        double t = vertical ? (h > 1 ? double(y) / (h - 1) : 0) : (w > 1 ? double(x) / (w - 1) : 0);
        auto mix = [&](int shift) {
          double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
          return static_cast<std::uint32_t>(std::lround(a + (b - a) * t));
        };
        auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(fromAlpha + (toAlpha - fromAlpha) * t, 0.0, 1.0) * 255));
        bmp.setPixel32(x, y, (alpha << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0));
      }
    }
    auto png = bmp.toPng();
    if (png.empty()) throw Failure{"image " + path + " cannot be encoded"};
    entries.emplace_back(path, std::string(png.begin(), png.end()));
  }

  pugi::xml_node _cat;
  fs::path _source;
  pugi::xml_document _doc;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vintrel-gen-libs CATALOGUE_DIR OUT_DIR\n";
    return 2;
  }
  fs::path catalogueDir = argv[1], outDir = argv[2];
  std::error_code ec;
  std::vector<fs::path> catalogues;
  for (fs::directory_iterator it(catalogueDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".xml") catalogues.push_back(it->path());
  if (ec) {
    std::cerr << "vintrel-gen-libs: cannot list " << catalogueDir << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(catalogues.begin(), catalogues.end());
  int failures = 0, written = 0;
  std::map<std::string, fs::path> files;
  for (const auto& path : catalogues) {
    try {
      pugi::xml_document doc;
      auto res = doc.load_file(path.c_str());
      if (!res) throw Failure{std::string("no well-formed XML (") + res.description() + ")"};
      auto cat = doc.document_element();
      if (std::string_view(cat.name()) != "catalogue") throw Failure{"the root element is not <catalogue>"};
      Generator g(cat, path);
      g.run();
      if (auto [it, fresh] = files.emplace(g.file, path); !fresh)
        throw Failure{g.file + " is also made by " + it->second.filename().string()};
      std::string error;
      auto bytes = media::packLibrary(g.manifestText, g.entries, &error);
      if (!bytes) throw Failure{error};
      auto problems = media::checkLibrary(*bytes, g.file);
      if (!problems.empty()) {
        std::string all;
        for (const auto& p : problems) all += "\n  " + p;
        throw Failure{"the generated library has problems:" + all};
      }
      fs::path target = outDir / g.file;
      if (fs::exists(target, ec) && readFile(target) == *bytes) continue;
      fs::create_directories(target.parent_path(), ec);
      fs::path tmp = target;
      tmp += ".tmp";
      {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        out.flush();
        if (!out) throw Failure{"cannot write " + tmp.string()};
      }
      fs::rename(tmp, target, ec);
      if (ec) throw Failure{"cannot write " + target.string() + ": " + ec.message()};
      ++written;
    } catch (const Failure& f) {
      std::cerr << "vintrel-gen-libs: " << path.filename().string() << ": " << f.text << "\n";
      ++failures;
    } catch (const std::exception& ex) {
      std::cerr << "vintrel-gen-libs: " << path.filename().string() << ": " << ex.what() << "\n";
      ++failures;
    }
  }
  std::cout << "vintrel-gen-libs: " << catalogues.size() << " catalogues, " << written << " libraries written\n";
  return failures ? 1 : 0;
}
