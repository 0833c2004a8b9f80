// vintrel-logic: lets authors check their logic expressions.
//
//   vintrel-logic eval|parse|fields TEXT [--state FILE.json] [--game DIR] [--language CODE]
//
// Runs eval, parse or parseFields of the logic language on TEXT and prints the result alone on
// the first line ("true" or "false" for eval), then every trace line the evaluation wrote.
//   --state FILE  the game state to work on: the JSON of a saved game in a file ending in
//                 ".json" (an object such as {"_vars": {"Puerta": "1"}, "_global": {"room":
//                 "Altar"}}), or any other file as a record file of the player (a byte count,
//                 then the JSON); without it the game state is empty
//   --game DIR    a game folder: its global game file is loaded, so that actors, inventories
//                 and run-time methods answer as in the game, and the current room's file is
//                 read, so that its layers, states and dialogue trees do too (other rooms answer
//                 from the game state alone, as rooms that have not been shown yet)
//   --language    the language code of the settings record (what [_vintrelVersion] reads)
// Nothing is written anywhere: the game state lives in memory for the one run.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "player/core/least/least_services.h"
#include "player/events/model_event.h"
#include "player/events/startup_event.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/record_codec.h"
#include "player/logic/logic_parser.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/data_registry.h"
#include "player/ui/game_debugger.h"

namespace fs = std::filesystem;
using namespace vintrel;

namespace {

constexpr const char* kToolGameId = "logic";

int usage() {
  std::cerr << "usage: vintrel-logic eval|parse|fields TEXT [--state FILE.json] [--game DIR] [--language CODE]\n";
  return 2;
}

int fail(const std::string& message) {
  std::cerr << "vintrel-logic: " << message << "\n";
  return 1;
}

// The game state of the file: JSON text when its name ends in ".json", otherwise a record file,
// read with the player's own record reader and size cap.
std::optional<utils::ObjectPtr> readState(const fs::path& file, std::string& why) {
  platform::FileReadError error;
  auto bytes = platform::readRegularFile(file, fileio::kMaxRecordFileBytes, &error);
  if (!bytes) {
    why = error.text;
    return std::nullopt;
  }
  if (file.extension() == ".json") return fileio::parseRecordJson(*bytes, &why);
  return fileio::decodeRecord(*bytes, &why);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  if (mode != "eval" && mode != "parse" && mode != "fields") return usage();
  const std::string text = argv[2];
  std::optional<std::string> stateFile, gameDir, language;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = false;
    if (arg == "--state") ok = value(stateFile);
    else if (arg == "--game") ok = value(gameDir);
    else if (arg == "--language") ok = value(language);
    if (!ok) return usage();
  }

  // Data files come from the game folder only; without one every read misses quietly.
  std::optional<fs::path> folder;
  if (gameDir) {
    std::error_code ec;
    if (!fs::is_directory(*gameDir, ec)) return fail("no game folder at " + *gameDir);
    folder = *gameDir;
  }
  ServiceFactories factories;
  factories.debug = [] {
    auto debug = std::make_shared<ui::TraceDebugger>();
    debug->setEnabled(true);
    return debug;
  };
  DataRegistry data(folder, std::move(factories));
  fileio::GameCache* store = &data.store();
  model::GameModel* game = &data.game();

  if (gameDir) {
    bool ready = false, failed = false;
    platform::SubscriptionSet subs;
    subs += game->subscribe(events::ModelEvent::MODEL_READY, [&](platform::Event&) { ready = true; });
    subs += game->subscribe(events::StartupEvent::STEP_FAILED, [&](platform::Event&) { failed = true; });
    game->load();
    if (failed || !ready) return fail("the game in " + *gameDir + " could not be loaded");
  } else {
    store->load(kToolGameId);
    game->setCacheEnabled(true);
  }
  if (language) store->setLanguage(*language);
  if (stateFile) {
    std::string why;
    auto state = readState(*stateFile, why);
    if (!state || !*state) return fail(*stateFile + ": " + (why.empty() ? "no game state" : why));
    store->importData(*state);
  }
  if (gameDir) {
    const std::string room = game->currentRoom();
    if (model::XMLLoader::isValidFileId(room)) game->getRoom(room)->load();
  }

  std::string result;
  std::vector<std::string> lines;
  {
    platform::TraceCapture capture(platform::TraceLevel::Debug);
    if (mode == "eval") result = logic::LogicParser::eval(text) ? "true" : "false";
    else if (mode == "parse") result = logic::LogicParser::parse(text);
    else result = logic::LogicParser::parseFields(text);
    lines = capture.texts();
  }
  std::cout << result << "\n";
  for (const std::string& line : lines) std::cout << line << "\n";
  return 0;
}
