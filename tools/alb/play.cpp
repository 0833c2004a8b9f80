// vintrel-alb play: builds one symbol of a library file on a headless stage, as the player would,
// and shows it: halted on a frame or playing for a number of ticks, written as a screenshot or
// printed as a display tree. The events its clips send are logged by tick, and every script is
// run through the real controller and sound service (virtual back end), so the log says what
// each cue plays.
#include "play.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "content/content_behaviours.h"
#include "platform/display.h"
#include "platform/fire_effect.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/movie_clip.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"
#include "content/clip_program.h"
#include "events/vintrel_event.h"
#include "player/control/game_controller.h"
#include "player/events/library_event.h"
#include "player/media/game_sound.h"
#include "player/registry.h"
#include "player/media/game_library.h"
#include "player/media/library_file.h"

namespace vintrel::alb {

namespace {

namespace fs = std::filesystem;
using platform::DisplayObject;

struct PlayOptions {
  std::string game;  // the game folder, "" when FILE is a plain file path
  std::string load;  // a library list loaded first
  std::string file, symbol;
  std::optional<std::string> frame;
  int ticks = 1;
  std::string screenshot;
  int width = 1280, height = 752;
  std::optional<platform::Point> at;
  bool tree = false;
  std::optional<std::uint64_t> seed;
};

int fail(const std::string& line) {
  std::cerr << "vintrel-alb: " << line << "\n";
  return 1;
}

bool wholeNumber(const std::string& s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(s);
  return out >= lo && out <= hi;
}

bool numberPair(const std::string& s, char sep, double& a, double& b) {
  auto cut = s.find(sep);
  if (cut == std::string::npos) return false;
  char* end = nullptr;
  std::string first = s.substr(0, cut), second = s.substr(cut + 1);
  a = std::strtod(first.c_str(), &end);
  if (first.empty() || *end) return false;
  b = std::strtod(second.c_str(), &end);
  if (second.empty() || *end) return false;
  return std::isfinite(a) && std::isfinite(b);
}

// Parses the arguments after "play"; an error text when they do not make sense.
std::optional<std::string> parse(const std::vector<std::string>& args, PlayOptions& o) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      auto v = a == "--tree" ? std::optional<std::string>("") : value();
      if (!v) return a + " needs a value";
      if (a == "--game") o.game = *v;
      else if (a == "--load") o.load = *v;
      else if (a == "--frame") o.frame = *v;
      else if (a == "--screenshot") o.screenshot = *v;
      else if (a == "--tree") o.tree = true;
      else if (a == "--seed") {
        if (v->empty() || v->size() > 19 || v->find_first_not_of("0123456789") != std::string::npos)
          return "--seed takes a whole number, not " + *v;
        o.seed = std::stoull(*v);
      } else if (a == "--ticks") {
        if (!wholeNumber(*v, 0, 1000000, o.ticks)) return "--ticks takes a number of frames, not " + *v;
      } else if (a == "--size") {
        double w, h;
        if (!numberPair(*v, 'x', w, h) || w < 1 || h < 1 || w > 8192 || h > 8192 || w != std::floor(w) || h != std::floor(h))
          return "--size takes WIDTHxHEIGHT in whole pixels, not " + *v;
        o.width = static_cast<int>(w), o.height = static_cast<int>(h);
      } else if (a == "--at") {
        double x, y;
        if (!numberPair(*v, ',', x, y)) return "--at takes X,Y, not " + *v;
        o.at = platform::Point{x, y};
      } else {
        return "unknown option " + a;
      }
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return std::string("play takes a FILE and a SYMBOL");
  o.file = positional[0];
  o.symbol = positional[1];
  return std::nullopt;
}

const char* kindOf(const DisplayObject& o) {
  if (dynamic_cast<const platform::Stage*>(&o)) return "Stage";
  if (dynamic_cast<const platform::FireEffect*>(&o)) return "FireEffect";
  if (dynamic_cast<const platform::MovieClip*>(&o)) return "MovieClip";
  if (dynamic_cast<const platform::Sprite*>(&o)) return "Sprite";
  if (dynamic_cast<const platform::TextField*>(&o)) return "TextField";
  if (dynamic_cast<const platform::Bitmap*>(&o)) return "Bitmap";
  if (dynamic_cast<const platform::Shape*>(&o)) return "Shape";
  return "DisplayObject";
}

// "<script><sound effect=\"...\"/></script>" as one line; "(empty)" for a script without element.
std::string scriptText(const platform::XmlRef& script) {
  if (!script.node) return "(empty)";
  std::ostringstream out;
  script.node.print(out, "", pugi::format_raw);
  return out.str();
}

// The clip that sent an event: its symbol's class name where it has one.
std::string senderName(const platform::Event& e) {
  if (auto* p = dynamic_cast<const content::ProgramClip*>(e.target())) return p->className();
  if (auto* d = dynamic_cast<const DisplayObject*>(e.target())) return d->name().empty() ? "-" : d->name();
  return "-";
}

int senderFrame(const platform::Event& e) {
  auto* c = dynamic_cast<const platform::MovieClip*>(e.target());
  return c ? c->currentFrame() : 0;
}

long whole(double v) { return std::isfinite(v) ? std::lround(v) : 0; }

void printTree(const DisplayObject& o, int depth, std::ostream& out) {
  platform::Rect b = o.getBounds(o.parent());
  if (auto* fire = dynamic_cast<const platform::FireEffect*>(&o)) {
    // An effect is as large as its canvas, whatever its particles cover.
    b.width = fire->canvasWidth();
    b.height = fire->canvasHeight();
  }
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << kindOf(o) << ' '
      << (o.name().empty() ? std::string("-") : o.name()) << ' ' << whole(b.x) << ',' << whole(b.y) << ' '
      << whole(b.width) << 'x' << whole(b.height) << '\n';
  if (auto* c = dynamic_cast<const platform::DisplayObjectContainer*>(&o))
    for (int i = 0; i < c->numChildren(); ++i) printTree(*c->getChildAt(i), depth + 1, out);
}


}  // namespace

