// Global game file loader: any bytes as "xml/global.xml" (plain or enciphered). The game model
// loads it against a game-state store kept in memory, then every definition is used the way
// the player uses it: current actor, inventories and their items, combinations, default
// responses on cloned actions, methods and parameter scripts. Nothing may crash, leak or hang.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/markup.h"
#include "platform/trace.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/memory_store.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"

using namespace vintrel;

namespace {

// Runs one action through the calls a player's click would lead to. The response and walk target
// are set on a clone, not on the action handed in, and a null action is passed over, so callers
// need not check.
void useAction(const std::shared_ptr<model::Action>& action) {
  if (!action) return;
  auto copy = action->clone();
  copy->populateDefaultResponse("item", true);
  copy->setWalkTo(platform::parseMarkupRoot("<puppetTween target='_avatar' to='layer:x'/>"), true);
  (void)copy->title();
  for (const auto& line : copy->getDialogueQueue()) (void)line->subtitle();
  (void)platform::toXmlString(copy->script());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::TraceCapture quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  model::XMLLoader::resetDefaults();
  // The reader is kept in static state but holds the text by reference, so it must not be called
  // once this function has returned. A path other than the global file reads as absent.
  model::XMLLoader::setTextReader([&](std::string_view path) -> std::optional<std::string> {
    if (path == "xml/global.xml") return text;
    return std::nullopt;
  });
  auto stores = std::make_shared<fileio::MemoryFileIOFactory>();
  ServiceFactories factories;
  factories.cache = [&] { return std::make_shared<fileio::GameCache>(stores); };
  factories.model = [] { return model::GameModel::create(); };
  {
    // The registry lives only in this block, so it is gone before the static resets below and
    // before the stores and text that its callbacks refer to.
    Registry registry(factories);
    model::GameModel& game = *model::GameModel::getInstance();
    game.load();
    // Input that leaves the model unready skips all the use below and still counts as a normal
    // run.
    if (game.isReady()) {
      (void)game.verbDialect();
      (void)game.itemDialect();
      for (const auto& actor : game.actors().contents()) {
        game.setCurrentActor(actor->id());
        if (auto inventory = game.currentInventoryModel()) {
          inventory->addItems("a,b", 0, 1, 1);
          for (const auto& item : inventory->getItemsList()) {
            (void)item->title();
            for (const auto& action : item->actions()->actions()) useAction(action);
            useAction(item->defaultAction());
          }
          // Changing the inventory waits until the loop over its items has ended.
          inventory->replaceItemWith("a", "b,c");
          inventory->removeEachOfItems("b");
        }
      }
      // A combination is looked up once for each pool entry: a pool of three gives three lookups
      // with the same primary.
      for (const auto& combo : game.combos().contents()) {
        useAction(combo->action());
        for (const auto& p : combo->pool()) (void)game.getItemCombo(combo->primary(), p);
      }
      for (const auto& response : game.responses().contents())
        for (const auto& action : response->actions()) useAction(action);
      for (const auto& script : game.scripts().contents())
        if (script->hasElement()) (void)script->getParamScript(script->script().node);
      if (auto methods = game.methodology()) {
        for (const auto& script : game.scripts().contents()) {
          if (!script->hasElement()) continue;
          // The method gets a node from its own document, not the one the model's script holds.
          auto copy = platform::copyToDocument(script->script());
          methods->setMethod(script->id(), copy.node);
          (void)methods->getMethod(script->id(), copy.node);
        }
      }
      registry.cache()->newData();
      game.setCurrentLanguage("en");
    }
  }
  // The fuzzer runs many inputs in one process, so static settings go back to fixed values;
  // otherwise a result could depend on earlier inputs.
  model::XMLLoader::resetDefaults();
  model::DataModel::setLanguageKey("en");
  platform::setMarkupIndent(true);
  return 0;
}
