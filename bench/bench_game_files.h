#pragma once
// Generated game files sized like a full game, and an in-memory record store, shared by the
// model and room-change benchmarks.
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "player/fileio/fileio.h"
#include "player/fileio/memory_store.h"
#include "utils/object_util.h"

namespace vintrel::benchfiles {

using namespace vintrel;

inline std::string lang(const std::string& es, const std::string& en) { return "<es>" + es + "</es><en>" + en + "</en>"; }

inline std::string line(int n) {
  return "<dia puppet=\"_avatar\" sound=\"voice/GlobalVoice.alb:Global" + std::to_string(1000 + n) + "\">" +
         lang("Frase número " + std::to_string(n) + " del personaje.",
              "Line number " + std::to_string(n) + " of the character.") +
         "</dia>";
}

inline std::string verbAction(int verb, int lines) {
  static const char* es[] = {"Mirar", "Hablar con", "Usar"};
  static const char* en[] = {"Look at", "Talk to", "Use"};
  std::string out = "<action id=\"act" + std::to_string(verb) + "\"><title>" + lang(es[verb], en[verb]) +
                    "</title><script><dialogue play=\"*\"/></script>";
  if (lines > 0) {
    out += "<dialog>";
    for (int i = 0; i < lines; ++i) out += line(verb * 10 + i);
    out += "</dialog>";
  }
  return out + "</action>";
}

inline std::string stateElement(int layer, int s) {
  std::ostringstream o;
  o << "<state id=\"s" << s << "\" x=\"" << 100 + layer << "\" y=\"" << 300 + s << "\" frame=\"estado" << s
    << "\" img=\"1\" imgX=\"-20\" imgY=\"-80\" hit=\"1\" hitX=\"-20\" hitY=\"-80\" hitW=\"40\" hitH=\"80\" "
       "alpha=\"1\" bitmap=\"0\" blend=\"normal\" shape=\"rect\">"
    << "<param mapX=\"" << 120 + layer << "\" mapY=\"560\" turnTo=\"4\" onclick=\"-1\" subtitle=\"0xFFCC00\" "
       "scale=\"fondo\" tween=\"7\" float=\"1\"/>"
    << "<title>" << lang("cosa " + std::to_string(layer), "thing " + std::to_string(layer)) << "</title><actions>"
    << verbAction(0, s % 2) << verbAction(1, 0) << verbAction(2, 0) << "</actions><items>"
    << "<action id=\"item" << layer << "\"><title>" << lang("Usar", "Use")
    << "</title><script><inventory remove=\"item" << layer << "\"/><dialogue play=\"*\"/></script><dialog>" << line(s)
    << "</dialog></action></items><vars kind=\"thing\" n=\"" << layer << "\"/></state>";
  return o.str();
}

inline std::string roomFile(int layers, int states) {
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<room grid=\"main,extra\" coreLibs=\"lib/Bench.alb\" voiceLibs=\"voice/BenchVoice.alb\" "
       "sound1=\"lib/Musica.alb:Bench\" sound2=\"_null\">\n<grids>\n";
  for (const char* g : {"main", "extra"}) {
    o << "<grid id=\"" << g << "\"><boxes>";
    for (int b = 0; b < 6; ++b)
      o << "<box x=\"" << b * 200 << "\" y=\"500\" w=\"200\" h=\"200\" nodes=\"" << g << b << "\"/>";
    o << "</boxes><nodes>";
    for (int n = 0; n < 6; ++n)
      o << "<node id=\"" << g << n << "\" x=\"" << n * 200 + 100 << "\" y=\"600\" join=\"" << g << (n + 5) % 6 << ","
        << g << (n + 1) % 6 << "\"/>";
    o << "</nodes></grid>\n";
  }
  o << "</grids>\n<positions>\n";
  for (int p = 0; p < 5; ++p)
    o << "<position id=\"pos" << p << "\" x=\"" << 100 + p * 200 << "\" y=\"600\" turn=\"4\" scale=\"0.9\">"
      << "<script><cache field=\"Entrada\" value=\"" << p << "\"/></script></position>\n";
  o << "</positions>\n<filters>\n<filter id=\"fondo\" axis=\"y\"><pole x=\"0\" y=\"400\" scale=\"0.6\"/>"
       "<pole x=\"0\" y=\"752\" scale=\"1\"/></filter>\n</filters>\n<scripts>\n";
  for (const char* s : {"_prerender", "_enter", "_exit", "_cleanup", "extra1", "extra2"})
    o << "<script id=\"" << s << "\"><cache field=\"" << s << "\" value=\"1\"/><wait time=\"0.1\"/></script>\n";
  o << "</scripts>\n<layers>\n";
  for (int l = 0; l < layers; ++l) {
    int count = states / layers + (l < states % layers ? 1 : 0);
    std::string id = l == 0 ? "_bg" : l == 1 ? "_avatar" : "capa" + std::to_string(l);
    const char* type = l == 0 ? "background" : l == 1 ? "avatar" : "puppet";
    o << "<layer id=\"" << id << "\" type=\"" << type << "\" asset=\"lib/Bench.alb:Capa" << l << "\" depth=\""
      << (layers - l) % layers << "\" state=\"s0\"><states>";
    for (int s = 0; s < count; ++s) o << stateElement(l, s);
    o << "</states></layer>\n";
  }
  o << "</layers>\n<trees>\n<tree id=\"charla\">";
  for (const char* tier : {"r", "r_1", "r_2"}) {
    o << "<tier key=\"" << tier << "\">";
    for (int t = 1; t <= 4; ++t)
      o << "<topic id=\"" << tier << "t" << t << "\" key=\"" << t << "\" go=\"1\"><title>" << lang("Tema", "Topic")
        << "</title><script><dialogue play=\"*\"/></script><dialog>" << line(t) << "</dialog></topic>";
    o << "</tier>";
  }
  o << "</tree>\n</trees>\n</room>\n";
  return o.str();
}


// Records kept in memory.
using MemoryStores = fileio::MemoryFileIOFactory;


}  // namespace vintrel::benchfiles
