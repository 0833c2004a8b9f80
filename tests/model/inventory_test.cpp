// Inventories: contents and history in the game state, the add, remove and replace rules, and
// inventories the global file does not define.
#include <gtest/gtest.h>

#include "model/model_fixture.h"
#include "platform/trace.h"
#include "player/model/model_util.h"

namespace vintrel::model::testing {
namespace {

using events::ModelEvent;
using Ids = std::vector<std::string>;

// Drives one inventory, "heroInv", from a freshly loaded game for each test. The table tests
// refill it through reset(), make one call and compare the resulting contents; the others look at
// what reaches the game state under "inventory.heroInv" and at what a new or loaded game does to
// it. Contents and history are separate records, and filling an inventory writes to both, so the
// history-limit checks start from a new game state instead of from reset().
class InventoryTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // A fatal failure here skips the test body, so no test runs with inv unset.
    ASSERT_TRUE(loadGame());
    inv = game().getInventory("heroInv");
  }
  // The inventory with exactly these contents.
  void reset(const std::string& items) {
    // addItems adds to what is there, so the defaults or the last row's items would stay in front
    // without this.
    inv->removeAllItems();
    inv->addItems(items);
  }
  // Kept across newData() and loadData(): the same object then shows the new game state, so tests
  // need not fetch it again.
  std::shared_ptr<InventoryCollection> inv;
};

TEST_F(InventoryTest, ReadsItsDefinitionAndStartsFromItsDefaults) {
  EXPECT_EQ(inv->hoverStyle(), "tint");
  EXPECT_EQ(inv->hoverColor(), 0x00FF00u);
  EXPECT_TRUE(inv->dialogueOverItem());
  EXPECT_EQ(inv->defaultContents(), (Ids{"A", "B"}));
  EXPECT_EQ(inv->contents(), (Ids{"A", "B"}));
  EXPECT_TRUE(inv->history().empty());
  // Nothing is stored while the defaults are unchanged (binding leaves an empty namespace).
  EXPECT_TRUE(session().hasNamespace("inventory.heroInv"));
  EXPECT_FALSE(session().getNamespace("inventory.heroInv").hasValue("contents"));
}

TEST_F(InventoryTest, AddingFollowsIndexAndLimits) {
  struct Case {
    const char* name;
    const char* start;
    const char* add;
    int index, contentLimit, historyLimit;
    Ids result;
  };
  // With a content limit of 1, "A,A" on an empty inventory adds both, since each is checked
  // against the count of 0 before the call. Starting from "A", the new A is refused but B still
  // goes in.
  const std::vector<Case> cases = {
      {"spaces removed", "", "A, B", -1, -1, -1, {"A", "B"}},
      {"undefined ids skipped", "A", "Ghost,C,,", -1, -1, -1, {"A", "C"}},
      {"content limit counts the contents before the call", "", "A,A", -1, 1, -1, {"A", "A"}},
      {"content limit reached", "A", "A,B", -1, 1, -1, {"A", "B"}},
      {"index 0 puts the batch first", "A,B", "C,D", 0, -1, -1, {"C", "D", "A", "B"}},
      {"index inside", "A,B", "C", 1, -1, -1, {"A", "C", "B"}},
      {"index equal to the count appends", "A,B", "C", 2, -1, -1, {"A", "B", "C"}},
      {"limits of 0 mean none", "A", "A", -1, 0, 0, {"A", "A"}},
  };
  for (const Case& c : cases) {
    reset(c.start);
    inv->addItems(c.add, c.index, c.contentLimit, c.historyLimit);
    EXPECT_EQ(inv->contents(), c.result) << c.name;
  }
  // History limit: A never added before in a fresh game, twice in one call.
  store().newData();
  // The new game brought back the defaults A and B. Defaults leave no history, so A still counts 0
  // there.
  inv->removeAllItems();
  // Unlike the content limit, the history count moves within the call: the first A raises it to 1
  // and the second is refused.
  inv->addItems("A,A", -1, -1, 1);
  EXPECT_EQ(inv->contents(), (Ids{"A"}));
  EXPECT_EQ(inv->historyCount("A"), 1);
  inv->addItems("A", -1, -1, 2);
  EXPECT_EQ(inv->historyCount("A"), 2);
  // The count is already 2, so this third A is refused and both totals stay at 2.
  inv->addItems("A", -1, -1, 2);
  EXPECT_EQ(inv->numInstances("A"), 2);
}

