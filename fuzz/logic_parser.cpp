// Logic parser: any bytes as an expression with game-state variables, run through parse, eval
// or parseFields against a small game. The first byte picks the operation; the first line is
// the expression; every further line "name=value" sets a variable first, so that values that
// refer to themselves, each other or to calls are reached. Nothing may crash, hang or grow
// without bound.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/trace.h"
#include "player/core/least/least_services.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/memory_store.h"
#include "player/logic/logic_parser.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "player/ui/game_debugger.h"

using namespace vintrel;

namespace {

// The inventory lists A twice, so an expression can meet a repeated item as well as a single one.
const char* kGlobal = R"(<global id="fuzz-logic" compact="1"><config actor="hero" room="Sala"/>
<verbDialect><es>#verb #noun</es></verbDialect><itemDialect><es>#item #noun</es></itemDialect>
<actors><actor id="hero" inventory="inv">Hero</actor></actors>
<items><item id="A"/><item id="B"/></items>
<inventories><inventory id="inv" items="A,B,A"/></inventories></global>)";

// The layer starts hidden and the topic disabled, so expressions run against things that are
// switched off. Each of the two states sets one coordinate and leaves the other out.
const char* kRoom = R"(<room id="Sala"><layers><layer id="L" visible="0"><states>
<state id="base" x="3"/><state id="otro" y="4"/></states></layer></layers>
<trees><tree id="t"><tier key="r"><topic id="p" key="1" enabled="0"/></tier></tree></trees></room>)";

struct Game {
  // Held for the whole process, because each later run takes its cache from this registry.
  std::unique_ptr<Registry> registry;
  Game() {
    platform::TraceCapture quiet;
    // Set before the load calls below, which need these texts. Any other path gets no text, so a
    // name taken from the input cannot bring in a file through this reader.
    model::XMLLoader::setTextReader([](std::string_view path) -> std::optional<std::string> {
      if (path == "xml/global.xml") return std::string(kGlobal);
      if (path == "xml/Sala.xml") return std::string(kRoom);
      return std::nullopt;
    });
    ServiceFactories f;
    // Stores are kept in memory, so runs neither read old saves nor leave new ones behind.
    f.cache = [] { return std::make_shared<fileio::GameCache>(std::make_shared<fileio::MemoryFileIOFactory>()); };
    f.model = [] { return model::GameModel::create(); };
    f.controller = [] { return std::make_shared<core::LeastGameController>(); };
    f.debug = [] {
      auto d = std::make_shared<ui::TraceDebugger>();
      d->setEnabled(true);
      return d;
    };
    registry = std::make_unique<Registry>(f);
    auto* game = model::GameModel::getInstance();
    game->load();
    game->setCurrentActor("hero");
    game->setCurrentRoom("Sala");
    game->getRoom("Sala")->load();
  }
};

}  // namespace

// With a first byte of 1 and the text "A+1", newline, "x=2", the variable x is set to "2" and then
// "A+1" goes to eval.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and shared by all later ones, since only the variables are reset
  // between runs.
  static Game game;
  if (size == 0) return 0;
  platform::TraceCapture quiet;
  auto* store = static_cast<fileio::GameCache*>(game.registry->cache());
  // Drops the variables of the previous input, so that a result does not depend on values an
  // earlier run set.
  store->getSession().clearNamespace(fileio::GameCache::VARS_NAMESPACE);
  fileio::Cache vars = store->getSessionVars();

  const int mode = data[0] % 3;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t end = text.find('\n');
  // Without a newline, end is npos and substr takes the whole text as the expression; rest is then
  // empty.
  const std::string_view expression = text.substr(0, end);
  std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  // The limit of eight counts lines, including those without "=" that set nothing.
  for (int i = 0; i < 8 && !rest.empty(); ++i) {
    const std::size_t next = rest.find('\n');
    const std::string_view line = rest.substr(0, next);
    const std::size_t eq = line.find('=');
    // Only the first "=" splits the line: "a=b=c" sets a to "b=c", and "=v" sets a variable with
    // an empty name.
    if (eq != std::string_view::npos) vars.setValue(line.substr(0, eq), std::string(line.substr(eq + 1)));
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
  }

  if (mode == 0) logic::LogicParser::parse(expression);
  else if (mode == 1) logic::LogicParser::eval(expression);
  else logic::LogicParser::parseFields(expression);
  return 0;
}
