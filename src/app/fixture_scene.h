#pragma once
// A small scene for checking the platform on its own: a bitmap backdrop, HTML text, a clip with
// a nested clip, and a shape composited with a blend mode. Used when the game folder holds no game.
#include <filesystem>

namespace vintrel::platform {
class Stage;
class GameFolder;
}

namespace vintrel::app {
// True when the folder looks like the fixture scene (it has backdrop.png and no xml/ folder).
bool isFixtureScene(const std::filesystem::path& dir);
void buildFixtureScene(platform::Stage& stage, platform::GameFolder& folder);
}
