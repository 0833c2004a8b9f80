// A room change through the real controller and the least room display, between two rooms of
// 40 layers of the form that BM_LoadRoomModel/40 loads (generated at start into a temporary game
// folder: about 3.3 states per layer with actions, two walk grids, positions, a depth filter,
// room scripts and a dialogue tree).
//
// BM_RoomChange runs, per iteration, the `game` command into the other room (first pass, exit
// script, the exit save into slot 0 with the auto-save, cleanup script, the new room's model
// read from its file, prerender script, libraries, entry position script, enter script and the
// entry's auto-save), then unloads the room left, so every change reads its room file anew. The
// game state lives in memory records. Its baseline is BM_LoadRoomModel/40.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/markup.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/control/game_controller.h"
#include "player/core/least/least_services.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "player/room/least_room_display.h"
#include "player/vintrel_player.h"
#include "utils/object_util.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {

// ------------------------------------------------------------------ generated rooms

std::string lang(const std::string& es, const std::string& en) { return "<es>" + es + "</es><en>" + en + "</en>"; }

std::string line(int n) {
  return "<dia puppet=\"_avatar\" sound=\"voice/GlobalVoice.alb:Global" + std::to_string(1000 + n) + "\">" +
         lang("Frase número " + std::to_string(n) + " del personaje.",
              "Line number " + std::to_string(n) + " of the character.") +
         "</dia>";
}

std::string verbAction(int verb, int lines) {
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

std::string stateElement(int layer, int s) {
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

std::string roomFile(int layers, int states) {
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

const char* kGlobal =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<global id=\"bench-rooms\" stageWidth=\"1280\" stageHeight=\"752\">"
    "<config actor=\"Corbisk\" room=\"BenchA:pos0\" language=\"es\"/>"
    "<verbDialect><es>#verb #noun</es></verbDialect><itemDialect><es>Usar #item con #noun</es></itemDialect>"
    "<actors><actor id=\"Corbisk\" inventory=\"inv\" response=\"main\">Corbisk</actor></actors>"
    "<inventories><inventory id=\"inv\" items=\"\"/></inventories>"
    "<responses><response id=\"main\"/></responses></global>\n";

class MemoryStores : public fileio::FileIOFactory {
 public:
  class Record : public fileio::FileIO {
   public:
    Record(std::string uri, MemoryStores& owner) : FileIO(std::move(uri)), owner_(owner) {}
    void load() override {
      auto it = owner_.records.find(uri());
      setData(it == owner_.records.end() ? utils::makeObject() : utils::ObjectUtil::clone(it->second));
      _onLoadComplete();
    }
    void save() override {
      owner_.records[uri()] = utils::ObjectUtil::clone(data() ? data() : utils::makeObject());
      _onSaveComplete();
    }
    void clear() override {
      owner_.records.erase(uri());
      _onClearComplete();
    }

   private:
    MemoryStores& owner_;
  };
  std::shared_ptr<fileio::FileIO> getFileIO(const std::string& uri) override {
    return std::make_shared<Record>(uri, *this);
  }
  std::map<std::string, utils::ObjectPtr> records;
};

// The game folder with the two rooms, made once and removed at exit.
class RoomsGame {
 public:
  static RoomsGame& get() {
    static RoomsGame game;
    return game;
  }
  const fs::path& dir() const { return dir_; }
  ~RoomsGame() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

 private:
  RoomsGame() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vintrel-bench-rooms-XXXXXX";
    if (::mkdtemp(tmpl.data())) dir_ = tmpl;
    fs::create_directories(dir_ / "xml");
    write("global.xml", kGlobal);
    const std::string room = roomFile(40, 40 * 200 / 60);
    write("BenchA.xml", room);
    write("BenchB.xml", room);
  }
  void write(const std::string& file, const std::string& text) {
    std::ofstream out(dir_ / "xml" / file, std::ios::binary);
    out << text;
  }
  fs::path dir_;
};

// A player on a stage of its own, up to the end of its start-up chain, with the game menu open.
struct Player {
  platform::ManualClock clock;
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(1280, 752);
  std::unique_ptr<platform::FrameLoop> loop = std::make_unique<platform::FrameLoop>(clock, *stage);
  std::shared_ptr<MemoryStores> stores = std::make_shared<MemoryStores>();
  std::unique_ptr<platform::GameFolder> folder;
  std::unique_ptr<Registry> registry;
  std::shared_ptr<VintrelPlayer> root;

  Player() {
    folder = std::make_unique<platform::GameFolder>(RoomsGame::get().dir());
    model::XMLLoader::setTextReader([this](std::string_view p) { return folder->readText(p); });
    ServiceFactories f;
    f.system = [] { return std::make_shared<core::LeastGameSystem>(); };
    f.cache = [this] { return std::make_shared<fileio::GameCache>(stores); };
    f.model = [] { return model::GameModel::create(); };
    f.display = [] { return std::make_shared<room::LeastRoomGameDisplay>(); };
    f.library = [] { return std::make_shared<core::LeastGameLibrary>(); };
    f.controller = [] { return control::GameController::create(); };
    f.sound = [] { return std::make_shared<core::LeastGameSound>(); };
    f.debug = [] { return std::make_shared<core::LeastGameDebugger>(); };
    registry = std::make_unique<Registry>(f);
    root = std::make_shared<VintrelPlayer>();
    stage->addChild(root);
    registry->setGameMenu(std::make_shared<room::LeastMenuLayer>(true));
  }
  ~Player() {
    stage->removeChildren();
    root.reset();
    registry.reset();
    loop.reset();
    model::XMLLoader::resetDefaults();
  }
  bool running() const { return root->startupState() == VintrelPlayer::StartupState::Running; }
  void run(const std::string& markup) {
    if (auto* c = registry->controller()) c->processXML(platform::parseMarkupRoot(markup), false);
  }
  std::string shown() const {
    auto* room = dynamic_cast<room::LeastRoomDisplay*>(registry->room());
    return room && room->loaded() && room->roomModel() ? room->roomModel()->id() : "";
  }
};

void BM_RoomChange(benchmark::State& state) {
  platform::TraceLevel level = platform::Trace::level();
  platform::Trace::setLevel(platform::TraceLevel::Error);
  {
    Player player;
    player.run("<script><game room=\"BenchA:pos0\"/></script>");
    if (!player.running() || player.shown() != "BenchA") {
      state.SkipWithError("the first room was not shown");
    } else {
      bool toB = true;
      int position = 1;
      for (auto _ : state) {
        const char* to = toB ? "BenchB" : "BenchA";
        const char* from = toB ? "BenchA" : "BenchB";
        player.run(std::string("<script><game room=\"") + to + ":pos" + std::to_string(position) + "\"/></script>");
        player.run(std::string("<script><data unloadRooms=\"") + from + "\"/></script>");
        if (player.shown() != to) {
          state.SkipWithError("the room change did not complete");
          break;
        }
        toB = !toB;
        position = (position + 1) % 5;
      }
    }
  }
  platform::Trace::setLevel(level);
}
BENCHMARK(BM_RoomChange)->Unit(benchmark::kMicrosecond);

}  // namespace
