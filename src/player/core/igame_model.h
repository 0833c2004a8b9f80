#pragma once
// The game model as the registry offers it. load() reads the global game file, has the
// game-state store read the settings record, parses the global definitions and ends with
// "modelReady" (a ModelEvent) on the model. A model that cannot load sends
// StartupEvent::STEP_FAILED on itself instead.
//
// This is the part of the model's surface that the player core uses; the model adds the rest.
#include <string>

namespace vintrel::platform {
class EventDispatcher;
}

namespace vintrel::core {

class IGameModel {
 public:
  static constexpr const char* MODEL_READY = "modelReady";

  virtual ~IGameModel() = default;
  virtual platform::EventDispatcher& dispatcher() = 0;

  virtual void load() = 0;
  // The design size (pixels).
  virtual int stageWidth() const = 0;
  virtual int stageHeight() const = 0;
  // Comma-separated library files that load at start with the interface files.
  virtual std::string coreLibs() const = 0;
  virtual std::string voiceLibs() const = 0;
  // Voices are available at all (the display loads no voice libraries without it).
  virtual bool systemVoiceEnabled() const = 0;
  virtual double soundfxVolume() const = 0;
};

}  // namespace vintrel::core