int play(const std::vector<std::string>& args) {
  PlayOptions o;
  if (auto error = parse(args, o)) return fail(*error);

  // Where the files come from, and the key the file is loaded under.
  fs::path folder, host;
  std::string key;
  if (!o.game.empty()) {
    folder = o.game;
    key = o.file;
    auto resolved = platform::resolveGamePath("", key);
    if (!resolved || *resolved != key) return fail(o.file + ": no plain path inside the game folder");
    host = folder / key;
  } else {
    host = o.file;
    folder = host.has_parent_path() ? host.parent_path() : fs::path(".");
    key = host.filename().string();
  }
  platform::FileReadError why;
  auto bytes = platform::readRegularFile(host, 0, &why);
  if (!bytes) return fail(o.file + ": " + why.text);
  // The file's own definitions, read apart from the run's name space.
  auto opened = media::openLibrary(*bytes, key, media::SymbolSpace::create());
  if (!opened.ok) return fail(o.file + ": cannot be opened (" + opened.error + ")");
  if (!opened.manifest->findClip(o.symbol)) return fail(o.file + " defines no clip symbol " + o.symbol);

  platform::TraceCapture quiet;  // the player's trace lines are not the tool's output
  platform::RuntimeConfig config;
  config.headless = true;
  config.width = o.width;
  config.height = o.height;
  config.gameDir = folder;
  platform::Runtime runtime(config);
  if (o.seed) runtime.random().seed(*o.seed);
  // The services a clip's scripts reach: the library, the controller and the sound service.
  ServiceFactories factories;
  const ServiceFactories all = ServiceFactories::defaults();
  factories.library = all.library;
  factories.controller = all.controller;
  factories.sound = all.sound;
  auto registry = std::make_unique<Registry>(factories);
  auto lib = media::GameLibrary::getInstance();
  lib->setEventRoot([&runtime] { return &runtime.stage(); });
  auto* controller = registry->controller();
  auto sound = media::GameSound::getInstance();
  sound->load();

  // The log: every script and animation end that reaches the stage, by tick.
  int tick = 0;
  auto onScript = runtime.stage().subscribe(events::VintrelEvent::SCRIPT, [&](platform::Event& e) {
    auto* ve = e.as<events::VintrelEvent>();
    if (!ve) return;
    std::cout << "tick " << tick << " " << senderName(e) << " frame " << senderFrame(e)
              << ": vintrelScript " << scriptText(ve->script()) << "\n";
    const std::size_t before = sound->effectsGroup()->numChildren();
    if (ve->hasScript() && controller) controller->processXML(ve->script(), ve->branchProcess());
    std::string played = "nothing";
    if (sound->effectsGroup()->numChildren() > before && ve->script().node)
      played = ve->script().node.child("sound").attribute("effect").value();
    std::cout << "  plays " << played << "\n";
  });
  auto onEnd = runtime.stage().subscribe(events::VintrelEvent::ANIMATION_COMPLETE, [&](platform::Event& e) {
    std::cout << "tick " << tick << " " << senderName(e) << " frame " << senderFrame(e) << ": vintrelAnimComplete\n";
  });

  // --load first, as a room would, then the file itself.
  for (const std::string& list : {o.load, key}) {
    if (list.empty()) continue;
    bool done = false;
    std::string name = lib->getUniqueLoaderName();
    lib->addLoadListener(name, events::LibraryEvent::COMPLETE, [&](platform::Event&) { done = true; });
    lib->load(name, list);
    for (int i = 0; !done && i < 100000; ++i) runtime.step();
    if (!done) return fail(list + ": the load did not complete");
  }
  if (!lib->isLoaded(key)) return fail(o.file + ": cannot be loaded");

  auto clip = lib->symbols()->newClip(o.symbol);
  if (!clip) return fail(o.file + ": " + o.symbol + " cannot be built");
  if (o.frame) {
    int frame = 0;
    const bool number = !o.frame->empty() && o.frame->find_first_not_of("0123456789") == std::string::npos;
    if (number) wholeNumber(*o.frame, 1, clip->totalFrames(), frame);
    else frame = clip->frameOf(*o.frame);
    if (frame < 1 || frame > clip->totalFrames())
      return fail(o.symbol + " has no frame " + *o.frame + " (" + std::to_string(clip->totalFrames()) + " frames)");
    clip->gotoAndStop(frame);
  }
  runtime.stage().addChild(clip);
  if (o.at) {
    clip->setPosition(o.at->x, o.at->y);
  } else {
    platform::Rect b = clip->getBounds(clip.get());
    clip->setPosition(std::round((o.width - b.width) / 2 - b.x), std::round((o.height - b.height) / 2 - b.y));
  }
  for (int i = 0; i < o.ticks; ++i) {
    tick = i + 1;
    runtime.step();
  }

  if (o.tree) printTree(*clip, 0, std::cout);
  if (!o.screenshot.empty()) {
    runtime.renderer().setBackgroundColor(0x000000);
    runtime.renderer().render(runtime.stage());
    if (!runtime.renderer().writePng(o.screenshot)) return fail(o.screenshot + ": cannot be written");
  }
  runtime.stage().removeChild(clip.get());
  onScript.reset();
  onEnd.reset();
  sound.reset();
  lib.reset();
  registry.reset();
  media::GameLibrary::resetInstance();
  media::GameSound::resetInstance();
  return 0;
}

}  // namespace vintrel::alb
