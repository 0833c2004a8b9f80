// The authors' tool: the result alone on the first line, then the trace lines of the evaluation,
// against a game state from a file and a game folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "logic/logic_fixture.h"

namespace fs = std::filesystem;

namespace vintrel::logic::testing {
namespace {

// The program is taken from the build folder, so these tests run the built executable and not the
// logic classes directly.
const fs::path kTool = fs::path(VINTREL_BINARY_DIR) / "vintrel-logic";

// Gives each test its own temporary folder with a small game, a state file and a malformed state
// file, and runs the tool on them as a separate process.
class LogicToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTool)) GTEST_SKIP() << "vintrel-logic is not built";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/vintrel-logic-test-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    // Set as soon as the folder exists, so that TearDown removes it even if a later step of SetUp
    // fails.
    dir = tmpl;
    fs::create_directories(dir / "game" / "xml");
    write(dir / "game" / "xml" / "global.xml", kGlobalXml);
    write(dir / "game" / "xml" / "Altar.xml", kRoomXml);
    write(dir / "state.json",
          R"({"_vars": {"Puerta": "1", "lista": "b,a"}, "_global": {"room": "Altar", "actor": "hero", "inventory": "corbiskInv"}})");
    // The text stops after the colon, so it is not complete JSON.
    write(dir / "broken.json", "{\"_vars\": ");
  }
  void TearDown() override {
    std::error_code ec;
    // dir is still empty when SetUp skipped the test or could not make the folder. The error code
    // overload keeps a failed removal from throwing.
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  // Exit status and standard output; each argument is quoted for the shell.
  std::pair<int, std::string> run(const std::vector<std::string>& args) {
    std::string cmd = "'" + kTool.string() + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    // Only standard output is compared; the tool's error stream is dropped.
    cmd += " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {-1, ""};
    std::string out;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = ::pclose(p);
    // A tool ended by a signal gives -1, which matches none of the statuses 0, 1 and 2 expected
    // below.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }
  fs::path dir;
};

TEST_F(LogicToolTest, PrintsTheResultThenTheTraceLines) {
  // OR and AND are taken from the left: (true OR true) AND false is false, whereas ranking AND
  // higher would give true.
  EXPECT_EQ(run({"eval", "true OR true AND false"}), (std::pair<int, std::string>{0, "false\n"}));
  // The second expression has a syntax error, so nothing follows the bar. The failure shows only
  // as a trace line, and the exit status stays 0.
  EXPECT_EQ(run({"parse", "{math:0.1+0.2}|{math:1,2}"}),
            (std::pair<int, std::string>{0, "0.30000000000000004|\n[LogicParser] could not call method \"math\".\n"}));
  EXPECT_EQ(run({"fields", "Hola %* [nadie] *%, %*{echo:eco}*%"}),
            (std::pair<int, std::string>{0, "Hola , null\n[GameDebugger] eco\n"}));
  EXPECT_EQ(run({"eval", "[_vintrelVersion] EQ 'en'", "--language", "en"}), (std::pair<int, std::string>{0, "true\n"}));
}

TEST_F(LogicToolTest, WorksOnAGameStateAndAGame) {
  const std::string state = (dir / "state.json").string();
  const std::string game = (dir / "game").string();
  EXPECT_EQ(run({"eval", "[Puerta] EQ 1", "--state", state}), (std::pair<int, std::string>{0, "true\n"}));
  // The state file stores this list as b,a.
  EXPECT_EQ(run({"parse", "{renderCacheList:lista,1}", "--state", state}), (std::pair<int, std::string>{0, "a,b\n"}));
  // The calls say _current instead of naming an inventory or a room, so the answers depend on the
  // _global part of state.json together with the XML from SetUp.
  EXPECT_EQ(run({"parse", "{hasItem:_current,Copas}|{countItems:_current}|{getLayerProp:_current,Puerta,state}",
                 "--state", state, "--game", game}),
            (std::pair<int, std::string>{0, "true|3|cerrada\n"}));
  EXPECT_EQ(run({"parse", "{getTreeTopicEnabled:_current,charla,adios}", "--state", state, "--game", game}),
            (std::pair<int, std::string>{0, "false\n"}));
}

// Status 1 is for an input file or folder that cannot be used, status 2 for a malformed command
// line: an unknown command, no expression, or an option without its value.
TEST_F(LogicToolTest, RefusesBadInput) {
  EXPECT_EQ(run({"eval", "x", "--state", (dir / "broken.json").string()}).first, 1);
  EXPECT_EQ(run({"eval", "x", "--state", (dir / "missing.json").string()}).first, 1);
  EXPECT_EQ(run({"eval", "x", "--game", (dir / "nowhere").string()}).first, 1);
  EXPECT_EQ(run({"shout", "x"}).first, 2);
  EXPECT_EQ(run({"eval"}).first, 2);
  EXPECT_EQ(run({"eval", "x", "--state"}).first, 2);
}

}  // namespace
}  // namespace vintrel::logic::testing
