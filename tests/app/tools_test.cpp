// The author's tools on what they cannot take: folders, devices, links, records the player
// refuses. Each ends with exit status 1 and one line saying what is wrong, never by an abort.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform_io/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using vintrel::testing::TempDir;
using vintrel::testing::writeFile;

struct ToolRun {
  int status = -1;
  std::string out;  // standard output and standard error together
};

// The line is run by the shell, so paths in args have to be quoted, as q does, and "2>&1" joins
// both outputs in the order they are written.
ToolRun runTool(const std::string& tool, const std::string& args) {
  std::string cmd = std::string(VINTREL_BINARY_DIR) + "/" + tool + " " + args + " 2>&1";
  ToolRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  // The output is read to its end before pclose waits; waiting first could leave the tool stuck on
  // a full pipe.
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = ::pclose(p);
  // This is the shell's status, which passes on the tool's exit code. A tool ended by a signal
  // shows up as -1 or as 128 plus the signal number, never as the 1 the refusals expect.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A record file as the player writes it: a 16-bit count, then the JSON text.
std::string record(const std::string& json) {
  std::string out;
  // The high byte comes first: 300 bytes is 0x012C, written as 0x01, 0x2C. The count holds at most
  // 65535, so the JSON text must not be longer.
  out += static_cast<char>((json.size() >> 8) & 0xFF);
  out += static_cast<char>(json.size() & 0xFF);
  return out + json;
}

// Single quotes keep spaces and special characters from the shell; the path itself must not
// contain one.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(AuthorTools, RefuseWhatTheyCannotReadWithOneLine) {
  TempDir tmp;
  const fs::path dir = tmp.path();
  fs::create_directories(dir / "folder");
  // A library source whose manifest is a folder, and one holding a link.
  fs::create_directories(dir / "manifest-folder" / "library.xml");
  // The manifest is well formed, so the link beside it is what the refusal is about.
  writeFile(dir / "linked" / "library.xml", "<library format=\"1\" root=\"library\" class=\"L\"><clips/></library>");
  // Creating a link does not look at its target, so the test works whether or not that file
  // exists.
  fs::create_symlink("/etc/hostname", dir / "linked" / "img.png");
  writeFile(dir / "plain.txt", "text");
  // Valid JSON and a correct count, but an array: only the demand for an object refuses it.
  writeFile(dir / "list.txt", record("[1]"));
  std::string deep;
  // 70 balanced brackets, plus the object around them, pass the limit of 64 levels while the text
  // stays well formed otherwise.
  for (int i = 0; i < 70; ++i) deep += "[";
  for (int i = 0; i < 70; ++i) deep += "]";
  writeFile(dir / "deep.txt", record("{\"a\":" + deep + "}"));
  writeFile(dir / "huge.txt", record("{\"a\":1e999}"));
  // No byte count here: under a ".json" name the file is plain JSON text.
  writeFile(dir / "vintrel-g.json", "{\"cache\":5}");
  struct Case {
    const char* tool;
    std::string args;
    std::string line;
  };
  const Case cases[] = {
      {"vintrel-alb", "list " + q(dir / "folder"), "vintrel-alb: " + (dir / "folder").string() + ": a folder, not a file"},
      {"vintrel-alb", "check /dev/zero", "vintrel-alb: /dev/zero: not a regular file"},
      {"vintrel-alb", "list /dev/zero", "vintrel-alb: /dev/zero: not a regular file"},
      {"vintrel-alb", "pack " + q(dir / "manifest-folder") + " " + q(dir / "out.alb"),
       "vintrel-alb: " + (dir / "manifest-folder" / "library.xml").string() + ": a folder, not a file"},
      {"vintrel-alb", "pack " + q(dir / "linked") + " " + q(dir / "out.alb"),
       "vintrel-alb: " + (dir / "linked" / "img.png").string() +
           " is a symbolic link; a library holds only the folder's own files"},
      {"vintrel-cipher", "enc /dev/zero", "vintrel-cipher: cannot read the file /dev/zero: not a regular file"},
      {"vintrel-cipher", "dec " + q(dir / "plain.txt") + " --key-file /dev/zero",
       "vintrel-cipher: cannot read the key file /dev/zero: not a regular file"},
      {"vintrel-path", q(dir / "folder") + " 0 0 1 1",
       "vintrel-path: cannot read " + (dir / "folder").string() + ": a folder, not a file"},
      {"vintrel-save", "show " + q(dir / "list.txt"),
       "vintrel-save: " + (dir / "list.txt").string() + ": the record does not hold a JSON object"},
      {"vintrel-save", "show " + q(dir / "deep.txt"),
       "vintrel-save: " + (dir / "deep.txt").string() +
           ": the record does not hold valid JSON text (nested deeper than 64 levels)"},
      {"vintrel-save", "show " + q(dir / "vintrel-g.json"),
       "vintrel-save: " + (dir / "vintrel-g.json").string() + ": the store's \"cache\" is not an object"},
      {"vintrel-save", "show /dev/zero", "vintrel-save: /dev/zero: not a regular file"},
  };
  for (const Case& c : cases) {
    ToolRun r = runTool(c.tool, c.args);
    EXPECT_EQ(r.status, 1) << c.tool << " " << c.args << "\n" << r.out;
    // Compares the whole output, so a second line or any extra notice fails the case too.
    EXPECT_EQ(r.out, c.line + "\n") << c.tool << " " << c.args;
  }
  // Both refused pack cases named this file; a refusal must not leave even a partial library
  // behind.
  EXPECT_FALSE(fs::exists(dir / "out.alb"));
  // A number beyond the range of a double: refused as the player refuses it.
  ToolRun huge = runTool("vintrel-save", "show " + q(dir / "huge.txt"));
  EXPECT_EQ(huge.status, 1) << huge.out;
  EXPECT_NE(huge.out.find("the record does not hold valid JSON text"), std::string::npos) << huge.out;
}

