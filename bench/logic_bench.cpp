// The logic language and its arithmetic against the plain text work underneath.
//
// The game: one actor with an inventory of five items, in a game state of 200 script variables.
//
// BM_LogicEval evaluates a condition with two values, one method call and one comparison, as the
// scripts test their inventories: "{hasItem:corbiskInv,[Objeto]} EQ [Esperado]". BM_LogicBaseline
// does the bare work any evaluation of that text needs: the spaces removed from the same text,
// one game-state variable looked up and one number read from it.
//
// BM_MathEval parses and evaluates an expression with five operators and two functions, as the
// method math does.
// BM_MathBaseline splits the same text into its number, name and sign tokens.
#include <benchmark/benchmark.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trace.h"
#include "player/core/least/least_services.h"
#include "player/fileio/fileio.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/memory_store.h"
#include "player/logic/logic_parser.h"
#include "player/logic/math_parser.h"
#include "player/logic/string_util.h"
#include "player/model/game_model.h"
#include "player/model/xml_loader.h"
#include "player/registry.h"
#include "utils/convert.h"

using namespace vintrel;

namespace {

constexpr const char* kCondition = "{hasItem:corbiskInv,[Objeto]} EQ [Esperado]";
constexpr const char* kArithmetic = "sqrt(16)*2+abs(-3)-4/2%3^2";

const char* kGlobal = R"(<global id="bench-logic" compact="1"><config actor="hero" room="Sala"/>
<verbDialect><es>#verb #noun</es></verbDialect><itemDialect><es>#item #noun</es></itemDialect>
<actors><actor id="hero" inventory="corbiskInv">Hero</actor></actors>
<items><item id="Rana"/><item id="Copas"/><item id="Vela"/><item id="Llave"/><item id="Cuerda"/></items>
<inventories><inventory id="corbiskInv" items="Rana,Copas,Vela,Llave,Cuerda"/></inventories></global>)";

struct Game {
  std::unique_ptr<Registry> registry;
  fileio::GameCache* store = nullptr;
  Game() {
    platform::TraceCapture quiet;
    model::XMLLoader::setTextReader([](std::string_view path) -> std::optional<std::string> {
      if (path == "xml/global.xml") return std::string(kGlobal);
      return std::nullopt;
    });
    ServiceFactories f;
    f.cache = [] { return std::make_shared<fileio::GameCache>(std::make_shared<fileio::MemoryFileIOFactory>()); };
    f.model = [] { return model::GameModel::create(); };
    f.controller = [] { return std::make_shared<core::LeastGameController>(); };
    registry = std::make_unique<Registry>(f);
    model::GameModel::getInstance()->load();
    model::GameModel::getInstance()->setCurrentActor("hero");
    store = static_cast<fileio::GameCache*>(registry->cache());
    fileio::Cache vars = store->getSessionVars();
    for (int i = 0; i < 200; ++i) vars.setValue("Var" + std::to_string(i), std::to_string(i));
    vars.setValue("Objeto", "Llave");
    vars.setValue("Esperado", "1");
  }
};

Game& game() {
  static Game instance;
  instance.registry->makeCurrent();
  return instance;
}

void BM_LogicEval(benchmark::State& state) {
  game();
  if (!logic::LogicParser::eval(kCondition)) state.SkipWithError("the condition should hold");
  for (auto _ : state) benchmark::DoNotOptimize(logic::LogicParser::eval(kCondition));
}
BENCHMARK(BM_LogicEval);

void BM_LogicBaseline(benchmark::State& state) {
  Game& g = game();
  for (auto _ : state) {
    std::string text = logic::StringUtil::removeWhitespace(kCondition);
    benchmark::DoNotOptimize(text.data());
    utils::Value value = g.store->getSessionVars().getValue("Esperado");
    benchmark::DoNotOptimize(utils::readLeadingInt(value.asText()));
  }
}
BENCHMARK(BM_LogicBaseline);

void BM_MathEval(benchmark::State& state) {
  logic::MathParser parser([] { return 0.5; });
  for (auto _ : state) benchmark::DoNotOptimize(parser.evaluate(kArithmetic));
}
BENCHMARK(BM_MathEval);

// Numbers, names and single signs, as any reader of the text must find them.
void BM_MathBaseline(benchmark::State& state) {
  const std::string_view text = kArithmetic;
  std::vector<std::string_view> tokens;
  for (auto _ : state) {
    tokens.clear();
    std::size_t i = 0;
    while (i < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      std::size_t j = i + 1;
      if (std::isdigit(c) || c == '.') {
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
      } else if (std::isalpha(c)) {
        while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
      } else if (c == ' ') {
        i = j;
        continue;
      }
      tokens.push_back(text.substr(i, j - i));
      i = j;
    }
    benchmark::DoNotOptimize(tokens.data());
  }
}
BENCHMARK(BM_MathBaseline);

}  // namespace
