#pragma once
// Completion notices of the record stores, sent on the record itself (never bubbling).
#include <memory>
#include <string>
#include <utility>

#include "platform/events.h"

namespace vintrel::events {

class FileIOEvent final : public platform::Event {
 public:
  static constexpr const char* LOAD_COMPLETE = "fileIOLoad";    // the record has been read
  static constexpr const char* SAVE_COMPLETE = "fileIOSave";    // the record has been written
  static constexpr const char* CLEAR_COMPLETE = "fileIOClear";  // the record has been deleted
  // An operation could not complete: the stored record did not hold valid JSON of the right
  // shape, a write or delete failed, the web service could not be reached or did not answer
  // with JSON. The record's data stay as they were.
  static constexpr const char* IO_ERROR = "fileIOError";

  // Operation names carried by IO_ERROR.
  static constexpr const char* LOAD = "load";
  static constexpr const char* SAVE = "save";
  static constexpr const char* CLEAR = "clear";

  explicit FileIOEvent(std::string type, std::string operation = "", int index = -1, std::string reason = "")
      : platform::Event(std::move(type), false, false),
        operation_(std::move(operation)),
        index_(index),
        reason_(std::move(reason)) {}

  // For IO_ERROR: which operation failed ("load", "save" or "clear"), empty otherwise.
  const std::string& operation() const { return operation_; }
  // The record's index (the game-state store carries the slot number in it; -1 for the
  // settings record).
  int index() const { return index_; }
  // For IO_ERROR: why, in words.
  const std::string& reason() const { return reason_; }

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<FileIOEvent>(type(), operation_, index_, reason_);
  }

 private:
  std::string operation_;
  int index_;
  std::string reason_;
};

}  // namespace vintrel::events
