#pragma once
// The style record of the menu's drawn widgets (list, row, text input, scroll pane, bar and
// arrow). A plain mutable record: widgets hold it by shared pointer and never copy it, so a change
// shows in every holder at its next redraw. Sizes are whole pixels, colours 0xRRGGBB.
#include <cstdint>
#include <memory>

#include "platform/text_field.h"

namespace vintrel::menu {

struct UIStyle {
  int listBorderSize = 1;
  std::uint32_t listBorderColor = 0x68A5DE;
  std::uint32_t listBgColor = 0xFFFFFF;
  int cellBorderSizeTop = 0;
  int cellBorderSizeBottom = 1;
  std::uint32_t cellBorderColorTop = 0x68A5DE;
  std::uint32_t cellBorderColorBottom = 0x68A5DE;
  std::uint32_t cellBgColorNormal = 0xFFFFFF;
  std::uint32_t cellBgColorHover = 0xDDEBF9;
  std::uint32_t cellBgColorSelect = 0xBED9F3;
  std::uint32_t cellBgColorSelectHover = 0xBED9F3;
  platform::TextFormat cellTextFormat = defaultCellTextFormat();
  int cellTextIndent = 5;
  int cellHeight = 70;
  int scrollWidth = 9;
  int scrollBorderSize = 1;
  std::uint32_t scrollBorderColor = 0x68A5DE;
  std::uint32_t scrollWellColor = 0x666666;
  std::uint32_t scrollBarColor = 0xCCCCCC;
  int scrollIncrement = 10;
  bool scrollEnabled = false;
  bool scrollDragEnabled = true;
  int arrowHeight = 9;
  int arrowPadX = 1;
  int arrowPadTop = 2;
  int arrowPadBottom = 2;
  std::uint32_t arrowBgColorOff = 0xCCCCCC;
  std::uint32_t arrowBgColorOn = 0xFFFFFF;
  std::uint32_t arrowPointerColorOff = 0x000000;
  std::uint32_t arrowPointerColorOn = 0x000000;

  // The generic sans-serif face at size 20, everything else unset.
  static platform::TextFormat defaultCellTextFormat() {
    platform::TextFormat f;
    f.font = "_sans";
    f.size = 20;
    return f;
  }
};

using UIStylePtr = std::shared_ptr<UIStyle>;

}  // namespace vintrel::menu
