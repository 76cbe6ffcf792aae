// The names of the files a run writes beside the one the user named: a
// picture per pass, and the difference picture.
#pragma once

#include <string>
#include <string_view>

namespace coxpct::outputs {

// The requested name with "-suffix" before its extension: "curves.svg" and
// "1" give "curves-1.svg", "out/curves" gives "out/curves-1". Only a dot
// inside the last path component starts an extension, and not a leading
// one (".svg" gives ".svg-1").
std::string suffixed_file_name(std::string_view requested, std::string_view suffix);

// The picture of pass k: suffixed with the number k.
std::string plot_file_name(std::string_view requested, int pass_number);

// The difference against p: "curves.svg" gives "curves-difference.svg".
std::string difference_plot_file_name(std::string_view requested);

}  // namespace coxpct::outputs
