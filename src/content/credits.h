#pragma once
// The credits scroller: an HTML text read from a credits file rises from the bottom of the
// screen, fades out and, after a short blank, starts again from the bottom, endlessly.
//
// `Credits` reads "../xml/credits.xml" and `CreditsEN` "../xml/creditsEN.xml" (the data folder's
// "xml/credits.xml" and "xml/creditsEN.xml"); they differ in nothing else. Each lives in a host
// clip, `CreditosFinales` and `CreditosFinalesEN`, that makes it on its first frame.
//
// A pass: the text is laid out once into a new field on a new canvas at (640 - width / 2, 752),
// rises 2 pixels every frame, starts fading `textScrollDuration` ms after it began, loses
// `fadeOutSpeed` of its opacity every frame, and is dropped once its opacity is 0 or below; the
// next pass begins `haltUntilNextScroll` ms later. The scroller runs only on the stage: taken
// off it, it stops its step and both timers and drops the pass; put back, it begins a new one.
// A file that cannot be read or parsed leaves it showing nothing, without a message.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/movie_clip.h"
#include "platform/text_field.h"
#include "platform/timer.h"

namespace vintrel::content {

struct CreditsValues {
  int textScrollDuration = 0;
  int haltUntilNextScroll = 0;
  std::uint32_t textColorValue = 0;  // read and not used: the text is white
  int textSizeValue = 0;             // read and not used: the sizes are the HTML's
  int textFldWidth = 0;
  std::string textAlignment;
  int rotationXValue = 0;            // read and not used
  double scrollSpeedY = 0;           // read and not used: the text always rises 2 px a frame
  double fadeOutSpeed = 0;
  std::string texttoscroll;
};

class Credits : public platform::MovieClip {
 public:
  static constexpr const char* URL = "../xml/credits.xml";
  static constexpr double DESIGN_WIDTH = 1280, DESIGN_HEIGHT = 752;
  static constexpr double RISE = 2;  // pixels a frame

  explicit Credits(std::string url = URL);
  ~Credits() override;

  bool loaded() const { return _loaded; }
  const CreditsValues& values() const { return _values; }
  // The pass on show; null between passes.
  const std::shared_ptr<platform::Sprite>& canvas() const { return _canvas; }
  const std::shared_ptr<platform::TextField>& field() const { return _field; }
  bool fading() const { return _fade; }

 protected:
  void onAddedToStage() override;
  void onRemovedFromStage() override;

 private:
  void loadXmlFile(const std::string& url);
  void xmlFileLoaded(const std::string& text);
  void setTextScroll();
  void finishScrollAndFadeOut();
  void _animateText();
  void holdScroll();
  void endPass();
  void stopAll();

  std::string _url;
  bool _loaded = false;
  CreditsValues _values;
  platform::TextAlign _align = platform::TextAlign::Left;
  std::shared_ptr<platform::Sprite> _canvas;
  std::shared_ptr<platform::TextField> _field;
  bool _fade = false;
  platform::ListenerId _step = 0;
  platform::TimerId _scrollTimer = 0;
  platform::TimerId _haltTimer = 0;
};

class CreditsEN : public Credits {
 public:
  static constexpr const char* URL = "../xml/creditsEN.xml";
  CreditsEN() : Credits(URL) {}
};

// The hosts: on their first frame (once per instance) they make their scroller at their origin.
class CreditosFinales : public platform::MovieClip {
 public:
  explicit CreditosFinales(platform::TimelinePtr timeline = nullptr, bool english = false);
  // `mCreditos` (`mCreditosEN` in the English host); null before the first frame.
  const std::shared_ptr<Credits>& scroller() const { return _scroller; }

 private:
  bool _english;
  std::shared_ptr<Credits> _scroller;
};

void defineCreditsBehaviours();

}  // namespace vintrel::content
