#pragma once
// The completion notice of a library load, sent by the library service on itself (never
// bubbling). Its type is the loader name, "_" and COMPLETE ("load3_complete"); it carries the
// loader name and the loaded fraction, 1 on completion.
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class LibraryEvent final : public platform::Event {
 public:
  // Suffix of the completion type.
  static constexpr const char* COMPLETE = "complete";
  // Never sent as a LibraryEvent: load progress goes to the player root as the platform's
  // progress event.
  static constexpr const char* PROGRESS = "progress";

  explicit LibraryEvent(std::string type, std::string loaderName = "", double percentLoaded = 0, bool bubbles = false,
                        bool cancelable = false)
      : platform::Event(std::move(type), bubbles, cancelable),
        loaderName_(std::move(loaderName)),
        percentLoaded_(percentLoaded) {}

  // The loader name of the finished load ("load" and a counter), empty when not given.
  const std::string& loaderName() const { return loaderName_; }
  // The loaded fraction; 1 on completion.
  double percentLoaded() const { return percentLoaded_; }

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<LibraryEvent>(type(), loaderName_, percentLoaded_, bubbles(), cancelable());
  }

 private:
  std::string loaderName_;
  double percentLoaded_;
};

}  // namespace vintrel::events