TEST_F(InventoryTest, RemovingAndReplacing) {
  struct Case {
    const char* name;
    const char* start;
    std::function<void(InventoryCollection&)> op;
    Ids result;
  };
  // replaceItemWith puts the new items at the index of the removed one. When that item is absent
  // they go at the end, unless the third argument is false.
  const std::vector<Case> cases = {
      {"first instance", "A,B,A", [](InventoryCollection& i) { i.removeItems("A"); }, {"B", "A"}},
      {"each instance", "A,B,A", [](InventoryCollection& i) { i.removeEachOfItems("A, B"); }, {}},
      {"all", "A,B", [](InventoryCollection& i) { i.removeAllItems(); }, {}},
      {"replace in place", "A,B,E", [](InventoryCollection& i) { i.replaceItemWith("B", "C,D"); },
       {"A", "C", "D", "E"}},
      {"replace the last", "A,B", [](InventoryCollection& i) { i.replaceItemWith("B", "C,D"); }, {"A", "C", "D"}},
      {"absent, added regardless", "A", [](InventoryCollection& i) { i.replaceItemWith("F", "C"); }, {"A", "C"}},
      {"absent, not added", "A", [](InventoryCollection& i) { i.replaceItemWith("F", "C", false); }, {"A"}},
  };
  for (const Case& c : cases) {
    reset(c.start);
    c.op(*inv);
    EXPECT_EQ(inv->contents(), c.result) << c.name;
  }
  // Each change that happens is stored and announced.
  reset("A");
  // Subscribed after reset("A"), so the notices from filling the inventory are not counted.
  Heard heard(*inv, {ModelEvent::UPDATE_DISPLAY});
  inv->removeItems("Ghost");
  inv->addItems("Ghost");
  inv->replaceItemWith("Ghost", "B", false);
  EXPECT_EQ(heard.count(ModelEvent::UPDATE_DISPLAY), 2);
  auto stored = session().getNamespace("inventory.heroInv").getValue("contents");
  ASSERT_TRUE(stored.isList());
  EXPECT_EQ(stored.asList()->size(), 1u);
}

TEST_F(InventoryTest, HistoryOutlivesRemovalAndANewGameStartsAgain) {
  inv->addItems("C");
  inv->removeItems("C");
  EXPECT_FALSE(inv->contains("C"));
  EXPECT_TRUE(inv->containsInHistory("C"));
  auto history = session().getNamespace("inventory.heroInv").getValue("history");
  ASSERT_TRUE(history.isObject());
  EXPECT_EQ(history.asObject()->get("C"), utils::Value(1));

  // A saved game brings its own contents; a new game starts from the file's defaults.
  store().saveData(2, "two");
  store().newData();
  // The saved game was stored after C was removed, so both games hold A and B; only the history of
  // C tells them apart.
  EXPECT_EQ(inv->contents(), (Ids{"A", "B"}));
  EXPECT_FALSE(inv->containsInHistory("C"));
  store().loadData(2);
  EXPECT_TRUE(inv->containsInHistory("C"));
  EXPECT_EQ(inv->contents(), (Ids{"A", "B"}));
}

TEST_F(InventoryTest, ItemsListDropsIdsThatNameNoItem) {
  auto side = game().getInventory("sideInv");
  // Must be read before getItemsList(), which also removes the unknown ids from the contents.
  EXPECT_EQ(side->contents(), (Ids{"C", "Ghost", "D"}));
  auto list = side->getItemsList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->id(), "C");
  EXPECT_EQ(list[1]->id(), "D");
  EXPECT_EQ(side->contents(), (Ids{"C", "D"}));
}

TEST_F(InventoryTest, AnUndefinedInventoryKeepsItsContentsInMemory) {
  // The capture starts before the inventory is fetched, so a message sent at creation is caught
  // too.
  platform::TraceCapture trace;
  auto ghost = game().getInventory("ghostInv");
  EXPECT_FALSE(ghost->cacheEnabled());
  EXPECT_TRUE(ghost->contents().empty());
  ghost->addItems("A,B");
  ghost->removeItems("A");
  EXPECT_EQ(ghost->contents(), (Ids{"B"}));
  EXPECT_TRUE(ghost->containsInHistory("A"));
  EXPECT_FALSE(session().hasNamespace("inventory.ghostInv"));
  int lines = 0;
  // The comparison adds 1 for each matching text, so the total shows that repeated use does not
  // repeat the message.
  for (const auto& t : trace.texts()) lines += t.find("\"ghostInv\" is not defined") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // It is not bound, so a new game leaves it as it is.
  store().newData();
  EXPECT_EQ(ghost->contents(), (Ids{"B"}));
}

}  // namespace
}  // namespace vintrel::model::testing
