// Catalogue entries of nested clips with frame programs:
//
//   <program clip="UlfJuega" host="UlfYRataPuppet" labels="Juega@11">
//     1: play, then pick 0-20: 0 "Juega"; 10, 43: go 1; 11: cue SoundsEp1 PelotaSound
//   </program>
//
// The clip gets a timeline as long as its highest scripted frame (or `frames`), the labels given
// (`name@frame`), a placeholder badge naming it and the section it plays, and the program read
// from the notation. It is not registered: it is placed on its host, a clip of the catalogue
// defined above (`host`, else the catalogue's first puppet). An idle (a program that draws and
// never ends or halts) plays on the host's rest spans; any other clip on the span labelled like
// the clip with a lower-case first letter ("manipula" for Manipula), added as a one-frame span
// at the end of the host when the host has none; `on` names another label prefix.
#include <algorithm>
#include <stdexcept>

#include "art.h"
#include "catalogue.h"
#include "notation.h"
#include "player/media/manifest.h"

namespace vintrel::genlibs {

namespace {

struct HostSpan {
  int first, last;
};

// The label spans of a generated clip whose label starts with `prefix` (the whole label when
// `exact`).
std::vector<HostSpan> spansOf(pugi::xml_node host, const std::string& prefix, bool exact) {
  std::vector<std::pair<std::string, int>> labels;
  for (auto l : host.children("label")) labels.emplace_back(l.attribute("name").value(), l.attribute("frame").as_int());
  std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const int frames = host.attribute("frames").as_int(1);
  std::vector<HostSpan> out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string& name = labels[i].first;
    if (exact ? name != prefix : name.rfind(prefix, 0) != 0) continue;
    int last = frames;
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      if (labels[j].second > labels[i].second) {
        last = labels[j].second - 1;
        break;
      }
    }
    out.push_back({labels[i].second, last});
  }
  return out;
}

std::string lowerFirst(const std::string& s) {
  std::string out = s;
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

}  // namespace

