// Loading the game model's data files against reading and parsing the same files with pugixml
// alone.
//
// The files are generated at start into a temporary game folder, sized like a full game:
//   global.xml  2 actors, 20 combinations in both forms, 150 items with four actions each, two
//               inventories, two response sets and 40 global scripts;
//   Bench60.xml a room with 60 layers and 200 states (title, verb and item actions, vars and
//               a param each), two walk grids, filters, positions, room scripts and a tree;
//   BenchN.xml  the same kind of room with N layers (BM_LoadRoomModel/N).
//
// BM_LoadGlobal runs a fresh registry's game model up to "modelReady": the file is read and
// parsed, the settings record read (from memory) and every definition built and bound.
// BM_LoadRoom creates and loads a room model up to its "modelReady" with every layer and state
// model built and bound to a fresh game state. The baselines read the file and parse it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "platform/files.h"
#include "platform/trace.h"
#include "player/events/model_event.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "utils/object_util.h"
#include "bench_game_files.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {
using namespace vintrel::benchfiles;

// ------------------------------------------------------------------ generated files

std::string globalFile() {
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<global id=\"bench-game\" compact=\"0\" stageWidth=\"1280\" stageHeight=\"752\" langOptions=\"es\" "
       "coreLibs=\"lib/corbisk.alb,lib/Dulce.alb,lib/ObjetosEp1.alb,lib/ObjetosEp2.alb,lib/ObjetosEp3.alb,lib/UI.alb\" "
       "voiceLibs=\"voice/GlobalVoice.alb\">\n"
    << "<config actor=\"Corbisk\" room=\"AltoTorre:Barra\" language=\"es\" soundfxVolume=\"0.1\" "
       "soundtrackVolume=\"0.1\" voiceVolume=\"1\" voices=\"1\" subtitles=\"1\"/>\n"
    << "<title/><author/>\n"
    << "<verbDialect>" << lang("#verb #noun", "#verb #noun") << "</verbDialect>\n"
    << "<itemDialect>" << lang("Usar #item con #noun", "Use #item with #noun") << "</itemDialect>\n"
    << "<actors>\n"
    << "<actor id=\"Corbisk\" asset=\"lib/corbisk.alb:Corbisk\" inventory=\"corbiskInv\" response=\"main\" "
       "subtitle=\"0xFFFF00\">Corbisk</actor>\n"
    << "<actor id=\"RuredUvaz\" asset=\"lib/Dulce.alb:RuredUvaz\" inventory=\"dulceInv\" response=\"dulce\" "
       "regY=\"-4\" subtitle=\"0xFF2A2A\">Rured Uvaz</actor>\n</actors>\n<combos>\n";
  for (int c = 0; c < 20; ++c) {
    o << "<combo id=\"combo" << c << "\"";
    if (c % 2 == 0) o << " primary=\"item" << c << "\" pool=\"item" << c + 1 << ",item" << c + 2 << "\"";
    else o << " pool=\"item" << c << ",item" << c + 3 << ",item" << c + 5 << "\"";
    o << "><action><title>" << lang("Combinar", "Combine") << "</title><script><inventory remove=\"item" << c
      << "\" add=\"item" << c + 50 << "\"/><dialogue play=\"*\"/></script><dialog>" << line(c)
      << "</dialog></action></combo>\n";
  }
  o << "</combos>\n<items>\n";
  for (int i = 0; i < 150; ++i) {
    o << "<item id=\"item" << i << "\" asset=\"lib/ObjetosEp1.alb:Objeto" << i << "\" frame=\"normal\" hover=\"sobre\">"
      << "<title>" << lang("objeto " + std::to_string(i), "object " + std::to_string(i)) << "</title>"
      << verbAction(0, 1) << verbAction(1, 0) << verbAction(2, 0)
      << "<action id=\"_default\"><title>" << lang("Usar", "Use") << "</title><script><dialogue play=\"*\"/></script>"
      << "<dialog>" << line(i) << "</dialog></action></item>\n";
  }
  o << "</items>\n<inventories>\n"
    << "<inventory id=\"corbiskInv\" hoverStyle=\"glow\" hoverColor=\"0xFFFFFF\" items=\"item1,item2,item3\"/>\n"
    << "<inventory id=\"dulceInv\" hoverStyle=\"tint\" hoverColor=\"0xFF2A2A\" diaOverItem=\"1\" items=\"item4\"/>\n"
    << "</inventories>\n<responses>\n";
  for (const char* set : {"main", "dulce"}) {
    o << "<response id=\"" << set << "\">" << verbAction(0, 3) << verbAction(1, 3) << verbAction(2, 3)
      << "<action id=\"item\"><title>" << lang("Usar", "Use") << "</title><script><dialogue play=\"*\"/></script>"
      << "<dialog>" << line(1) << line(2) << "</dialog></action></response>\n";
  }
  o << "</responses>\n<scripts>\n";
  const char* reserved[] = {"_onStartUp", "_onStartGame", "_onNewGame", "_onLoadGame"};
  for (int s = 0; s < 40; ++s) {
    std::string id = s < 4 ? reserved[s] : "script" + std::to_string(s);
    o << "<script id=\"" << id << "\"><logic if=\"[Visto" << s << "] EQ '1'\"><cache field=\"Paso" << s
      << "\" value=\"1\"/></logic><layer target=\"_current:puerta\" state=\"abierta\"/>"
      << "<puppetTween target=\"_avatar\" to=\"position:Barra\"/><dialogue play=\"*\"/><wait time=\"0.5\"/></script>\n";
  }
  o << "</scripts>\n</global>\n";
  return o.str();
}

