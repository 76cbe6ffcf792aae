/*
 * Builds output names by splitting the requested path at its extension and putting a hyphen and a
 * pass number or fixed word between the parts.
 */
#include "outputs/file_names.h"

#include <string>

namespace coxpct::outputs {

std::string suffixed_file_name(std::string_view requested, std::string_view suffix) {
  const std::string tail = "-" + std::string(suffix);
  const auto slash = requested.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = requested.rfind('.');
  // For "a.b/curves" the dot at 1 lies before name_start 4, so it belongs to the folder and the
  // suffix goes at the end.
  const bool has_extension = dot != std::string_view::npos && dot > name_start;
  if (!has_extension) return std::string(requested) + tail;
  return std::string(requested.substr(0, dot)) + tail + std::string(requested.substr(dot));
}

std::string plot_file_name(std::string_view requested, int pass_number) {
  return suffixed_file_name(requested, std::to_string(pass_number));
}

std::string difference_plot_file_name(std::string_view requested) {
  return suffixed_file_name(requested, "difference");
}

}  // namespace coxpct::outputs
