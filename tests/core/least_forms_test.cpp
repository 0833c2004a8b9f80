// The key table, keyboard input and the interface layers' contract as the least forms keep it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fakes.h"
#include "platform/input_events.h"
#include "platform/trace.h"
#include "player/core/key_table.h"
#include "player/events/ui_event.h"

using namespace vintrel;
using namespace vintrel::testing;
using core::KeyTable;

TEST(KeyTable, NamesAndCodes) {
  struct Case {
    const char* name;
    unsigned code;
  };
  for (const Case& c : {Case{"enter", 13}, Case{"space", 32}, Case{"shift", 16}, Case{"up", 38}, Case{"down", 40},
                        Case{"left", 37}, Case{"right", 39}, Case{"f1", 112}, Case{"f10", 121}, Case{"0", 48},
                        Case{"9", 57}, Case{"a", 65}, Case{"z", 90}, Case{"Enter", 0}, Case{"A", 0}, Case{"tab", 0},
                        Case{"f11", 0}, Case{"f0", 0}, Case{"", 0}, Case{"mouse", 0}, Case{"10", 0}}) {
    EXPECT_EQ(KeyTable::getKeyCode(c.name), c.code) << c.name;
    EXPECT_EQ(KeyTable::hasKeyValue(c.name), c.code != 0) << c.name;
    if (c.code) EXPECT_EQ(KeyTable::getKeyValue(c.code), c.name);
  }
  EXPECT_EQ(KeyTable::getKeyValue(9), "");
}


TEST(LeastLayers, AnInstantTweenCompletesInsideTheCallBeforeTheShowNotice) {
  auto cursor = std::make_shared<core::LeastCursor>();
  core::LeastCursor& layer = *cursor;
  std::vector<std::string> heard;
  for (const char* t : {events::UIEvent::SHOW, events::UIEvent::HIDE, events::UIEvent::TWEEN_COMPLETE,
                        events::UIEvent::SHOW_COMPLETE, events::UIEvent::HIDE_COMPLETE})
    layer.addEventListener(t, [&heard](platform::Event& e) { heard.push_back(e.type()); });
  layer.show(true);
  EXPECT_EQ(heard, (std::vector<std::string>{"uiTweenComplete", "uiShowComplete", "uiShow"}));
  heard.clear();
  layer.hide(false);
  EXPECT_EQ(heard, (std::vector<std::string>{"uiHide"}));
  // Hidden, the content is out of the layer.
  EXPECT_EQ(layer.numChildren(), 0);
  layer.toggle(false);
  EXPECT_TRUE(layer.active());
  EXPECT_EQ(layer.numChildren(), 1);

  // The pointer art and the tooltip look.
  layer.setTooltip("talk");
  EXPECT_TRUE(layer.hasCustomTooltip());
  EXPECT_EQ(layer.artFrame(), "talk");
  layer.setHover(false);
  EXPECT_FALSE(layer.hasCustomTooltip());
  layer.setWait(true);
  EXPECT_EQ(layer.artFrame(), "wait");
  layer.setSystemWait(false);
  EXPECT_TRUE(layer.systemWait());  // stays on while wait is on
}

