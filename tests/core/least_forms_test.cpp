// The key table, keyboard input and the interface layers' contract as the least forms keep it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fakes.h"
#include "platform/input_events.h"
#include "platform/trace.h"
#include "player/core/key_table.h"

using namespace vintrel;
using namespace vintrel::testing;
using core::KeyTable;

// Names are lower case and matched exactly. The cases with code 0 are near misses: capitals,
// function keys just outside f1 to f10, the empty name, and "10", which is not a single digit.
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
    // Code 0 doubles as "not found", so hasKeyValue must agree with it for every name.
    EXPECT_EQ(KeyTable::hasKeyValue(c.name), c.code != 0) << c.name;
    if (c.code) EXPECT_EQ(KeyTable::getKeyValue(c.code), c.name);
  }
  // An unknown code gives an empty name, matching the rejected "tab" above.
  EXPECT_EQ(KeyTable::getKeyValue(9), "");
}

// Adding an id twice returns the layout already kept. Removal forgets it, so the next add builds a
// new one, and removing an unknown id does no harm.
TEST(LeastLayers, LayoutsAreKeptByIdAndRebuiltAfterRemoval) {
  platform::TraceCapture quiet;
  core::LeastLayoutManager layouts;
  auto first = layouts.addLayout("customUI");
  EXPECT_EQ(layouts.addLayout("customUI"), first);
  EXPECT_TRUE(layouts.hasLayout("customUI"));
  layouts.removeLayout("customUI");
  layouts.removeLayout("nothing");
  EXPECT_EQ(layouts.getLayout("customUI"), nullptr);
  auto second = layouts.addLayout("customUI");
  EXPECT_NE(second, first);
}
