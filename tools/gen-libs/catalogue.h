#pragma once
// One library catalogue (game/catalogue/*.xml) turned into a library manifest and its entries,
// with placeholder art and generated sounds. See docs/alb-format.md, "Catalogues".
#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gen-voices/registry.h"
#include "player/media/library_pack.h"

namespace vintrel::genlibs {

// A catalogue fault; `line` is the catalogue line it concerns (0 when none).
struct Failure {
  std::string text;
  int line = 0;
};

// Counters that run across all catalogues of one run, so that every generated effect sound has
// a pitch of its own and every tune a melody of its own.
struct RunCounters {
  int tones = 0;
  int tunes = 0;
};

// The voices that room libraries keep (sounds of kind="voice"): the data's dialogue lines that
// name them, by address; the cached syntheses of those that espeak-ng spoke; and the folder
// that keeps murmurs ("" for none).
struct RoomVoices {
  std::map<std::string, voices::SpokenLine> lines;
  std::map<std::string, std::filesystem::path> spoken;
  std::filesystem::path cacheDir;
};

// Reading catalogue attributes; each throws a Failure naming the attribute and the line.
class Reader {
 public:
  explicit Reader(std::string_view source) : _source(source) {}
  int lineOf(pugi::xml_node n) const;
  [[noreturn]] void fail(pugi::xml_node n, const std::string& text) const;
  double number(pugi::xml_node n, const char* name, double def) const;
  int whole(pugi::xml_node n, const char* name, int def, int lo, int hi) const;
  std::uint32_t color(pugi::xml_node n, const char* name, std::uint32_t def) const;
  // A symbol class name: a word of letters, digits and underscores, not starting with a digit.
  std::string className(pugi::xml_node n, std::string_view text) const;

 private:
  std::string_view _source;
};

// The colours of placeholder art.
std::uint32_t colorFor(const std::string& name);  // one of its own per name
std::uint32_t darker(std::uint32_t c);
std::uint32_t lighter(std::uint32_t c);
bool lightColor(std::uint32_t c);
std::string hex(std::uint32_t rgb);
std::string fmt(double v);
std::vector<std::string> words(std::string_view s);

class Generator {
 public:
  Generator(pugi::xml_node catalogue, std::string_view source, RunCounters& counters, const RoomVoices& voices)
      : _cat(catalogue), _in(source), _counters(counters), _voices(voices) {}

  void run();

  // The library's path in the game folder, its manifest and its entries.
  std::string file;
  std::string manifestText;
  media::LibraryEntries entries;
  // The keys the registration list stores, by kind ("clip", "sound").
  std::map<std::string, std::set<std::string>> registered;

 private:
  void clip(pugi::xml_node lib, pugi::xml_node e, const std::string& cls);
  void sound(pugi::xml_node lib, pugi::xml_node e, const std::string& cls, int index);
  // A voice line: its synthesis, else a murmur as long as its text takes to say.
  void voice(pugi::xml_node lib, const std::string& cls);
  void image(pugi::xml_node e);
  // A nested clip with a frame program, placed on a span of its host (programs.cpp).
  void program(pugi::xml_node lib, pugi::xml_node e);
  void define(pugi::xml_node e, const std::string& cls, const char* kind);

  pugi::xml_node _cat;
  Reader _in;
  RunCounters& _counters;
  const RoomVoices& _voices;
  std::set<int> _murmurs;  // lengths whose murmur is an entry already
  pugi::xml_document _doc;
  std::map<std::string, std::string> _defined;  // class name -> kind
  std::map<std::string, int> _programsOnHost;   // host class -> programs placed on it
};

}  // namespace vintrel::genlibs
