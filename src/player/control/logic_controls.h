#pragma once
// The commands that give scripts their memory and their branches: `logic` and `cache`. Both
// complete at once; skipped (queued or active) they run their steps as when called.
#include <string>
#include <string_view>

#include "player/control/command.h"

namespace vintrel::control {

// `logic`: `parse` is run for its effects; then `eval`, when present, chooses all children of the
// element; otherwise the first `if` child whose `eval` holds, else the first `elseif` (in document
// order) whose `eval` holds, else the `else` child, chooses its children (without an `if` child
// nothing is chosen). The chosen children are copied into a new `script` element and stacked in
// front of the queue. Conditions are evaluated when the command runs; a missing `eval` on `if` or
// `elseif` is false. Only the first `if` and the first `else` child count.
class LogicControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[LogicControl]"; }

 protected:
  void _run() override { _steps(); }

 private:
  void _steps();
};

// `cache` on the game state's variables, when `field` is not empty: `value` (a non-empty text is
// stored, an empty one removes the variable); then, each from the text the variable held after
// that (an unset variable reads ""), `math`, `append`, `add`, `sort` and `remove`, in this order,
// so the last one present decides.
class CacheControl final : public ProcessCommand {
 public:
  void skip() override { _steps(); }
  std::string toString() const override { return "[CacheControl]"; }

  // The operations on a variable's text.
  static std::string math(std::string_view text, std::string_view operation);
  static std::string add(std::string_view text, std::string_view item);
  static std::string sort(std::string_view text, std::string_view item);
  static std::string remove(std::string_view text, std::string_view item);

  // What a cache command does to the game state (the process runs it in place of a handler).
  static void runAtOnce(pugi::xml_node element);

 protected:
  void _run() override { _steps(); }

 private:
  void _steps() {
    runAtOnce(_sourceXML.node);
    _complete();
  }
};

}  // namespace vintrel::control
