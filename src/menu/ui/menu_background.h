#pragma once
// The menu file's background clip, whose only behaviour is its three link buttons (link_0 to
// link_2). Each opens one address of the settings key "menuLinks" (comma-separated, https only)
// in the system browser. A missing or refused address, and every press in a headless run, writes
// a trace line and opens nothing.
#include <string>

#include "platform/movie_clip.h"

namespace vintrel::menu {

class Fondo_2 final : public platform::MovieClip {
 public:
  static constexpr const char* LINKS_KEY = "menuLinks";
  static constexpr int LINK_COUNT = 3;

  explicit Fondo_2(platform::TimelinePtr timeline);
  // Opens address i (from 0) of a comma-separated list; a click on link_i opens address i of
  // the settings key.
  static void openLink(int index, const std::string& links);

 private:
  void wireLinks();
  bool wired_ = false;
};

}  // namespace vintrel::menu
