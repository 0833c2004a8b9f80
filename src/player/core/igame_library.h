#pragma once
// The asset library service: loads library files and the two plain content files of the
// interface ("lib/ui.alb") and the menu ("lib/menu.alb"), keeps them for the run and hands out
// new instances of their symbols by asset address ("lib/AltarIglesia.alb:FondoAltarIglesia").
//
// A load's completion is an event on the service whose type is the loader name, "_" and
// "complete" (a LibraryEvent carrying the loader name). An empty load completes inside the
// call, so the listener must be in place before load() is called.
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/markup.h"
#include "platform/sound.h"
#include "player/core/vp_dispatcher.h"

namespace vintrel::core {

class IGameLibrary : public VPDispatcher {
 public:
  // The event name of a load's completion (LibraryEvent::COMPLETE).
  static constexpr const char* COMPLETE = "complete";
  // The event type that addLoadListener listens for: loader name, "_" and the event name.
  static std::string loadEventType(const std::string& loaderName, const std::string& event) {
    return loaderName + "_" + event;
  }

  ~IGameLibrary() override = default;

  // In declared order.
  // "load" followed by a counter that starts at 1.
  virtual std::string getUniqueLoaderName() = 0;
  virtual void load(const std::string& loadName, const std::string& csv) = 0;
  virtual void purgeAndLoad(const std::string& loadName, const std::string& csv) = 0;
  virtual void unload(const std::string& csv) = 0;
  virtual platform::ListenerId addLoadListener(const std::string& loaderName, const std::string& event,
                                               platform::EventListener handler) = 0;
  virtual void removeLoadListener(const std::string& loaderName, const std::string& event, platform::ListenerId id) = 0;
  virtual bool hasLibrary(const std::string& libKey, bool checkPending = false) const = 0;
  virtual bool hasAllLibraries(const std::string& csv) const = 0;
  virtual std::vector<std::string> getLibrariesList() const = 0;
  // Null where the library is not loaded.
  virtual std::shared_ptr<std::vector<std::string>> getClipContents(const std::string& libKey) const = 0;
  virtual std::shared_ptr<std::vector<std::string>> getSoundContents(const std::string& libKey) const = 0;
  virtual std::shared_ptr<std::vector<std::string>> getXMLContents(const std::string& libKey) const = 0;
  // New instances on every call; null when not found.
  virtual platform::DisplayObjectPtr getClip(const std::string& libKey, const std::string& className) = 0;
  virtual platform::SoundBuffer::Ptr getSound(const std::string& libKey, const std::string& className) = 0;
  virtual platform::XmlRef getXML(const std::string& libKey, const std::string& id) = 0;
  // The cached root clip of a plain content file (the same object every time).
  virtual platform::DisplayObjectPtr getRootClip(const std::string& id) = 0;
  virtual platform::DisplayObjectPtr getClipByAddress(const std::string& address) = 0;
  virtual platform::SoundBuffer::Ptr getSoundByAddress(const std::string& address) = 0;
  virtual platform::XmlRef getXMLByAddress(const std::string& address) = 0;
};

}  // namespace vintrel::core
