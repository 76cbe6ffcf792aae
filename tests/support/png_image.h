// A rendered picture read back for tests: an SVG file rendered to PNG by
// rsvg-convert and decoded to 8-bit RGB by libpng, so that a test can look
// at its pixels.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace coxpct::testing {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel

  bool empty() const { return rgb.empty(); }
};

inline bool have_rsvg_convert() {
  return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
}

// Renders `svg_path` to `png_path` at the width the plots are laid out for
// (900 px) on a white background; false when rsvg-convert fails.
inline bool render_png(const std::string& svg_path, const std::string& png_path) {
  const std::string command = "rsvg-convert --width 900 --keep-aspect-ratio "
                              "--background-color white --format png --output '" +
                              png_path + "' '" + svg_path + "' 2>&1";
  return std::system(command.c_str()) == 0;
}

// The PNG file as RGB; empty when it cannot be read.
inline RgbImage read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return result;
}

// How many pixels lie within `tolerance` (in each channel) of the colour
// #rrggbb.
inline int pixels_near(const RgbImage& image, std::uint32_t colour, int tolerance) {
  const int want[3] = {static_cast<int>(colour >> 16 & 0xff), static_cast<int>(colour >> 8 & 0xff),
                       static_cast<int>(colour & 0xff)};
  int count = 0;
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    bool near = true;
    for (int c = 0; c < 3; ++c) near = near && std::abs(image.rgb[i + c] - want[c]) <= tolerance;
    if (near) ++count;
  }
  return count;
}

inline int pixels_not_white(const RgbImage& image) {
  return static_cast<int>(image.rgb.size() / 3) - pixels_near(image, 0xffffff, 8);
}

}  // namespace coxpct::testing
