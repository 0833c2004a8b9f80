/*
 * Builds the markup of a synthetic game as strings, writes it to a temporary folder and runs the
 * player over that folder. The small text builders nest: translated text goes into dialogue lines,
 * lines into actions, actions into states and states into a whole room file. A bench hands the
 * finished files to the folder object, then gives the folder's path to the player object, so the
 * folder must outlive the player. Time comes from a manual clock and the records stay in memory.
 */
#pragma once
// Generated game files sized like a full game, an in-memory record store, and the bench rooms'
// game folder and player, shared by the model, room-change, scroll and walk benchmarks.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "menu/game_menu.h"
#include "menu/vp_game_menu.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/markup.h"
#include "platform/stage.h"
#include "player/control/game_controller.h"
#include "player/core/least/least_services.h"
#include "player/display/game_display.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/memory_store.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "player/room/room_display.h"
#include "player/ui/game_debugger.h"
#include "player/vintrel_player.h"
#include "utils/object_util.h"

namespace vintrel::benchfiles {

using namespace vintrel;

// Both texts are pasted in as they are, so a caller must pass text that is already valid inside
// markup.
inline std::string lang(const std::string& es, const std::string& en) { return "<es>" + es + "</es><en>" + en + "</en>"; }

// The number picks both the words and the sound symbol: 12 gives "Line number 12" and Global1012.
inline std::string line(int n) {
  return "<dia puppet=\"_avatar\" sound=\"voice/GlobalVoice.alb:Global" + std::to_string(1000 + n) + "\">" +
         lang("Frase número " + std::to_string(n) + " del personaje.",
              "Line number " + std::to_string(n) + " of the character.") +
         "</dia>";
}

// The verb indexes the two title arrays, so it must be 0, 1 or 2. With no lines the dialog element
// is left out altogether, while the script that plays the dialogue stays.
inline std::string verbAction(int verb, int lines) {
  static const char* es[] = {"Mirar", "Hablar con", "Usar"};
  static const char* en[] = {"Look at", "Talk to", "Use"};
  std::string out = "<action id=\"act" + std::to_string(verb) + "\"><title>" + lang(es[verb], en[verb]) +
                    "</title><script><dialogue play=\"*\"/></script>";
  if (lines > 0) {
    out += "<dialog>";
    // Steps of ten keep the verbs' line numbers apart for up to ten lines each: verb 2, second
    // line, is number 21.
    for (int i = 0; i < lines; ++i) out += line(verb * 10 + i);
    out += "</dialog>";
  }
  return out + "</action>";
}

// The parity of the state number decides whether the first verb has anything to say: state 3 gets
// one line, state 2 none, and the other two verbs stay empty in both. The layer number names the
// thing, the item its script removes and the value in vars, so these are the same in each state of
// a layer.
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

// The layer count is a divisor below and must be at least 1. For each layer to hold the s0 that it
// names as its state, there must be at least as many states as layers.
inline std::string roomFile(int layers, int states) {
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<room grid=\"main,extra\" coreLibs=\"lib/Bench.alb\" voiceLibs=\"voice/BenchVoice.alb\" "
       "sound1=\"lib/Musica.alb:Bench\" sound2=\"_null\">\n<grids>\n";
  for (const char* g : {"main", "extra"}) {
    // The grid's name starts its node names, as in main0 and extra0, so the two grids share no
    // node id. Box b spans 200 pixels from b * 200 and lists the node of the same number, which
    // stands at its middle in x.
    o << "<grid id=\"" << g << "\"><boxes>";
    for (int b = 0; b < 6; ++b)
      o << "<box x=\"" << b * 200 << "\" y=\"500\" w=\"200\" h=\"200\" nodes=\"" << g << b << "\"/>";
    o << "</boxes><nodes>";
    // The nodes join in a ring, with modulo 6 closing the ends: (n + 5) % 6 is the node before and
    // (n + 1) % 6 the one after, so node 0 joins 5 and 1.
    for (int n = 0; n < 6; ++n)
      o << "<node id=\"" << g << n << "\" x=\"" << n * 200 + 100 << "\" y=\"600\" join=\"" << g << (n + 5) % 6 << ","
        << g << (n + 1) % 6 << "\"/>";
    o << "</nodes></grid>\n";
  }
  o << "</grids>\n<positions>\n";
  for (int p = 0; p < 5; ++p)
    o << "<position id=\"pos" << p << "\" x=\"" << 100 + p * 200 << "\" y=\"600\" turn=\"4\" scale=\"0.9\">"
      << "<script><cache field=\"Entrada\" value=\"" << p << "\"/></script></position>\n";
  // The filter's id must stay the one that the states give in their scale attribute.
  o << "</positions>\n<filters>\n<filter id=\"fondo\" axis=\"y\"><pole x=\"0\" y=\"400\" scale=\"0.6\"/>"
       "<pole x=\"0\" y=\"752\" scale=\"1\"/></filter>\n</filters>\n<scripts>\n";
  for (const char* s : {"_prerender", "_enter", "_exit", "_cleanup", "extra1", "extra2"})
    o << "<script id=\"" << s << "\"><cache field=\"" << s << "\" value=\"1\"/><wait time=\"0.1\"/></script>\n";
  o << "</scripts>\n<layers>\n";
  for (int l = 0; l < layers; ++l) {
    // Shares the states out evenly, the first layers taking one more each when there is a
    // remainder: 10 states over 4 layers give 3, 3, 2 and 2, which add up to 10 again.
    int count = states / layers + (l < states % layers ? 1 : 0);
    std::string id = l == 0 ? "_bg" : l == 1 ? "_avatar" : "capa" + std::to_string(l);
    const char* type = l == 0 ? "background" : l == 1 ? "avatar" : "puppet";
    // The depth runs against the file order except for the background, which the modulo brings
    // back to 0: four layers get depths 0, 3, 2 and 1. Each depth from 0 to layers - 1 is thus
    // used once.
    o << "<layer id=\"" << id << "\" type=\"" << type << "\" asset=\"lib/Bench.alb:Capa" << l << "\" depth=\""
      << (layers - l) % layers << "\" state=\"s0\"><states>";
    for (int s = 0; s < count; ++s) o << stateElement(l, s);
    o << "</states></layer>\n";
  }
  o << "</layers>\n<trees>\n<tree id=\"charla\">";
  for (const char* tier : {"r", "r_1", "r_2"}) {
    o << "<tier key=\"" << tier << "\">";
    // Topic keys start again at 1 in each tier, so the tier's key goes into the topic id to keep
    // the ids apart, as in rt1 and r_1t1.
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

// The global file of a bench game: one actor with an empty inventory and no responses, the
// first room `room`.
inline std::string globalFile(const std::string& id, const std::string& room) {
  // The names inside must agree: the config and the actor list both say Corbisk, and that actor's
  // inv and main are the ids defined after it.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<global id=\"" + id +
         "\" stageWidth=\"1280\" stageHeight=\"752\"><config actor=\"Corbisk\" room=\"" + room +
         "\" language=\"es\"/>"
         "<verbDialect><es>#verb #noun</es></verbDialect><itemDialect><es>Usar #item con #noun</es></itemDialect>"
         "<actors><actor id=\"Corbisk\" inventory=\"inv\" response=\"main\">Corbisk</actor></actors>"
         "<inventories><inventory id=\"inv\" items=\"\"/></inventories>"
         "<responses><response id=\"main\"/></responses></global>\n";
}

// A game folder in the temporary directory holding the given files under xml/, removed when it
// goes (a bench keeps one for the whole run).
class TempGameFolder {
 public:
  TempGameFolder(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& xmlFiles) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. The six X's must end the string, because
    // mkdtemp replaces them in place with a unique suffix.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vintrel-bench-" + tag + "-XXXXXX";
    // On failure dir_ stays empty, nothing is written and the destructor has nothing to remove. A
    // caller can tell by an empty dir().
    if (!::mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ / "xml");
    // Each stream is a temporary, so its file is flushed and closed before the next one opens.
    // Names must be plain file names, as no folder below xml is made.
    for (const auto& [name, text] : xmlFiles) std::ofstream(dir_ / "xml" / name, std::ios::binary) << text;
  }
  ~TempGameFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // A copy would remove the same folder a second time, while the other object might still be using
  // it.
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A layer of one state "base" showing the bench art's symbol.
inline std::string benchLayer(const std::string& id, const std::string& type, const std::string& symbol, int depth,
                              const std::string& stateAttributes) {
  // The attributes are pasted raw into the state tag, so they must be complete name="value" pairs
  // separated by spaces.
  return "<layer id=\"" + id + "\" type=\"" + type + "\" asset=\"lib/Bench.alb:" + symbol + "\" depth=\"" +
         std::to_string(depth) + "\"><states><state id=\"base\" " + stateAttributes +
         "><title/><actions/><items/><vars/></state></states></layer>";
}

// The least library service whose "lib/Bench.alb:<symbol>" clips the bench makes.
class BenchArtLibrary : public core::LeastGameLibrary {
 public:
  using Maker = std::function<platform::DisplayObjectPtr(const std::string& symbol)>;
  explicit BenchArtLibrary(Maker make) : make_(std::move(make)) {}
  platform::DisplayObjectPtr getClipByAddress(const std::string& address) override {
    const std::string prefix = "lib/Bench.alb:";
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // "lib/Bench.alb:Capa2" reaches the maker as "Capa2", and an address in another library gives
    // null.
    if (address.rfind(prefix, 0) != 0) return nullptr;
    return make_(address.substr(prefix.size()));
  }

 private:
  Maker make_;
};

// The player on a stage of its own over a game folder, on a manual clock: the real model, display
// root, controller and game menu, the game state in memory records, the least system and sound,
// and the library service that `library` makes.
struct BenchPlayer {
  // Declared ahead of the loop, which is built on this clock and on the stage.
  platform::ManualClock clock;
  std::shared_ptr<platform::Stage> stage;
  std::unique_ptr<platform::FrameLoop> loop;
  // Held here and handed to the cache by its factory, so a bench can get at the same records that
  // the player uses.
  std::shared_ptr<MemoryStores> stores = std::make_shared<MemoryStores>();
  std::unique_ptr<platform::GameFolder> folder;
  std::unique_ptr<Registry> registry;
  std::shared_ptr<VintrelPlayer> root;

  BenchPlayer(const std::filesystem::path& dir, int width, int height,
              std::function<std::shared_ptr<core::IGameLibrary>()> library)
      : stage(std::make_shared<platform::Stage>(width, height)),
        loop(std::make_unique<platform::FrameLoop>(clock, *stage)),
        folder(std::make_unique<platform::GameFolder>(dir)) {
    // The reader is set through a static call and captures this object, so it holds for one bench
    // player at a time and must be reset before the folder goes.
    model::XMLLoader::setTextReader([this](std::string_view p) { return folder->readText(p); });
    ServiceFactories f;
    f.system = [] { return std::make_shared<core::LeastGameSystem>(); };
    f.cache = [this] { return std::make_shared<fileio::GameCache>(stores); };
    f.model = [] { return model::GameModel::create(); };
    f.display = [] { return std::make_shared<display::GameDisplay>(); };
    f.library = std::move(library);
    f.controller = [] { return control::GameController::create(); };
    f.sound = [] { return std::make_shared<core::LeastGameSound>(); };
    f.debug = [] { return std::make_shared<ui::GameDebugger>(); };
    registry = std::make_unique<Registry>(f);
    root = std::make_shared<VintrelPlayer>();
    stage->addChild(root);
    registry->setGameMenu(std::make_shared<menu::GameMenu>(std::make_shared<menu::VPGameMenu>()));
  }
  // The stage lets go of the player first, so that resetting root drops the last reference held
  // here while the registry still exists. The loop follows while its clock and stage are alive,
  // and the loader then loses the reader that points into this object.
  ~BenchPlayer() {
    stage->removeChildren();
    root.reset();
    registry.reset();
    loop.reset();
    model::XMLLoader::resetDefaults();
  }
  BenchPlayer(const BenchPlayer&) = delete;
  BenchPlayer& operator=(const BenchPlayer&) = delete;

  // Runs a script as a new main process.
  void run(const std::string& markup) {
    // Without a controller the script is dropped and nothing is reported.
    if (auto* c = registry->controller()) c->processXML(platform::parseMarkupRoot(markup), false);
  }
  // Enters a room with the curtain open; the curtain opens in a script of its own, as the room
  // change drops the rest of its script.
  void enter(const std::string& roomId) {
    run("<script><game room=\"" + roomId + "\"/></script>");
    run("<script><curtain blackout=\"0\" seconds=\"0\"/></script>");
  }
  // Null when there is no room or it is of another type, so callers must check. The pointer gives
  // no ownership.
  room::RoomDisplay* room() const { return dynamic_cast<room::RoomDisplay*>(registry->room()); }
};


}  // namespace vintrel::benchfiles
