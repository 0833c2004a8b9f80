#pragma once
// Placeholder art of generated clip symbols, by kind: a room background, a backdrop (sky)
// plane, a puppet (a figure on its feet, a span per state and view), an item icon, or a labelled
// box for a prop. Each writes placements into a clip of the library manifest.
#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

#include "catalogue.h"

namespace vintrel::genlibs {

// One label span of a generated clip.
struct Span {
  std::string label;
  int first = 1, count = 1;
  int view = 0;  // puppet view 1..8, 0 for none
  bool loop = false;
  // A puppet label's span holds its cycle of this many frames as a nested clip that loops: the
  // puppet layer stops its image on the label.
  int cycle = 1;
};

// The kind a symbol gets when its catalogue entry names none: "background" for names beginning
// "Fondo", "puppet" for names ending "Puppet" (or entries with puppet spans), else "box".
std::string defaultArt(const std::string& cls, bool hasPuppetSpans);

// The puppet states a puppet gets when its entry gives none.
constexpr const char* kDefaultPuppetStates = "rest:1 move:8 speak:4";
// The frames an item picture carries: the picture, and its look while held over a target.
constexpr const char* kItemLabels = "normal sobre";

struct ArtJob {
  const Reader& in;
  pugi::xml_node entry;  // the catalogue's entry
  pugi::xml_node clip;   // the manifest's clip
  std::string cls;
  int frames = 1;
  const std::vector<Span>& spans;
  // Defines a part of the art as a clip symbol of its own (unregistered), so that many frames
  // place one drawing; returns the manifest's clip of that name.
  std::function<pugi::xml_node(const std::string& name)> part;
};

void backgroundArt(const ArtJob& job);
void backdropArt(const ArtJob& job);
void puppetArt(const ArtJob& job);
void itemArt(const ArtJob& job);
void boxArt(const ArtJob& job);

}  // namespace vintrel::genlibs
