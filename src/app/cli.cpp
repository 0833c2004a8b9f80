/*
 * Takes the player from its command line to an exit status. The options settle the log level and
 * the game folder first, because the runtime is built from them. The stage then receives either
 * the fixture scene or the splash screen that starts a game, and the frame loop steps the runtime
 * until it stops, the frame count is reached or a headless start-up fails. Status 2 means a bad
 * command line; status 1 means that no game was found, a headless start-up failed or the final
 * screenshot could not be written.
 */
#include "app/cli.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/app_runtime.h"
#include "app/fixture_scene.h"
#include "app/input_script.h"
#include "app/options.h"
#include "app/shell.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/stage.h"
#include "platform/trace.h"

namespace vintrel::app {

using namespace platform;

namespace {
// A game folder holds the data files in xml/.
bool isGameFolder(const std::filesystem::path& dir) {
  // With an error code passed in, a folder that cannot be examined counts as no game folder
  // instead of throwing.
  std::error_code ec;
  return std::filesystem::is_directory(dir / "xml", ec);
}

// The address of the game folder, as the start information's "file:" url.
std::string folderUrl(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(dir, ec);
  std::string s = (ec ? dir : abs).lexically_normal().generic_string();
  if (s.empty() || s.back() != '/') s += '/';
  return "file://" + s;
}

// Where a player started without --game looks for its game, in order: the folder the build
// assembles beside the executable, then the installed data folder.
std::vector<std::filesystem::path> defaultGameFolders() {
  std::error_code ec;
  // On Linux this link names the running executable. For /opt/v/bin/vintrel the folders are
  // /opt/v/bin/game and /opt/v/share/vintrel/game; if the link cannot be read, the list is empty.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  std::filesystem::path bin = exe.parent_path();
  return {bin / "game", (bin.parent_path() / "share" / "vintrel" / "game").lexically_normal()};
}

// Gives the word for the time-out message; a state not listed here gives an empty one.
const char* stepName(VintrelPlayer::StartupState state) {
  switch (state) {
    case VintrelPlayer::StartupState::Created: return "start";
    case VintrelPlayer::StartupState::SystemLoading: return "system";
    case VintrelPlayer::StartupState::ModelLoading: return "model";
    case VintrelPlayer::StartupState::DisplayLoading: return "display";
    default: return "";
  }
}

// In a headless run without a frame count, a start-up that has not finished after this long
// ends the run instead of leaving it to run for ever.
constexpr auto kStartupLimit = std::chrono::seconds(60);
}  // namespace

int runCommandLine(int argc, char** argv) {
  std::string error;
  auto parsed = parseOptions(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "vintrel: %s\n%s", error.c_str(), usageText());
    return 2;
  }
  // A copy, because the game folder may be filled in below. Help and version are answered before
  // that search, so they work without a game.
  Options opts = *parsed;
  if (opts.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (opts.version) {
    std::printf("vintrel %s\n", VINTREL_VERSION);
    return 0;
  }
  if (!opts.logLevel.empty()) {
    TraceLevel level;
    if (!parseTraceLevel(opts.logLevel, level)) {
      std::fprintf(stderr, "vintrel: unknown log level %s\n", opts.logLevel.c_str());
      return 2;
    }
    // Set before the runtime is built, so that messages from its construction already follow the
    // chosen level.
    Trace::setLevel(level);
  }

  if (opts.gameDir.empty()) {
    std::string looked;
    for (const auto& dir : defaultGameFolders()) {
      if (isGameFolder(dir)) {
        opts.gameDir = dir.string();
        break;
      }
      // Collects the folders that did not match, only to name them in the error message.
      looked += (looked.empty() ? "" : " and ") + dir.string();
    }
    if (opts.gameDir.empty()) {
      std::fprintf(stderr, "vintrel: no game found in %s; name one with --game DIR\n",
                   looked.empty() ? "(the executable's folder is unknown)" : looked.c_str());
      return 1;
    }
  }

  const RuntimeConfig config = runtimeConfig(opts);
  AppRuntime app(config);
  Runtime& runtime = app.platform();

  std::vector<InputStep> steps;
  if (!opts.inputFile.empty()) {
    FileReadError why;
    auto text = readRegularFile(opts.inputFile, 0, &why);
    // An unreadable script is reported, but the run goes on with no input steps.
    if (!text) Trace::error("Input file could not be read: " + opts.inputFile + " (" + why.text + ")");
    else steps = parseInputScript(*text);
  }

  std::shared_ptr<SplashScreen> shell;
  // The two tests cannot both hold for a folder, since a fixture scene must have no xml entry.
  if (isFixtureScene(config.gameDir)) {
    buildFixtureScene(runtime.stage(), runtime.gameFolder());
  } else if (isGameFolder(config.gameDir)) {
    ShellEnvironment env;
    env.gameFolder = &runtime.gameFolder();
    env.loop = &runtime.loop();
    env.saveFolder = runtime.saveFolder().path();
    for (const auto& [key, value] : opts.params) env.startInfo.parameters[key] = value;
    env.startInfo.url = folderUrl(config.gameDir);
    shell = std::make_shared<SplashScreen>(env);
    runtime.stage().addChild(shell);
  } else {
    Trace::error("No game found in " + config.gameDir.string());
    // A windowed run carries on with an empty stage; a headless one has nobody to close it, so it
    // ends here.
    if (opts.headless) return 1;
  }

  // The start-up failed: the start image stays on screen (an error line has said why).
  auto startupFailed = [&shell] {
    // The fixture scene has no shell and so can never count as a failed start-up.
    if (!shell) return false;
    if (shell->failed()) return true;
    const auto& main = shell->main();
    return main && main->player() && main->player()->startupState() == VintrelPlayer::StartupState::Failed;
  };
  auto startupRunning = [&shell] {
    // The main object can still be null early in the start-up, so each link is tested before the
    // next is followed.
    const auto& main = shell ? shell->main() : nullptr;
    return main && main->player() && main->player()->startupState() == VintrelPlayer::StartupState::Running;
  };
  const auto startedAt = std::chrono::steady_clock::now();
  bool reportedFailure = false;

  auto writeScreenshot = [&]() -> bool {
    // No screenshot asked for counts as success. Otherwise the stage is drawn afresh, so the
    // picture shows its present state.
    if (opts.screenshot.empty()) return true;
    runtime.renderer().render(runtime.stage());
    if (!runtime.renderer().writePng(opts.screenshot)) {
      Trace::error("Screenshot could not be written: " + opts.screenshot);
      return false;
    }
    return true;
  };

  long frame = 0;
  // The hook runs inside step(), before frame is raised, so the first step applies the input meant
  // for frame 1.
  runtime.loop().addHook(TickPhase::Input, [&] { applyInputSteps(steps, frame + 1, runtime.stage()); });
  const double interval = runtime.loop().frameIntervalMs();
  auto next = std::chrono::steady_clock::now();
  // A negative count means no limit; a count of 0 skips the loop and goes straight to the
  // screenshot.
  while (opts.frames < 0 || frame < opts.frames) {
    if (!runtime.step()) break;
    ++frame;
    if (shell && !reportedFailure) {
      if (startupFailed()) {
        // Stops the checks after the first failure, as a windowed run goes on showing the start
        // image.
        reportedFailure = true;
        if (opts.headless) {
          writeScreenshot();
          return 1;
        }
      } else if (opts.headless && opts.frames < 0 && !startupRunning() &&
                 std::chrono::steady_clock::now() - startedAt > kStartupLimit) {
        const auto& main = shell->main();
        // Without a main object or player, the start-up never got past the game file, so that is
        // the step named.
        std::string step = main && main->player() ? stepName(main->player()->startupState()) : "game file";
        Trace::error("[vintrel] start-up did not complete: the " + step + " step never reported ready.");
        writeScreenshot();
        return 1;
      }
    }
    if (!opts.headless) {
      // Each deadline is counted from the previous one, so small sleep errors do not add up. A
      // late frame restarts the count from now instead of rushing to catch up: with 40 ms frames,
      // a deadline of 80 passed at 95 makes the next one 135.
      next += std::chrono::microseconds(static_cast<long>(interval * 1000));
      auto now = std::chrono::steady_clock::now();
      if (next > now) std::this_thread::sleep_until(next);
      else next = now;
    }
  }
  if (!writeScreenshot()) return 1;
  // A headless run that ended on its frame count with the start-up stopped at a failed step.
  if (opts.headless && reportedFailure) return 1;
  return runtime.exitStatus();
}

}  // namespace vintrel::app
