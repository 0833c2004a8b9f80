#pragma once
// The three volumes the sound service follows, as a game model offers them. The player's own
// GameModel is read directly; another model (a test's, a tool's) offers them through this
// interface. A model with neither gives its effects volume and full soundtrack and voices.
namespace vintrel::media {

class ISoundVolumes {
 public:
  virtual ~ISoundVolumes() = default;
  virtual double soundtrackVolume() const = 0;
  virtual double voiceVolume() const = 0;
  virtual double soundfxVolume() const = 0;
};

}  // namespace vintrel::media