// ------------------------------------------------------------------ environment

class BenchGame {
 public:
  static BenchGame& get() {
    static BenchGame game;
    return game;
  }
  const fs::path& dir() const { return dir_; }
  platform::GameFolder& folder() { return *folder_; }
  std::string path(const std::string& file) const { return (dir_ / "xml" / file).string(); }

  // A fresh registry with a memory store and the real game model; data files from the folder.
  std::unique_ptr<Registry> registry() {
    model::XMLLoader::setTextReader([this](std::string_view p) { return folder_->readText(p); });
    ServiceFactories f;
    f.cache = [this] { return std::make_shared<fileio::GameCache>(stores_); };
    f.model = [] { return model::GameModel::create(); };
    return std::make_unique<Registry>(f);
  }

  // The room file of that many layers (written on first use).
  std::string roomId(int layers) {
    std::string id = "Bench" + std::to_string(layers);
    if (!fs::exists(path(id + ".xml"))) write(id + ".xml", roomFile(layers, layers == 60 ? 200 : layers * 200 / 60));
    return id;
  }

  ~BenchGame() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

 private:
  BenchGame() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vintrel-bench-model-XXXXXX";
    if (::mkdtemp(tmpl.data())) dir_ = tmpl;
    fs::create_directories(dir_ / "xml");
    write("global.xml", globalFile());
    folder_ = std::make_unique<platform::GameFolder>(dir_);
    platform::Trace::setLevel(platform::TraceLevel::Error);
  }
  void write(const std::string& file, const std::string& text) {
    std::ofstream out(path(file), std::ios::binary);
    out << text;
  }

  fs::path dir_;
  std::unique_ptr<platform::GameFolder> folder_;
  std::shared_ptr<MemoryStores> stores_ = std::make_shared<MemoryStores>();
};

// Reading a file and parsing it with pugixml, as the loader does.
void parseBaseline(benchmark::State& state, const std::string& gamePath) {
  BenchGame& game = BenchGame::get();
  for (auto _ : state) {
    std::optional<std::string> text = game.folder().readText(gamePath);
    pugi::xml_document doc;
    bool ok = text && doc.load_buffer(text->data(), text->size());
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(doc.first_child());
  }
}

// ------------------------------------------------------------------ benchmarks

void BM_LoadGlobal(benchmark::State& state) {
  BenchGame& game = BenchGame::get();
  for (auto _ : state) {
    auto registry = game.registry();
    auto* model = model::GameModel::getInstance();
    bool ready = false;
    auto sub = model->subscribe(events::ModelEvent::MODEL_READY, [&](platform::Event&) { ready = true; });
    model->load();
    if (!ready || model->items().numModels() != 150 || model->scripts().numModels() != 40) {
      state.SkipWithError("the global file did not load");
      break;
    }
    // Taking the model down again is not part of the load.
    state.PauseTiming();
    sub.reset();
    registry.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadGlobal)->Unit(benchmark::kMicrosecond);

void BM_ParseGlobalBaseline(benchmark::State& state) { parseBaseline(state, "xml/global.xml"); }
BENCHMARK(BM_ParseGlobalBaseline)->Unit(benchmark::kMicrosecond);

void loadRoom(benchmark::State& state, int layers, int states) {
  BenchGame& game = BenchGame::get();
  const std::string id = game.roomId(layers);
  auto registry = game.registry();
  auto* store = registry->cache();
  store->load("bench-room");
  for (auto _ : state) {
    // A fresh game state for each load; taking the room down again is not part of the load.
    state.PauseTiming();
    store->newData();
    state.ResumeTiming();
    auto room = model::Room::create(id);
    bool ready = false;
    auto sub = room->subscribe(events::ModelEvent::MODEL_READY, [&](platform::Event&) { ready = true; });
    room->load();
    int built = 0;
    for (const auto& layer : room->layers()) built += layer->numStateIndices();
    if (!ready || room->numLayers() != layers || built != states) {
      state.SkipWithError("the room did not load");
      break;
    }
    state.PauseTiming();
    sub.reset();
    room->destroy();
    room.reset();
    state.ResumeTiming();
  }
}

void BM_LoadRoom(benchmark::State& state) { loadRoom(state, 60, 200); }
BENCHMARK(BM_LoadRoom)->Unit(benchmark::kMicrosecond);

void BM_ParseRoomBaseline(benchmark::State& state) {
  parseBaseline(state, "xml/" + BenchGame::get().roomId(60) + ".xml");
}
BENCHMARK(BM_ParseRoomBaseline)->Unit(benchmark::kMicrosecond);

// A room of N layers (about 3.3 states each), for the room change's ratio.
void BM_LoadRoomModel(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  loadRoom(state, layers, layers * 200 / 60);
}
BENCHMARK(BM_LoadRoomModel)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
