#pragma once
// A premultiplied ARGB32 pixel buffer (the layout of cairo's image surfaces).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vintrel::platform {

class BitmapData {
 public:
  BitmapData() = default;
  BitmapData(int width, int height, std::uint32_t fillArgb = 0);  // fill is unpremultiplied 0xAARRGGBB

  // Decodes PNG bytes; an undecodable image gives an empty bitmap and a trace line naming `what`.
  static std::shared_ptr<BitmapData> fromPng(std::string_view bytes, std::string_view what = "image");
  std::vector<unsigned char> toPng() const;

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  std::uint32_t* pixels() { return pixels_.data(); }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  // Unpremultiplied 0xAARRGGBB; 0 outside.
  std::uint32_t getPixel32(int x, int y) const;
  void setPixel32(int x, int y, std::uint32_t argb);
  void fill(std::uint32_t argb);
  std::uint64_t version() const { return version_; }
  void touch() { ++version_; }  // after writing pixels directly

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
  std::uint64_t version_ = 0;
};

}  // namespace vintrel::platform
