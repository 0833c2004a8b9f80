/*
 * Connects the background's link buttons to the addresses kept in the settings. A frame script
 * attaches the clicks once, and each click reads the setting afresh, so a changed list takes
 * effect without new wiring. The static openLink then splits the list, picks one entry, checks it
 * and passes it to the browser.
 */
#include "menu/ui/menu_background.h"

#include <vector>

#include "platform/input_events.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "platform/web.h"
#include "player/system/game_system.h"

namespace vintrel::menu {

namespace {
std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

Fondo_2::Fondo_2(platform::TimelinePtr timeline) : platform::MovieClip(std::move(timeline)) {
  addFrameScript(1, [this](platform::MovieClip&) { wireLinks(); });
}

void Fondo_2::wireLinks() {
  // The frame script can run again when the playhead returns; without this guard a second CLICK
  // listener would open the address twice.
  if (wired_) return;
  wired_ = true;
  for (int i = 0; i < LINK_COUNT; ++i) {
    auto button = getChildByName("link_" + std::to_string(i));
    if (!button) continue;
    if (auto sprite = std::dynamic_pointer_cast<platform::Sprite>(button)) sprite->setButtonMode(true);
    button->on(platform::MouseEvent::CLICK,
               [i](platform::Event&) { openLink(i, system::GameSystem::getInstance()->getParam(LINKS_KEY)); });
  }
}

void Fondo_2::openLink(int index, const std::string& all) {
  const std::string what = "[Fondo_2] link " + std::to_string(index);
  std::vector<std::string> links;
  // Empty entries are kept so that later ones hold their index: "a,,b" gives "a", "", "b", and
  // link 2 still opens "b". An empty list gives one empty entry.
  for (std::size_t start = 0; start <= all.size();) {
    auto comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    links.push_back(trimmed(all.substr(start, comma - start)));
    start = comma + 1;
  }
  std::string url = index >= 0 && index < static_cast<int>(links.size()) ? links[index] : "";
  if (url.empty()) {
    platform::Trace::info(what + ": no address in \"" + LINKS_KEY + "\"; nothing opened.");
    return;
  }
  if (url.rfind("https://", 0) != 0) {
    platform::Trace::warning(what + ": only https addresses are opened; \"" + url + "\" refused.");
    return;
  }
  auto* rt = platform::Runtime::current();
  if (!rt || rt->headless()) {
    platform::Trace::info(what + ": headless, \"" + url + "\" not opened.");
    return;
  }
  platform::openInBrowser(url);
}

}  // namespace vintrel::menu
