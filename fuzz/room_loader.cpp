// Room file loader: any bytes as a room file (plain or enciphered). The room model reads it
// after scripts have already written into a layer and a topic, then every layer, state, action,
// position, grid and dialogue tree is used the way the room display, the layer commands and the
// tree menu use them. Nothing may crash, leak or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/markup.h"
#include "platform/trace.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/memory_store.h"
#include "player/model/actor.h"
#include "player/model/room.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"

using namespace vintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::TraceCapture quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  model::XMLLoader::resetDefaults();
  model::XMLLoader::setTextReader([&](std::string_view path) -> std::optional<std::string> {
    if (path == "xml/Fuzz.xml") return text;
    return std::nullopt;
  });
  ServiceFactories factories;
  auto stores = std::make_shared<fileio::MemoryFileIOFactory>();
  factories.cache = [&] { return std::make_shared<fileio::GameCache>(stores); };
  {
    Registry registry(factories);
    auto room = model::Room::create("Fuzz");
    // Written before the file is read, as scripts of other rooms do.
    room->getLayer("door")->nextState();
    room->getLayer("door")->setVisible(true);
    room->getTree("talk")->getTopicById("_1")->setEnabled(false);
    room->load();
    room->load();

    auto actor = model::Actor::create("hero");
    for (const auto& layer : room->layers()) {
      (void)layer->render();
      layer->redrawEnabled = false;
      layer->nextState();
      layer->prevState();
      layer->redrawEnabled = true;
      (void)layer->mapPoint();
      for (const auto& id : layer->stateOrder()) {
        auto state = layer->getState(id);
        for (const auto& info : model::RoomLayerState::properties()) {
          if (auto value = state->getProperty(info.property)) (void)value->toText();
        }
        state->setProperty("x", "12");
        (void)state->title();
        (void)state->actionProps();
        for (const auto& action : state->actions()->actions()) {
          auto copy = action->clone();
          copy->setWalkTo(platform::parseMarkupRoot("<puppetTween target='_avatar'/>"), true);
          (void)copy->getRandomDialogue();
        }
        (void)state->itemActions()->getAction("A");
      }
      layer->mergeActor(*actor);
    }
    for (const auto& tree : room->trees())
      for (const auto& key : tree->tierKeys())
        for (const auto& topic : tree->getTier(key)) {
          (void)tree->nextTierKey(key, *topic);
          tree->applyAfterPlay(*topic);
          (void)topic->enabled();
          (void)topic->clone()->script();
        }
    (void)room->gridData();
    room->setGrid(room->fileData().grid);
    for (const char* id : {"a", "b", "start"})
      if (auto position = room->getPosition(id)) (void)position->hasScript();
    registry.cache()->newData();
    room->destroy();
  }
  model::XMLLoader::resetDefaults();
  return 0;
}
