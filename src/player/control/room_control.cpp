/*
 * Edits one room model from the attributes of a script element. `_run()` resolves the room and
 * then passes each attribute present to a setter. The library lists are comma texts, so a change
 * reads the text from the room, splits it, edits the entries and sets the joined result back. Each
 * step reads the room again, so a removal works on what the addition before it left.
 */
#include "player/control/room_control.h"

#include <algorithm>
#include <vector>

#include "platform/trace.h"
#include "player/control/targeting.h"
#include "player/model/room.h"

namespace vintrel::control {

namespace {

// An empty text gives no entries, but "a,,b" gives three with an empty one in the middle; join()
// leaves such empties out.
std::vector<std::string> split(std::string_view list) {
  std::vector<std::string> out;
  if (list.empty()) return out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = list.find(',', start);
    out.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& entries) {
  std::string out;
  bool first = true;
  for (const auto& e : entries) {
    if (e.empty()) continue;
    if (!first) out += ',';
    out += e;
    first = false;
  }
  return out;
}

}  // namespace

std::string RoomControl::addEntries(std::string_view list, std::string_view entries) {
  std::vector<std::string> current = split(list);
  // The search covers entries just added, so a repeated one goes in once: "a,b" with "b,c,c" gives
  // "a,b,c".
  for (const auto& e : split(entries))
    if (!e.empty() && std::find(current.begin(), current.end(), e) == current.end()) current.push_back(e);
  return join(current);
}

std::string RoomControl::removeEntries(std::string_view list, std::string_view entries) {
  std::vector<std::string> current = split(list);
  for (const auto& e : split(entries)) {
    // One given entry takes out one occurrence: "a,b,a" less "a" gives "b,a", and less "a,a" gives
    // "b".
    auto it = std::find(current.begin(), current.end(), e);
    if (it != current.end()) current.erase(it);
  }
  return join(current);
}

void RoomControl::_run() {
  pugi::xml_node node = sourceNode();
  std::shared_ptr<model::Room> room = node ? Targeting::getRoom(platform::attrOr(node, "target")) : nullptr;
  if (!room) {
    if (node) platform::Trace::warning("[RoomControl] there is no room to change.");
    _complete();
    return;
  }
  // Tests presence, not content: an attribute that is present but empty still reaches its setter.
  auto with = [&](const char* name, auto&& apply) {
    if (auto v = platform::attr(node, name)) apply(std::string(*v));
  };
  with("grid", [&](const std::string& v) { room->setGrid(v); });
  with("soundtrack1", [&](const std::string& v) { room->setSoundtrack1(v); });
  with("soundtrack2", [&](const std::string& v) { room->setSoundtrack2(v); });
  with("addCoreLibs", [&](const std::string& v) { room->setCoreLibs(addEntries(room->coreLibs(), v)); });
  with("removeCoreLibs", [&](const std::string& v) { room->setCoreLibs(removeEntries(room->coreLibs(), v)); });
  with("addVoiceLibs", [&](const std::string& v) { room->setVoiceLibs(addEntries(room->voiceLibs(), v)); });
  with("removeVoiceLibs", [&](const std::string& v) { room->setVoiceLibs(removeEntries(room->voiceLibs(), v)); });
  _complete();
}

}  // namespace vintrel::control
