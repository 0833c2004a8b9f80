#pragma once
// Built-in behaviours: code that library symbols name but never carry.
//
// A clip symbol of a library file is bound to a behaviour by class name: the name its `behaviour`
// attribute gives, or else its own class name when a behaviour of that name is defined (so a
// symbol `LlamaChimenea` may carry the fire host's art and take the "FireHost" behaviour, and a
// symbol named like a behaviour takes it without saying so). The behaviour is a class compiled
// into the player: when an instance of the symbol is made, its factory builds it over the
// symbol's timeline (the art), so a behaviour is a MovieClip subclass that adds what the symbol
// needs: the cutscene, the credits scroller, the fire hosts, the menu classes. (Frame programs
// are data the file declares, run by the program runner below.) A
// symbol whose named behaviour is not defined is built as a plain clip, with one trace line.
//
// Built-in frame actions are the same for single frames: a symbol's declared action
// `<action do="call" name="..."/>` runs the action of that name when the frame is entered.
//
// The tables are process-wide (the code is compiled in). Define behaviours before the libraries
// that use them are looked up; instances made before a definition stay plain clips.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/movie_clip.h"

namespace vintrel::media {

class SymbolSpace;
struct ProgramDef;

// The interpreter of the clips' declared frame programs (library format 2), compiled into the
// player: `compile` adds a program's steps to the symbol's timeline while it is built, `make`
// builds an instance that keeps the program's fields. Without a runner, programs do nothing.
struct ProgramRunner {
  std::function<void(const std::shared_ptr<const ProgramDef>&, platform::Timeline&)> compile;
  std::function<std::shared_ptr<platform::MovieClip>(platform::TimelinePtr, const std::string& className)> make;
  explicit operator bool() const { return compile && make; }
};

struct BehaviourContext {
  platform::TimelinePtr timeline;  // the symbol's art (null for a player class made without one)
  const std::string& className;    // the symbol's class name
  // The name space the symbol was defined in, where a behaviour finds the other symbols of its
  // art (the fire hosts' logs and torches); empty for a player class made without one.
  std::weak_ptr<const SymbolSpace> space = {};
};

using BehaviourFactory = std::function<std::shared_ptr<platform::MovieClip>(const BehaviourContext&)>;
using BuiltInAction = std::function<void(platform::MovieClip& clip, const std::string& arg)>;

class Behaviours {
 public:
  // A later definition of a name replaces the earlier one.
  static void define(const std::string& name, BehaviourFactory factory);
  // An empty function when none is defined.
  static BehaviourFactory find(std::string_view name);
  static bool defined(std::string_view name);
  static std::vector<std::string> names();

  static void defineAction(const std::string& name, BuiltInAction action);
  static BuiltInAction findAction(std::string_view name);

  static void setProgramRunner(ProgramRunner runner);
  static const ProgramRunner& programRunner();

  // Removes a definition (tests that define their own).
  static void undefine(std::string_view name);
  static void undefineAction(std::string_view name);
};

}  // namespace vintrel::media
