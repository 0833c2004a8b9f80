/*
 * Opens a library file's bytes in a symbol space of its own and turns the result into text, either
 * a listing or a list of problems. The listing walks the manifest and decodes sounds only to learn
 * their lengths. The check compares the manifest's names with its definitions, then has bitmaps
 * and sounds decoded and clips built, and reads most failures from the captured trace lines. The
 * capture therefore has to exist before the file is opened.
 */
#include "player/media/library_check.h"

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "platform/trace.h"
#include "player/media/library_file.h"

namespace vintrel::media {

using platform::TraceCapture;
using platform::TraceLevel;

namespace {

const char* kindName(RegistrationDef::Kind k) {
  switch (k) {
    case RegistrationDef::Kind::Clip:
      return "clip";
    case RegistrationDef::Kind::Sound:
      return "sound";
    case RegistrationDef::Kind::Xml:
      break;
  }
  return "xml";
}

std::string msText(double ms) {
  std::ostringstream s;
  s << static_cast<long long>(std::llround(ms)) << " ms";
  return s.str();
}

}  // namespace

std::string listLibrary(const std::string& bytes, const std::string& path, bool* ok) {
  TraceCapture quiet(TraceLevel::Debug);
  // A fresh space keeps this file's names apart from those of other libraries: a name already
  // taken keeps its first class, so in a shared space this file's definition could lose.
  auto space = SymbolSpace::create();
  OpenedLibrary o = openLibrary(bytes, path, space);
  std::ostringstream out;
  out << path << "\n";
  if (ok) *ok = o.ok;
  if (!o.ok) {
    out << "  cannot be opened: " << o.error << "\n";
    return out.str();
  }
  const Manifest& m = *o.manifest;
  out << "format: " << m.format << "\n";
  out << "root: " << (m.root == RootKind::Unknown ? m.rootKindText : rootKindName(m.root)) << " " << m.rootClass;
  if (m.root == RootKind::Library) out << " (trace wording " << traceWordingName(m.wording) << ")";
  if (m.validationMode) out << " (validation mode)";
  out << "\n";
  if (m.root == RootKind::Library) {
    out << "registration list (" << m.registrations.size() << "):\n";
    for (const auto& r : m.registrations) {
      out << "  " << kindName(r.kind) << " ";
      if (r.kind == RegistrationDef::Kind::Xml) out << "\"" << r.id << "\" from " << r.file;
      else out << r.className;
      if (r.kind != RegistrationDef::Kind::Xml && !r.id.empty()) out << " as \"" << r.id << "\"";
      out << "\n";
    }
  }
  out << "clips (" << m.clips.size() << "):\n";
  for (const auto& c : m.clips) {
    out << "  " << c.className << ": " << c.frames << (c.frames == 1 ? " frame" : " frames");
    if (!c.behaviour.empty()) out << ", behaviour " << c.behaviour;
    if (c.hitArea) out << ", hit area";
    out << "\n";
    if (!c.labels.empty()) {
      out << "    labels:";
      for (const auto& l : c.labels) out << " " << l.name << "@" << l.frame;
      out << "\n";
    }
  }
  out << "sounds (" << m.sounds.size() << "):\n";
  // Held while listing, so that sounds sharing an entry decode it once.
  std::map<std::string, platform::SoundBuffer::Ptr> decoded;
  for (const auto& s : m.sounds) {
    out << "  " << s.className << ": " << s.file;
    auto [at, fresh] = decoded.try_emplace(std::string(s.file));
    // A failed decode is stored too, as a null buffer, and the next sound naming the entry prints
    // the same text without another attempt.
    if (fresh && o.content) at->second = o.content->sound(at->first, std::string(s.className));
    const auto& buf = at->second;
    if (buf) out << ", " << msText(buf->lengthMs());
    else out << ", does not decode";
    out << "\n";
  }
  return out.str();
}

std::vector<std::string> checkLibrary(const std::string& bytes, const std::string& path) {
  std::vector<std::string> problems;
  std::set<std::string> seen;
  auto add = [&](std::string line) {
    // Keeps the first of equal lines at its place, so a problem met twice is listed once, in the
    // order found.
    if (seen.insert(line).second) problems.push_back(std::move(line));
  };
  const std::string prefix = path + ": ";

  TraceCapture cap(TraceLevel::Debug);
  auto space = SymbolSpace::create();
  OpenedLibrary o = openLibrary(bytes, path, space);
  if (!o.ok) {
    add(prefix + o.error);
    return problems;
  }
  const Manifest& m = *o.manifest;
  for (const auto& p : m.problems) add(prefix + p.describe());
  if (m.root == RootKind::Unknown)
    add(prefix + "the root \"" + m.rootKindText + "\" is neither library nor movie");

  auto where = [&](int line) { return std::string(kManifestName) + (line > 0 ? ":" + std::to_string(line) : "") + ": "; };
  for (const auto& r : m.registrations) {
    if (r.kind == RegistrationDef::Kind::Xml) continue;
    const bool asClip = r.kind == RegistrationDef::Kind::Clip;
    const std::string cls(r.className);
    if (SymbolSpace::isPlayerName(cls)) continue;  // a copy of a player class: no effect
    const bool clip = m.findClip(r.className) != nullptr;
    const bool sound = m.findSound(r.className) != nullptr;
    // The first branch takes names defined as neither, so the two after it know that the other
    // kind exists. A name defined as both a clip and a sound passes either way.
    if (!clip && !sound) add(prefix + where(r.line) + "registers " + cls + ", which the file does not define");
    else if (asClip && !clip)
      add(prefix + where(r.line) + "registers the sound " + cls + " as a clip; its lookups give null");
    else if (!asClip && !sound)
      add(prefix + where(r.line) + "registers the clip " + cls + " as a sound; its lookups give null");
  }
  for (const auto& c : m.clips)
    for (const auto& p : c.placements)
      if (p.kind == PlacementDef::Kind::Symbol && !m.findClip(p.ref) && !SymbolSpace::isPlayerName(p.ref))
        add(prefix + where(p.line) + c.className + " places " + p.ref + ", which the file does not define as a clip");

  // Content is null when the root is neither library nor movie, and such a file is checked by its
  // manifest alone. The decoding calls below drop their results, because a failure leaves a trace
  // line in the capture.
  if (o.content) {
    // Every named entry must be present and decode.
    for (const auto& c : m.clips)
      for (const auto& p : c.placements)
        if (p.kind == PlacementDef::Kind::Bitmap) o.content->bitmap(p.ref, c.className);
    // Each file is decoded once although several sounds may name it. The returned buffer is let go
    // at once, so without this set the next sound sharing the entry would decode it again.
    std::set<std::string> decoded;
    for (const auto& s : m.sounds)
      if (auto [at, fresh] = decoded.insert(std::string(s.file)); fresh) o.content->sound(*at, std::string(s.className));
    // Every clip must build; a file's copy of a player class is kept without effect.
    for (const auto& c : m.clips) {
      if (SymbolSpace::isPlayerName(c.className)) continue;
      auto cls = space->find(c.className);
      if (!cls || !cls->instantiate().clip) add(prefix + where(c.line) + "the clip " + c.className + " cannot be built");
    }
  }
  // What loading and building reported.
  const std::string own = "[Library] " + path + ": ";
  // Behaviours are defined by the running player; a tool cannot tell whether a name is one.
  const std::string plainClip = "is not defined; the symbol is built as a plain clip.";
  for (const auto& line : cap.lines()) {
    if (line.text.size() >= plainClip.size() &&
        line.text.compare(line.text.size() - plainClip.size(), plainClip.size(), plainClip) == 0)
      continue;
    // With the path a.alb, the line "[Library] a.alb: "x.png" of Foo does not decode." is listed
    // as "a.alb: "x.png" of Foo does not decode": the tag goes, the path comes back through the
    // prefix and the final full stop is dropped.
    if (line.text.rfind(own, 0) == 0) {
      std::string rest = line.text.substr(own.size());
      if (rest.rfind(kManifestName, 0) == 0) continue;  // manifest problems, listed above
      if (!rest.empty() && rest.back() == '.') rest.pop_back();
      add(prefix + rest);
    } else if (line.text.rfind("[Library] ", 0) == 0) {
      // The tag with its space is 10 characters long. What follows does not start with this file's
      // path, so all of it is kept behind the prefix.
      std::string rest = line.text.substr(10);
      if (!rest.empty() && rest.back() == '.') rest.pop_back();
      add(prefix + rest);
    } else if (line.level >= TraceLevel::Error) {
      // Lines without the library tag count only from Error upwards, and their text is kept as it
      // is.
      add(prefix + line.text);
    }
  }
  return problems;
}

}  // namespace vintrel::media
