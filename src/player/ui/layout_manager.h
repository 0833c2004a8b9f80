#pragma once
// Screen layouts: files in the room format (such as "xml/customUI.xml") shown over the room as
// extra interface layers. Each is an overlay room display wrapped in a plain UILayer, so scripts
// show, hide and fade it like any layer, and its hot spots run their actions as room layers do.
//
// addLayout(id, index): a known id's layer comes back untouched. Otherwise the room model of that
// id (made on demand) gets an overlay room display without start position inside a new layer,
// stored under the id; the layer shows at once, the room display starts loading before it is on
// the stage, and the layer goes among the layouts at clamp(index, 0, count) (0 at the bottom, the
// count or more on top). The caller waits for "roomDisplayReady" on the room display itself.
// removeLayout(id) destroys the room display (its exit save and cleanup script, as a room's), then
// the layer, and forgets the id; an unknown id is ignored.
#include <map>
#include <memory>
#include <string>

#include "player/core/ilayout_manager.h"
#include "player/core/vp_sprite.h"
#include "player/ui/ui_layer.h"

namespace vintrel::room {
class RoomDisplay;
}

namespace vintrel::ui {

class LayoutManager : public core::VPSprite, public core::ILayoutManager {
 public:
  LayoutManager();
  ~LayoutManager() override;

  platform::EventDispatcher& dispatcher() override { return *this; }
  std::shared_ptr<core::IUILayer> addLayout(const std::string& id, int index = 0) override;
  void removeLayout(const std::string& id) override;
  std::shared_ptr<core::IUILayer> getLayout(const std::string& id) const override;
  bool hasLayout(const std::string& id) const override { return _layouts.count(id) != 0; }
  void destroy() override;

  // The room display inside a layout's layer; null when there is no such layout.
  room::RoomDisplay* layoutRoom(const std::string& id) const;

 private:
  std::map<std::string, std::shared_ptr<UILayer>> _layouts;
};

}  // namespace vintrel::ui
