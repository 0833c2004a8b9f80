/*
 * Drives the dialogue-tree menu from a script element and sets flags on topics in the model. The
 * menu is handled first and the flags after it, so a tree is opened before its topics are switched
 * by the same element. Running and skipping both go through `_steps()`. The flags are written to
 * the model through setTopicFlag(), which needs no menu.
 */
#include "player/control/tree_control.h"

#include <exception>

#include "player/control/targeting.h"
#include "player/core/iui_layers.h"
#include "player/model/dialogue_tree.h"
#include "player/model/game_model.h"
#include "player/model/room.h"
#include "utils/convert.h"

namespace vintrel::control {

void TreeControl::setTopicFlag(std::string_view target, bool omit) {
  try {
    // Four fields are guaranteed, so "_current:t:x" leaves the flag field empty and it is read
    // with the default true.
    std::vector<std::string> fields = Targeting::parseTargetList(target, ":", 4);
    model::GameModel* game = model::GameModel::getInstance();
    if (!game) return;
    std::shared_ptr<model::Room> room = game->getRoom(Targeting::getRoomId(fields[0]));
    if (!room) return;
    std::shared_ptr<model::DialogueTree> tree = room->getTree(fields[1]);
    if (!tree) return;
    std::shared_ptr<model::DialogueTreeTopic> topic = tree->getTopicById(fields[2], true);
    if (!topic) return;
    const bool flag = utils::readFlag(fields[3], true);
    if (omit) topic->setOmit(flag);
    else topic->setEnabled(flag);
  } catch (...) {
    // Swallowed: a topic flag that cannot be set changes nothing.
  }
}

void TreeControl::_steps() {
  pugi::xml_node node = sourceNode();
  if (!node) return;
  // Keeps the command alive while the menu runs, as opening a tree may release it.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  const std::string load = platform::attrOr(node, "load");
  const std::string populate = platform::attrOr(node, "populate");
  if (core::ITreeMenu* menu = uiTreeMenu()) {
    if (!load.empty()) menu->load(load);
    else if (!populate.empty()) menu->populate(populate);
  }
  // The menu call may have taken the source node away. The command then stops here: no flag is set
  // and it does not complete a second time.
  if (!sourceNode()) return;
  const std::string enable = platform::attrOr(node, "enableTopic");
  const std::string omit = platform::attrOr(node, "omitTopic");
  if (!enable.empty()) setTopicFlag(enable, false);
  if (!omit.empty()) setTopicFlag(omit, true);
  _complete();
}

}  // namespace vintrel::control
