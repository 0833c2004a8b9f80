#pragma once
// One spoken line: who speaks (a room layer id, "_avatar" for the player's character), with
// which frame, which recorded voice, in which subtitle colour and where, and its text by
// language. Read from a `dia` element whose children are named by language code.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "player/model/data_model.h"

namespace vintrel::model {

class Dialogue : public DataModel {
 public:
  static constexpr std::uint32_t DEFAULT_COLOR = 0xFFFFFF;

  Dialogue(std::string puppet = "", std::string frame = "", std::string sound = "",
           platform::XmlRef subtitle = {}, std::uint32_t color = DEFAULT_COLOR,
           std::optional<platform::Point> position = std::nullopt);

  // A line built in code.
  static std::shared_ptr<Dialogue> make(std::string puppet = "", std::string frame = "", std::string sound = "",
                                        platform::XmlRef subtitle = {}, std::uint32_t color = DEFAULT_COLOR,
                                        std::optional<platform::Point> position = std::nullopt);
  // A line read from the element when it is named `dia` and has at least one child; else null.
  static std::shared_ptr<Dialogue> create(const platform::XmlRef& element);

  // puppet, frame and sound from their attributes ("" when absent), colour read as a number (0
  // when absent or no number), the language children as the subtitle, the position from `plot`.
  void parse(const platform::XmlRef& element) override;
  // A text not beginning with "<" becomes the content of a child named by the language key; a
  // result not beginning with "<dia>" is wrapped in `dia`; the result is the subtitle element.
  void parseSubtitle(std::string_view text);
  // "x,y" sets the position when both parts begin with an integer; otherwise nothing changes.
  void parsePosition(std::string_view value);

  const std::string& puppet() const { return _puppet; }
  const std::string& frame() const { return _frame; }
  const std::string& sound() const { return _sound; }
  std::uint32_t color() const { return _color; }
  // The subtitle in the current language.
  std::string subtitle() const;
  // The element whose children are the language texts (read-only; none when there is none).
  const platform::XmlRef& subtitleElement() const { return _subtitle; }
  const std::optional<platform::Point>& position() const { return _position; }
  void setPosition(std::optional<platform::Point> position) { _position = position; }

  // Same puppet, frame, sound, colour and position, and the same subtitle texts.
  std::shared_ptr<Dialogue> clone() const;

 private:
  std::string _puppet;
  std::string _frame;
  std::string _sound;
  // Never written to: a clone or a re-read may share it.
  platform::XmlRef _subtitle;
  std::uint32_t _color;
  std::optional<platform::Point> _position;
};

}  // namespace vintrel::model