TEST(AuthorTools, SaveListingReadsSlotsAsThePlayerDoes) {
  TempDir tmp;
  const fs::path dir = tmp.path();
  // The position in "games" is the slot number: "Dos" is index 1 and belongs to save1. Its name
  // carries an escape character, which the listing must print as the text \x1B instead of sending
  // it to the terminal.
  writeFile(dir / "vintrel-g.txt", record("{\"id\":\"g\",\"games\":[\"Uno\",\"Dos\\u001b[31m\",\"Tres\"]}"));
  writeFile(dir / "vintrel-g-save0.txt", record("{}"));
  writeFile(dir / "vintrel-g-save1.txt", record("[1]"));
  // One byte, where the count alone takes two.
  writeFile(dir / "vintrel-g-save2.txt", "\x01");
  ToolRun r = runTool("vintrel-save", "list " + q(dir));
  // Unreadable slots are noted on their own lines and do not make the listing fail.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "g\n"
            "  0\tUno\n"
            "  1\tDos\\x1B[31m\t(unreadable: the record does not hold a JSON object)\n"
            "  2\tTres\t(unreadable: the record is shorter than its byte count)\n");
}

TEST(AuthorTools, LogicToolReadsRecordFilesWithThePlayersReader) {
  TempDir tmp;
  // A record whose count happens to start with "{": still a record, not JSON text.
  std::string json = "{\"_vars\":{\"Puerta\":\"1\",\"relleno\":\"";
  // Pads the text to exactly 0x7B10 (31504) bytes, the 3 being the closing quote and two braces.
  // The record's first byte is then 0x7B, the character "{", which a reader judging by the first
  // byte would take for JSON.
  json += std::string(0x7B10 - json.size() - 3, 'x') + "\"}}";
  ASSERT_EQ(json.size(), 0x7B10u);
  writeFile(tmp.path() / "state.txt", record(json));
  // Quoted because the shell would split the expression at its spaces and treat the brackets as a
  // file pattern.
  ToolRun r = runTool("vintrel-logic", "eval '[Puerta] EQ 1' --state " + q(tmp.path() / "state.txt"));
  EXPECT_EQ(r.status, 0) << r.out;
  // "true\n" is five characters; whatever the tool prints after the verdict is left open.
  EXPECT_EQ(r.out.substr(0, 5), "true\n") << r.out;
  // The same JSON under a ".json" name is JSON text.
  writeFile(tmp.path() / "state.json", json);
  EXPECT_EQ(runTool("vintrel-logic", "eval '[Puerta] EQ 1' --state " + q(tmp.path() / "state.json")).out.substr(0, 5),
            "true\n");
}
