// The vintrel program itself, run as a child process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/bitmap_data.h"

// POSIX leaves this declaration to the program. It stands outside the namespaces because it names
// the C library's global variable.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// A status of -1 means that the program did not start or was ended by a signal, so a crash can't
// pass for an exit code.
struct PlayerRun {
  int status = -1;
  std::string err;
};

// Starts the program with its error output sent to a file, waits for it to end and then reads the
// file back. Calls in one process share that file and must follow one another; the process id in
// the folder name keeps test processes that run at the same time apart.
PlayerRun runPlayer(std::vector<std::string> args) {
  fs::path dir = fs::temp_directory_path() / ("vintrel-cli-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path errFile = dir / "stderr.txt";
  std::vector<std::string> all = {std::string(VINTREL_BINARY_DIR) + "/vintrel"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, which must not grow or change from here until the
  // spawn; the closing null ends the list for posix_spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // A file takes any amount of output while this process sits in waitpid. With a pipe that nobody
  // reads, a talkative child would block and both would wait for ever.
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  PlayerRun r;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  // Read only after waitpid, when the child has written everything.
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  return r;
}

std::shared_ptr<vintrel::platform::BitmapData> readPng(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return vintrel::platform::BitmapData::fromPng(ss.str(), p.string());
}

const std::string kScene = std::string(VINTREL_FIXTURES) + "/scene";
}  // namespace

TEST(Cli, HeadlessRunWritesAFullSizeScreenshotAndExitsAfterTheFrames) {
  fs::path shot = fs::temp_directory_path() / "vintrel-cli-headless.png";
  // Without this, a picture left by an earlier run could satisfy the checks below.
  fs::remove(shot);
  PlayerRun r = runPlayer({"--headless", "--game", kScene, "--frames", "12", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto bmp = readPng(shot);
  ASSERT_TRUE(bmp && !bmp->empty());
  EXPECT_EQ(bmp->width(), 1280);
  EXPECT_EQ(bmp->height(), 752);
  // The backdrop covers the frame: no pixel is left transparent.
  EXPECT_EQ(bmp->getPixel32(5, 700) >> 24, 0xFFu);

  // Writes over the same file, so a width of 640 instead of 1280 shows that the second run really
  // saved its own picture.
  PlayerRun small = runPlayer({"--headless", "--game", kScene, "--frames", "2", "--size", "640x376", "--screenshot",
                         shot.string()});
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(readPng(shot)->width(), 640);
}

TEST(Cli, ReplayedInputSkipsMalformedLinesByNumber) {
  fs::path input = fs::temp_directory_path() / "vintrel-cli-input.txt";
  std::ofstream(input) << "# pointer and keys\n1 move 10 10\n2 press 10 10\n2 release 10 10\nthree press 1 1\n"
                          "4 key Escape\n5 jump 1 2\n";
  PlayerRun r = runPlayer({"--headless", "--game", kScene, "--frames", "6", "--input", input.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Input line 5 skipped"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Input line 7 skipped"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Input line 2 skipped"), std::string::npos) << r.err;
}

// A copy of the bundled game in a fresh folder, removed afterwards.
struct GameCopy {
  fs::path dir;
  GameCopy() {
    // mkdtemp replaces the six X in the buffer itself with a unique ending, hence a writable
    // string.
    std::string tmpl = (fs::temp_directory_path() / "vintrel-cli-game-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) dir = tmpl;
    fs::copy(fs::path(VINTREL_BINARY_DIR) / "game", dir / "game", fs::copy_options::recursive);
    fs::create_directories(dir / "saves");
  }
  ~GameCopy() {
    std::error_code ec;
    // The error_code form reports a failure without throwing; an exception leaving a destructor
    // would end the test program.
    fs::remove_all(dir, ec);
  }
  std::string game() const { return (dir / "game").string(); }
  std::string saves() const { return (dir / "saves").string(); }
};

TEST(Cli, SpecialFilesInTheGameFolderNeverBlockTheRun) {
  struct Case {
    const char* file;
    int status;  // the data file ends the start-up; a library file only leaves its content out
  };
  for (const Case& c : {Case{"xml/global.xml", 1}, Case{"lib/menu.alb", 0}}) {
    GameCopy copy;
    fs::path file = copy.dir / "game" / c.file;
    // mkfifo fails when the name is taken, so the real file goes first. Opening a pipe for reading
    // normally waits for a writer, and there is none: a plain open would hang the child, and
    // runPlayer with it.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    PlayerRun r = runPlayer({"--headless", "--game", copy.game(), "--frames", "40", "--save-dir", copy.saves()});
    EXPECT_EQ(r.status, c.status) << c.file << "\n" << r.err;
    EXPECT_NE(r.err.find("Cannot read \"" + std::string(c.file) + "\": not a regular file"), std::string::npos) << r.err;
  }
}

TEST(Cli, TheBundledGameEndsCleanlyWhereverItStops) {
  // Whatever the program ends on, what outlives the run ends with it cleanly: by frame 300 the
  // menu's scrollers exist and still reach the tween layer while the program ends; at frames 10
  // and 90 a room change is under way and its processes are still held.
  for (const char* frames : {"10", "90", "300"}) {
    GameCopy copy;
    PlayerRun r = runPlayer({"--headless", "--game", copy.game(), "--frames", frames, "--save-dir", copy.saves()});
    EXPECT_EQ(r.status, 0) << "frames " << frames << "\n" << r.err;
  }
}

TEST(Cli, StaleTemporaryFilesOfTheSaveFolderGoAtStart) {
  GameCopy copy;
  const fs::path saves = copy.saves();
  const std::string stale = ".vintrel-pellimor.txt.tmp-2147483647-aB3dE6";
  // A count of 0x0002 in two bytes, then the two bytes "{}". The length 4 is given because the
  // leading zero byte would otherwise end the string at once.
  const std::string record("\0\x02{}", 4);
  std::ofstream(saves / stale) << "half a record";
  std::ofstream(saves / "vintrel-other-save2.txt", std::ios::binary) << record;
  PlayerRun r = runPlayer({"--headless", "--game", copy.game(), "--frames", "5", "--save-dir", copy.saves(), "--log",
                           "debug"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(saves / stale));
  EXPECT_NE(r.err.find("Removed \"" + stale + "\", left behind by an interrupted save"), std::string::npos) << r.err;
  // The other record must survive byte for byte: the clean-up may take the temporary file only.
  std::ifstream in(saves / "vintrel-other-save2.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), record);
}

TEST(Cli, UsageErrorsAndVersion) {
  EXPECT_EQ(runPlayer({"--size", "12"}).status, 2);
  EXPECT_EQ(runPlayer({"--bogus"}).status, 2);
  EXPECT_EQ(runPlayer({"--version"}).status, 0);
  EXPECT_EQ(runPlayer({"--help"}).status, 0);
}
