// Reading an SVG document of the plots back in tests: attributes of the
// element that carries a marker, path corner points, the texts of a group,
// the plot area, and whole files.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "plots/svg.h"

namespace coxpct::testing {

// The attribute value of `name` in the first element whose opening tag
// contains `marker` (an id or class attribute).
inline std::string attribute_of(const std::string& svg, const std::string& marker,
                         const std::string& name) {
  const auto at = svg.find(marker);
  if (at == std::string::npos) return "<missing element " + marker + ">";
  const auto tag_start = svg.rfind('<', at);
  const auto tag_end = svg.find('>', at);
  const std::string tag = svg.substr(tag_start, tag_end - tag_start);
  // Found without std::regex, whose matcher recurses once a character and
  // overflows the stack on the path of a large curve.
  const std::string key = name + "=\"";
  for (auto at_key = tag.find(key); at_key != std::string::npos; at_key = tag.find(key, at_key + 1)) {
    if (at_key == 0 || !std::isspace(static_cast<unsigned char>(tag[at_key - 1]))) continue;
    const auto value = at_key + key.size();
    const auto end = tag.find('"', value);
    if (end == std::string::npos) break;
    return tag.substr(value, end - value);
  }
  return "<missing attribute " + name + ">";
}

inline std::vector<std::string> opening_tags_with(const std::string& svg, const std::string& marker) {
  std::vector<std::string> tags;
  for (auto at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
    const auto tag_start = svg.rfind('<', at);
    tags.push_back(svg.substr(tag_start, svg.find('>', at) - tag_start + 1));
  }
  return tags;
}

inline std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

inline bool parse_number(const std::string& text, double& value) {
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

struct Point {
  double x;
  double y;
};

// The corner points of a path built from M x,y, L x,y, H x, V y and Z.
inline std::vector<Point> path_points(const std::string& d) {
  std::vector<Point> points;
  const std::regex command("([MLHVZ])([-0-9.]*)(?:,([-0-9.]*))?");
  Point pen{std::nan(""), std::nan("")};
  for (auto it = std::sregex_iterator(d.begin(), d.end(), command);
       it != std::sregex_iterator(); ++it) {
    const std::string c = (*it)[1];
    double a = std::nan(""), b = std::nan("");
    parse_number((*it)[2], a);
    parse_number((*it)[3], b);
    if (c == "M" || c == "L") pen = {a, b};
    if (c == "H") pen.x = a;
    if (c == "V") pen.y = a;
    if (c != "Z") points.push_back(pen);
  }
  return points;
}

inline plots::svg::Area area_in_document(const std::string& svg) {
  plots::svg::Area a;
  double width = 0, height = 0;
  parse_number(attribute_of(svg, "id=\"plot-area\"", "x"), a.left);
  parse_number(attribute_of(svg, "id=\"plot-area\"", "y"), a.top);
  parse_number(attribute_of(svg, "id=\"plot-area\"", "width"), width);
  parse_number(attribute_of(svg, "id=\"plot-area\"", "height"), height);
  a.right = a.left + width;
  a.bottom = a.top + height;
  return a;
}


// The first capture of `pattern` at each of its matches in the group with
// id `group_id`, in order.
inline std::vector<std::string> matches_in_group(const std::string& svg, const std::string& group_id,
                                                 const std::regex& pattern) {
  const auto start = svg.find("<g id=\"" + group_id + "\"");
  const auto end = svg.find("</g>", start);
  const std::string group = svg.substr(start, end - start);
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(group.begin(), group.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// The d of every <path> in the group, in order.
inline std::vector<std::string> paths_in_group(const std::string& svg, const std::string& group_id) {
  return matches_in_group(svg, group_id, std::regex("<path d=\"([^\"]*)\""));
}

// The texts of the <title> elements in the group, in order.
inline std::vector<std::string> texts_of_titles(const std::string& svg, const std::string& group_id) {
  return matches_in_group(svg, group_id, std::regex("<title>([^<]*)</title>"));
}

inline std::vector<std::string> texts_in_group(const std::string& svg, const std::string& group_id) {
  return matches_in_group(svg, group_id, std::regex(">([^<]*)</text>"));
}

// The censored times the marks of a group stand for: the counts of their
// titles ("3 censored").
inline int censored_count(const std::string& svg, const std::string& group_id) {
  int count = 0;
  for (const std::string& title : texts_of_titles(svg, group_id)) count += std::stoi(title);
  return count;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace coxpct::testing
