#pragma once
// The back ends behind TweenCore. The base is neutral: no name, no tween, no player, no ease,
// nothing killed.
//
//                lilt                 surge                drift
//   default ease quad easeOut         quad easeOut         expo easeOut
//   0 s tween    ends inside the call ends at next step    ends at next step
//   eases        familyEase           familyEase           driftEase(method + Family)
//   players      LiltPlayer           SurgePlayer          DriftPlayer (per target)
//
// Every back end runs its tweens in the current TweenEngine and honours autoAlpha.
#include <memory>
#include <string>
#include <string_view>

#include "player/tween/tween_player.h"

namespace vintrel::tween {

class TweenProxy {
 public:
  virtual ~TweenProxy() = default;
  virtual std::string name() const { return ""; }
  virtual void tween(const TweenTarget& target, double seconds, TweenParams params) {}
  virtual std::shared_ptr<TweenPlayer> getTween(const TweenTarget& target, double seconds, TweenParams params) {
    return nullptr;
  }
  virtual EaseFunction getEase(std::string_view type, std::string_view method) const { return nullptr; }
  virtual void killTweensOf(const TweenTarget& target) {}
  // The curve used when the parameters name none (null for the neutral base).
  virtual EaseFunction defaultEase() const { return nullptr; }
};

class LiltProxy final : public TweenProxy {
 public:
  std::string name() const override;
  void tween(const TweenTarget& target, double seconds, TweenParams params) override;
  std::shared_ptr<TweenPlayer> getTween(const TweenTarget& target, double seconds, TweenParams params) override;
  EaseFunction getEase(std::string_view type, std::string_view method) const override;
  void killTweensOf(const TweenTarget& target) override;
  EaseFunction defaultEase() const override { return ease::quadOut; }
};

class SurgeProxy final : public TweenProxy {
 public:
  std::string name() const override;
  void tween(const TweenTarget& target, double seconds, TweenParams params) override;
  std::shared_ptr<TweenPlayer> getTween(const TweenTarget& target, double seconds, TweenParams params) override;
  EaseFunction getEase(std::string_view type, std::string_view method) const override;
  void killTweensOf(const TweenTarget& target) override;
  EaseFunction defaultEase() const override { return ease::quadOut; }
};

class DriftProxy final : public TweenProxy {
 public:
  std::string name() const override;
  void tween(const TweenTarget& target, double seconds, TweenParams params) override;
  std::shared_ptr<TweenPlayer> getTween(const TweenTarget& target, double seconds, TweenParams params) override;
  // The method name followed by the family with its first letter in upper case, looked up in
  // the drift table (quad:easeOut is easeOutQuad).
  EaseFunction getEase(std::string_view type, std::string_view method) const override;
  void killTweensOf(const TweenTarget& target) override;
  EaseFunction defaultEase() const override { return ease::expoOut; }
};

}  // namespace vintrel::tween
