/*
 * Checks the dispatcher on bare nodes without any display objects: the path of an event through
 * its phases, the two ways to stop it, and what happens when listeners are added, removed or
 * destroyed while a dispatch is running. The path comes from following eventParent() upwards from
 * the target. Counters and logs captured by reference show which listeners ran and in what order.
 */
#include <gtest/gtest.h>

#include "platform/events.h"

using namespace vintrel::platform;

namespace {
// A minimal tree of dispatchers for propagation tests.
struct Node : EventDispatcher {
  // Not owned: the tests keep the parent alive in a shared_ptr of their own.
  Node* parent = nullptr;
  EventDispatcher* eventParent() const override { return parent; }
};
}  // namespace

TEST(Events, PhaseOrderCaptureTargetBubble) {
  auto root = std::make_shared<Node>(), mid = std::make_shared<Node>(), leaf = std::make_shared<Node>();
  mid->parent = root.get();
  leaf->parent = mid.get();
  std::vector<std::string> log;
  auto rec = [&](const char* who) {
    // The number after the name is the phase: 1 while capturing, 2 at the target, 3 while
    // bubbling.
    return [&log, who](Event& e) { log.push_back(std::string(who) + ":" + std::to_string(int(e.eventPhase()))); };
  };
  ListenerOptions cap;
  cap.useCapture = true;
  root->addEventListener("x", rec("root"), cap);
  mid->addEventListener("x", rec("mid"), cap);
  leaf->addEventListener("x", rec("leaf"));
  mid->addEventListener("x", rec("midB"));
  root->addEventListener("x", rec("rootB"));
  Event e("x", true);
  leaf->dispatchEvent(e);
  EXPECT_EQ(log, (std::vector<std::string>{"root:1", "mid:1", "leaf:2", "midB:3", "rootB:3"}));
  EXPECT_EQ(e.target(), leaf.get());
}

TEST(Events, StopPropagationLetsCurrentObjectFinishButImmediateDoesNot) {
  auto root = std::make_shared<Node>(), leaf = std::make_shared<Node>();
  leaf->parent = root.get();
  std::vector<int> log;
  leaf->on("x", [&](Event& e) { log.push_back(1); e.stopPropagation(); });
  leaf->on("x", [&](Event&) { log.push_back(2); });
  root->on("x", [&](Event&) { log.push_back(3); });
  leaf->dispatchEvent("x", true);
  // The target's second listener still runs, but root's does not.
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  log.clear();
  leaf->removeAllEventListeners();
  leaf->on("x", [&](Event& e) { log.push_back(1); e.stopImmediatePropagation(); });
  leaf->on("x", [&](Event&) { log.push_back(2); });
  leaf->dispatchEvent("x", true);
  EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(Events, ListenerAddedDuringDispatchIsNotCalledAndRemovalIsSafe) {
  Node n;
  int added = 0, second = 0;
  // Captured by reference because the id is known only after the first listener has been
  // registered.
  ListenerId secondId = 0;
  n.on("x", [&](Event&) {
    n.on("x", [&](Event&) { ++added; });
    n.removeEventListener(secondId);
  });
  secondId = n.on("x", [&](Event&) { ++second; });
  n.dispatchEvent("x");
  EXPECT_EQ(added, 0);
  EXPECT_EQ(second, 0);
  n.dispatchEvent("x");
  // Two listeners have been added by now, but the second joined during this dispatch, so only the
  // first one counted.
  EXPECT_EQ(added, 1);
}

TEST(Events, DestroyDuringDispatchAndExpiredOwners) {
  auto n = std::make_unique<Node>();
  int later = 0;
  // Destroys the dispatcher, and with it this very closure, in the middle of the call. Dispatch
  // must then touch neither the node nor its remaining listeners.
  n->on("x", [&](Event&) { n.reset(); });
  n->on("x", [&](Event&) { ++later; });
  n->dispatchEvent("x");
  EXPECT_EQ(later, 0);

  Node host;
  int calls = 0;
  {
    auto owner = std::make_shared<int>(1);
    ListenerOptions o;
    o.owner = owner;
    host.addEventListener("x", [&](Event&) { ++calls; }, o);
    host.dispatchEvent("x");
  }
  // The owner died with the block, so the listener is skipped and no longer counts as registered.
  // The options must not keep the owner alive.
  host.dispatchEvent("x");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(host.hasEventListener("x"));

  Subscription s = host.subscribe("y", [&](Event&) { ++calls; });
  s.reset();
  host.dispatchEvent("y");
  EXPECT_EQ(calls, 1);
}

TEST(Events, OnceListenersRunOnce) {
  Node n;
  int c = 0;
  // The listener has to be gone before it is called, or the inner dispatch would call it again
  // without end.
  n.once("x", [&](Event&) { ++c; n.dispatchEvent("x"); });
  n.dispatchEvent("x");
  EXPECT_EQ(c, 1);
}
