#pragma once
// The display states of the stage: windowed, full screen, and full screen with keyboard input
// (what the installed application uses).
#include <string_view>

namespace vintrel::system {

enum class StageDisplayState { Normal, FullScreen, FullScreenInteractive };

constexpr const char* stageDisplayStateName(StageDisplayState state) {
  switch (state) {
    case StageDisplayState::Normal: return "normal";
    case StageDisplayState::FullScreen: return "fullScreen";
    case StageDisplayState::FullScreenInteractive: return "fullScreenInteractive";
  }
  return "normal";
}

// True for the two full-screen states.
constexpr bool isFullScreenState(StageDisplayState state) { return state != StageDisplayState::Normal; }

}  // namespace vintrel::system
