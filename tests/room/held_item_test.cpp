// The held-item road of puppet layers on the real display root: an item dragged from the
// inventory or held on the pointer, dropped on a layer or pressed on it, starts the layer's action
// for that item once; a press on the layer followed by a release elsewhere never swallows a later
// drop. The fixture room "Mesa": a box with verbs and a button with a click action, both with an
// action for the hook that adds its layer's name to "Log" (the button's click action adds "clic").
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ui/pointer_rig.h"

namespace vintrel::room {
namespace {
using ui::testing::PointerRig;

struct HeldItemRig : PointerRig {
  HeldItemRig() {
    run(R"(<script><game room="Mesa:Centro"/></script>)");
    frames(5);
  }
  // One step: "hold" (the hook on the pointer), "drop" (the pointer lets it go), "pick" (a press
  // on the hook's slot, which drags it), "down:T" or "up:T" (a press or a release on T: "caja",
  // "boton" or "suelo", the pointer moved there first).
  void step(const std::string& s) {
    if (s == "hold") return cursor().loadItem("gancho");
    if (s == "drop") return cursor().clearItem();
    if (s == "pick") {
      const platform::Point at = slotCentre(1);
      move(at.x, at.y);
      return press(at.x, at.y);
    }
    const std::string target = s.substr(s.find(':') + 1);
    const double x = target == "caja" ? 340 : target == "boton" ? 540 : 900;
    move(x, 340);
    if (s.rfind("down:", 0) == 0) press(x, 340);
    else release(x, 340);
  }
};

TEST(HeldItem, ADropStartsTheItemActionOnceWhereverItsPressWas) {
  struct Case {
    const char* name;
    const char* steps;
    const char* log;
  } cases[] = {
      {"dragged from the inventory onto the box", "pick up:caja", "caja"},
      {"dragged onto the button, which has a click action", "pick up:boton", "boton"},
      {"held, a press and its release on the box", "hold down:caja up:caja", "caja"},
      {"held, the button's click action, not the item", "hold down:boton up:boton", "clic"},
      // The press on the box, released elsewhere, is done with: the next drop counts.
      {"a press left on the box, then a drag onto it", "hold down:caja up:suelo drop pick up:caja", "caja,caja"},
      {"a click action left on the button, then a drag onto it", "down:boton up:suelo pick up:boton", "clic,boton"},
      {"a tap on the box, then a press on the floor released on it", "hold down:caja up:caja down:suelo up:caja",
       "caja,caja"},
      {"a second release on the box with no press of its own", "hold down:caja up:caja up:caja", "caja,caja"},
      {"dragged onto the floor", "pick up:suelo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldItemRig r;
    std::istringstream steps(c.steps);
    for (std::string s; steps >> s;) r.step(s);
    r.frames(2);
    EXPECT_EQ(r.var("Log"), c.log);
  }
}

}  // namespace
}  // namespace vintrel::room
