/*
 * Keeps the tables that link names to compiled-in clip factories and frame actions, plus one
 * program runner. ClipSymbol queries them while building clips and timelines, and again when a
 * frame's call action runs, so an action may be defined after the timeline is built.
 */
#include "player/media/behaviours.h"

#include <map>

#include "player/media/symbol.h"

namespace vintrel::media {

namespace {
// Created on first use, so definitions made during static initialisation find a constructed table.
// The transparent comparator lets a string_view be looked up without building a string.
std::map<std::string, BehaviourFactory, std::less<>>& factories() {
  static std::map<std::string, BehaviourFactory, std::less<>> table;
  return table;
}
std::map<std::string, BuiltInAction, std::less<>>& actions() {
  static std::map<std::string, BuiltInAction, std::less<>> table;
  return table;
}
ProgramRunner& runner() {
  static ProgramRunner r;
  return r;
}
}  // namespace

void Behaviours::setProgramRunner(ProgramRunner r) { runner() = std::move(r); }
const ProgramRunner& Behaviours::programRunner() { return runner(); }

void Behaviours::define(const std::string& name, BehaviourFactory factory) {
  // An empty factory is ignored and does not clear an earlier definition, so every stored entry
  // can be called.
  if (name.empty() || !factory) return;
  factories()[name] = std::move(factory);
}

BehaviourFactory Behaviours::find(std::string_view name) {
  auto& t = factories();
  auto it = t.find(name);
  // Returns a copy, which stays callable if the name is redefined or removed meanwhile.
  return it == t.end() ? BehaviourFactory{} : it->second;
}

bool Behaviours::defined(std::string_view name) { return factories().count(name) > 0; }

std::vector<std::string> Behaviours::names() {
  std::vector<std::string> out;
  // Map order makes the list sorted by name, not by definition.
  for (const auto& [k, v] : factories()) out.push_back(k);
  return out;
}

void Behaviours::defineAction(const std::string& name, BuiltInAction action) {
  if (name.empty() || !action) return;
  actions()[name] = std::move(action);
}

BuiltInAction Behaviours::findAction(std::string_view name) {
  auto& t = actions();
  auto it = t.find(name);
  return it == t.end() ? BuiltInAction{} : it->second;
}

void Behaviours::undefine(std::string_view name) {
  auto& t = factories();
  if (auto it = t.find(name); it != t.end()) t.erase(it);
}

void Behaviours::undefineAction(std::string_view name) {
  auto& t = actions();
  if (auto it = t.find(name); it != t.end()) t.erase(it);
}

SymbolKind PlayerClass::kind() const { return SymbolKind::Other; }

SymbolInstance PlayerClass::instantiate() const {
  // A class of the player that is no display clip (a service, an event, a model class): its
  // instance is of no use to a library lookup, which then gives null.
  SymbolInstance out;
  // Each call makes a new int, so instances share nothing.
  out.other = std::make_shared<int>(0);
  return out;
}

}  // namespace vintrel::media
