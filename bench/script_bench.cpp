// Running a script of commands that complete at once, against reading the same script.
//
// The script: a `script` element with N `cache` commands (half of them store a text, half count
// with math +1), on 100 variables, so the game state does not grow with N.
//
// BM_ScriptImmediate runs the parsed script as a new trunk process, once per iteration: the
// process makes one handler per element, runs every one inside the starting call and ends.
// BM_ScriptParseBaseline parses the script text with pugixml and walks its elements, reading
// each one's attributes - the least any reader of the script does. Each of the two does one
// untimed round first, so neither depends on what the benchmarks before it left behind.
//
// bytes_per_command: the bytes allocated during one run, divided by the number of commands:
// those the global allocation hook in this file counts while a flag is set, plus those the
// handler pool hands out (handlers live in blocks the pool reuses, so after the first run they
// no longer reach the global allocator). The same figure for 1,000 and 10,000 commands shows
// that the memory a command costs does not grow with the script.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <pugixml.hpp>

#include "platform/markup.h"
#include "player/control/handler_pool.h"
#include "player/control/process.h"
#include "player/fileio/game_cache.h"
#include "player/registry.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_bytes{0};

void* countedAlloc(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_bytes.fetch_add(size, std::memory_order_relaxed);
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAlloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAlloc(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace vintrel;

std::string scriptText(int commands) {
  std::string s = "<script>";
  s.reserve(static_cast<std::size_t>(commands) * 40 + 20);
  for (int i = 0; i < commands; ++i) {
    const std::string n = std::to_string(i % 100);
    if (i % 2 == 0) s += "<cache field=\"w" + n + "\" value=\"x" + n + "\"/>";
    else s += "<cache field=\"v" + n + "\" math=\"+1\"/>";
  }
  s += "</script>";
  return s;
}

// The C allocator keeps the memory freed at the end of a round instead of handing it back to the
// system, as it does in a player that has been running a while. Left to itself, it hands back a
// parsed script's pages or not depending on what ran before (the reading of 10,000 commands took
// 0.5 ms after the runs and 1.9 ms alone, most of it page faults on fresh pages).
void keepHeap() {
#if defined(__GLIBC__)
  static const bool kept = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
  }();
  (void)kept;
#endif
}

// A run of the player's services that a cache command needs: the game-state store.
struct ScriptRun {
  std::unique_ptr<Registry> registry;
  ScriptRun() {
    ServiceFactories f;
    f.cache = [] { return std::make_shared<fileio::GameCache>(); };
    registry = std::make_unique<Registry>(f);
  }
};

void BM_ScriptImmediate(benchmark::State& state) {
  keepHeap();
  const int commands = static_cast<int>(state.range(0));
  ScriptRun run;
  platform::XmlRef script = platform::parseMarkupRoot(scriptText(commands));
  control::Process::createXML(script);  // the variables exist from here on
  for (auto _ : state) {
    auto p = control::Process::createXML(script);
    benchmark::DoNotOptimize(p.get());
  }
  g_bytes = 0;
  const std::size_t pooled = control::HandlerPool::servedBytes();
  g_counting = true;
  control::Process::createXML(script);
  g_counting = false;
  const std::size_t bytes = g_bytes.load() + (control::HandlerPool::servedBytes() - pooled);
  state.counters["bytes_per_command"] = static_cast<double>(bytes) / commands;
  state.counters["commands"] = commands;
  if (control::ProcessManager::current().size() != 0) state.SkipWithError("the script did not end");
}
BENCHMARK(BM_ScriptImmediate)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One read of the script: parse, then every element's attributes.
std::size_t readScript(const std::string& text) {
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  std::size_t seen = 0;
  for (pugi::xml_node c = doc.document_element().first_child(); c; c = c.next_sibling())
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) seen += a.value()[0] != 0;
  return seen;
}

void BM_ScriptParseBaseline(benchmark::State& state) {
  keepHeap();
  const int commands = static_cast<int>(state.range(0));
  const std::string text = scriptText(commands);
  // A first read outside the timing, as the run above has its first run: both are measured with
  // the allocator and the caches already used to the script, whatever ran before them.
  benchmark::DoNotOptimize(readScript(text));
  for (auto _ : state) benchmark::DoNotOptimize(readScript(text));
  state.counters["commands"] = commands;
}
BENCHMARK(BM_ScriptParseBaseline)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
