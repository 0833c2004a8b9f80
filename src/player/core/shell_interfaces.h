#pragma once
// What the interface layers reach of the application shell above the player root: the start
// screen (whose start image stays beneath the game until the menu first initialises), the main
// object that shows the dialogue options on touch screens, and the main object's game file. Both are ancestors of the player
// root in the display tree; find them with findAncestor<T>(registry root).
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace vintrel::core {

class ISplashScreen {
 public:
  virtual ~ISplashScreen() = default;
  // Removes and frees the start image when it is still held; later calls do nothing.
  virtual void removeSplash() = 0;
};

// The dialogue-tree list whose option items the main object shows.
class ITreeMenuList {
 public:
  virtual ~ITreeMenuList() = default;
  // The option items of the tier the list holds, one per enabled topic, in tier order.
  virtual std::vector<platform::DisplayObjectPtr> getOptionFields() = 0;
};

class IDialogueTreeHost {
 public:
  virtual ~IDialogueTreeHost() = default;
  // Hands the list's option items to the scroller and shows the scroller and the gradient.
  virtual void loadDialogueTree(ITreeMenuList& treeMenu) = 0;
  // Hides the scroller and the gradient.
  virtual void hideDialogueTree() = 0;
};

// The main object's game file, whose symbols (such as the debug console's text fields) the
// player may make.
class IGameMovie {
 public:
  virtual ~IGameMovie() = default;
  // A new instance of the game file's symbol of that class name; null when it has none.
  virtual platform::DisplayObjectPtr newGameSymbol(const std::string& className) = 0;
};

// The nearest ancestor of `from` (from itself included) that offers T; null when none.
template <class T>
T* findAncestor(platform::DisplayObject* from) {
  for (platform::DisplayObject* o = from; o; o = o->parent())
    if (auto* t = dynamic_cast<T*>(o)) return t;
  return nullptr;
}

}  // namespace vintrel::core