void Generator::program(pugi::xml_node lib, pugi::xml_node e) {
  const std::string cls = e.attribute("clip").value();
  const std::string movie = file;
  auto fail = [&](const std::string& why) {
    _in.fail(e, movie + ", clip " + (cls.empty() ? std::string("(none)") : cls) + ": " + why);
  };
  // Names are UTF-8 and compared byte-wise ("Símbolo1"): any name an address could carry.
  if (!media::isUsableSymbolName(cls) || cls.find_first_of("<>&\"'") != std::string::npos)
    fail("no usable clip name");
  define(e, cls, "clip");

  // The host: named, or the catalogue's first puppet.
  std::string hostName = e.attribute("host").value();
  pugi::xml_node hostEntry;
  for (auto c : _cat.children()) {
    if (std::string_view(c.name()) != "clip") continue;
    const std::string name = c.attribute("class").value();
    if (hostName.empty() ? c.attribute("art").as_string(defaultArt(name, c.attribute("puppet")).c_str()) == std::string("puppet")
                         : name == hostName) {
      hostEntry = c;
      hostName = name;
      break;
    }
  }
  pugi::xml_node host;
  for (auto c : lib.children("clip"))
    if (hostName == c.attribute("class").value()) host = c;
  if (!hostEntry || !host) fail(hostName.empty() ? "the catalogue has no puppet to hold it" : "no host clip " + hostName + " defined above");

  // Labels and frames.
  std::vector<std::pair<std::string, int>> labels;
  int frames = 1;
  for (const auto& w : words(e.attribute("labels").value())) {
    auto at = w.rfind('@');
    char* end = nullptr;
    long f = at == std::string::npos ? 0 : std::strtol(w.c_str() + at + 1, &end, 10);
    if (at == std::string::npos || at == 0 || *end || f < 1 || f > media::ManifestLimits::kMaxFrames)
      fail("\"" + w + "\" is no label@frame");
    labels.emplace_back(w.substr(0, at), static_cast<int>(f));
    frames = std::max(frames, static_cast<int>(f));
  }
  const std::string notation = e.child_value();
  pugi::xml_document scratch;
  pugi::xml_node holder = scratch.append_child("clip");
  ProgramText info;
  try {
    info = writeProgram(notation, holder);
  } catch (const std::exception& ex) {
    fail(std::string(ex.what()) + " in \"" + notation + "\"");
  }
  const bool given = static_cast<bool>(e.attribute("frames"));
  const int declared = _in.whole(e, "frames", 1, 1, media::ManifestLimits::kMaxFrames);
  if (given && info.highestFrame > declared)
    fail("frame " + std::to_string(info.highestFrame) + " lies beyond the timeline of " + std::to_string(declared) +
         " frames in \"" + notation + "\"");
  frames = std::max({frames, info.highestFrame, declared});
  for (const auto& l : info.labels) {
    if (std::none_of(labels.begin(), labels.end(), [&](const auto& p) { return p.first == l; }))
      fail("label \"" + l + "\" is not on the clip's timeline in \"" + notation + "\"");
  }

  // The clip: its labels, a badge naming it and its section, and the program.
  pugi::xml_node c = lib.append_child("clip");
  c.append_attribute("class") = cls.c_str();
  c.append_attribute("frames") = frames;
  std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [name, f] : labels) {
    auto l = c.append_child("label");
    l.append_attribute("name") = name.c_str();
    l.append_attribute("frame") = f;
  }
  const std::uint32_t color = colorFor(cls);
  auto badge = c.append_child("shape");
  badge.append_attribute("to") = "last";
  auto fill = badge.append_child("fill");
  fill.append_attribute("color") = hex(color).c_str();
  fill.append_attribute("alpha") = "0.85";
  auto rr = badge.append_child("roundRect");
  rr.append_attribute("x") = 0;
  rr.append_attribute("y") = 0;
  rr.append_attribute("width") = 170;
  rr.append_attribute("height") = 20;
  rr.append_attribute("ellipse") = 8;
  // One caption per section: the clip alone before its first label, then "Clip: label".
  std::vector<std::pair<int, std::string>> captions{{1, cls}};
  for (const auto& [name, f] : labels) {
    if (f == 1) captions.front().second = cls + ": " + name;
    else captions.emplace_back(f, cls + ": " + name);
  }
  for (std::size_t i = 0; i < captions.size(); ++i) {
    if (i + 1 < captions.size() && captions[i + 1].first == captions[i].first) continue;
    auto t = c.append_child("text");
    t.append_attribute("frame") = captions[i].first;
    t.append_attribute("to") = i + 1 < captions.size() ? captions[i + 1].first - 1 : frames;
    t.append_attribute("depth") = 2;
    t.append_attribute("id") = static_cast<int>(i) + 2;
    t.append_attribute("x") = 4;
    t.append_attribute("y") = 1;
    t.append_attribute("width") = 164;
    t.append_attribute("height") = 18;
    t.append_attribute("font") = "_sans";
    t.append_attribute("size") = 11;
    t.append_attribute("color") = lightColor(color) ? "#000000" : "#FFFFFF";
    t.append_attribute("mouse") = 0;
    t.append_attribute("text") = captions[i].second.c_str();
  }
  for (auto p : holder.children()) c.append_copy(p);

  // On the host: the rest spans for an idle, else its own span.
  const bool idle = info.picks && !info.ends && !info.halts;
  std::string on = e.attribute("on").as_string(idle ? "rest" : "");
  std::vector<HostSpan> spans;
  if (on == "rest") {
    spans = spansOf(host, "rest", false);
  } else {
    if (on.empty()) on = lowerFirst(cls);
    spans = spansOf(host, on, true);
    if (spans.empty()) {
      // A one-frame span of its own at the end of the host, where it holds.
      const int f = host.attribute("frames").as_int(1) + 1;
      if (f > media::ManifestLimits::kMaxFrames) fail("the host has no room for a span");
      host.attribute("frames").set_value(f);
      auto label = host.prepend_child("label");
      label.append_attribute("name") = on.c_str();
      label.append_attribute("frame") = f;
      auto stop = host.append_child("action");
      stop.append_attribute("frame") = f;
      stop.append_attribute("do") = "stop";
      spans.push_back({f, f});
    }
  }
  if (spans.empty()) fail("host " + hostName + " has no span \"" + on + "\"");
  const int index = _programsOnHost[hostName]++;
  const double w = _in.number(hostEntry, "width", 100), h = _in.number(hostEntry, "height", 200);
  const bool feet =
      hostEntry.attribute("art").as_string(defaultArt(hostName, hostEntry.attribute("puppet")).c_str()) == std::string("puppet");
  for (const auto& sp : spans) {
    auto s = host.append_child("symbol");
    s.append_attribute("class") = cls.c_str();
    s.append_attribute("frame") = sp.first;
    s.append_attribute("to") = sp.last;
    s.append_attribute("depth") = 1000 + index;
    // Beside a puppet's body, one badge under the other; inside a prop's box.
    s.append_attribute("x") = fmt(feet ? w / 2 + 6 : 4).c_str();
    s.append_attribute("y") = fmt(feet ? -h + 24.0 * index : 4 + 24.0 * index).c_str();
    s.append_attribute("mouse") = 0;
  }
}

}  // namespace vintrel::genlibs
