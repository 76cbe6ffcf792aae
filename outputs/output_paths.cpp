#include "outputs/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "console/freeform.h"
#include "outputs/file_names.h"
#include "outputs/file_write.h"

namespace coxpct::outputs {
namespace {

std::string base_name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// Why what exists at `path` is not a regular file that may be replaced;
// nullopt when nothing is there yet, or a regular file, or when the write
// itself will say what is wrong (a missing folder, no permission).
std::optional<std::string> not_a_regular_file(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return std::nullopt;
  const bool is_link = S_ISLNK(link.st_mode);
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) {
    if (is_link && errno == ELOOP) {
      return std::string("it is a symbolic link that cannot be followed (") +
             std::strerror(ELOOP) + ")";
    }
    return std::nullopt;  // a link to nothing yet: the file it names is created
  }
  if (S_ISREG(target.st_mode)) return std::nullopt;
  const std::string kind = kind_of(target.st_mode);
  return is_link ? "it is a symbolic link to " + kind : "it is " + kind;
}

// A regular file that the user may not write, or that nobody may (a
// result kept read-only on purpose): as cp and the shell refuse one, so
// does the run, unless --force says to replace it.
std::optional<std::string> read_only(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (::access(path.c_str(), W_OK) == 0 && (status.st_mode & 0222) != 0) return std::nullopt;
  return std::string("it is read-only (--force replaces it)");
}

// The folders of the system that hold devices and the kernel's own files,
// where a name is a device or a window on the kernel, never a file of the
// user's: /dev (but for /dev/shm, a folder of files), /proc and /sys,
// under any name of theirs.
std::optional<std::string> folder_of_devices(const std::string& path) {
  std::error_code failed;
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(std::filesystem::path(folder_of(path)), failed);
  if (failed) return std::nullopt;
  const auto within = [&folder](const char* system) {
    const std::filesystem::path root(system);
    auto f = folder.begin();
    auto r = root.begin();
    for (; f != folder.end() && r != root.end() && *f == *r; ++f, ++r) {
    }
    return r == root.end();
  };
  if (within("/dev/shm")) return std::nullopt;
  for (const char* system : {"/dev", "/proc", "/sys"}) {
    if (within(system)) {
      return "its folder " + folder.string() + " holds devices and the system's own files, not files to write";
    }
  }
  return std::nullopt;
}

// Whether two paths name the same file, existing or not: the same name in
// the same folder.
bool same_file_name(const std::string& a, const std::string& b);

// The common beginning and end of the names of passes 1 and 2: the name of
// pass k is prefix + k + suffix.
struct NamePattern {
  std::string prefix;
  std::string suffix;
};

NamePattern plot_name_pattern(const std::string& plot) {
  const std::string one = base_name_of(plot_file_name(plot, 1));
  const std::string two = base_name_of(plot_file_name(plot, 2));
  std::size_t start = 0;
  while (start < one.size() && one[start] == two[start]) ++start;
  return {one.substr(0, start), one.substr(start + 1)};
}

// The pass k > 0 whose name `name` is, written as plot_file_name writes it.
std::optional<int> pass_of_name(const NamePattern& pattern, const std::string& name) {
  const std::size_t fixed = pattern.prefix.size() + pattern.suffix.size();
  if (name.size() <= fixed || name.compare(0, pattern.prefix.size(), pattern.prefix) != 0 ||
      name.compare(name.size() - pattern.suffix.size(), pattern.suffix.size(), pattern.suffix) != 0) {
    return std::nullopt;
  }
  const std::string digits = name.substr(pattern.prefix.size(), name.size() - fixed);
  if (digits.size() > 10 || digits[0] < '1' || digits[0] > '9') return std::nullopt;
  long long k = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    k = k * 10 + (c - '0');
  }
  if (k > INT_MAX) return std::nullopt;
  return static_cast<int>(k);
}

bool same_folder(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(folder_of(a).c_str(), &first) != 0 || ::stat(folder_of(b).c_str(), &second) != 0) {
    return folder_of(a) == folder_of(b);
  }
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool same_file_name(const std::string& a, const std::string& b) {
  return base_name_of(a) == base_name_of(b) && same_folder(a, b);
}

std::string cannot_use(std::string_view option, const std::string& path, const std::string& why) {
  return std::string(option) + " " + console::escaped(path) + " cannot be used: " + why;
}

}  // namespace

OutputPaths::OutputPaths(std::string plot, std::string json, const std::string& data_path)
    : OutputPaths(std::move(plot), std::move(json), data_path, SingleFiles()) {}

OutputPaths::OutputPaths(std::string plot, std::string json, const std::string& data_path,
                         std::string table)
    : OutputPaths(std::move(plot), std::move(json), data_path, SingleFiles{{"--table", std::move(table)}}) {}

OutputPaths::OutputPaths(std::string plot, std::string json, const std::string& data_path,
                         SingleFiles singles)
    : plot_(std::move(plot)), json_(std::move(json)), data_(identity_of(data_path)) {
  for (auto& [option, path] : singles) {
    if (!path.empty()) singles_.emplace_back(std::move(option), std::move(path));
  }
}

std::optional<OutputPaths::Identity> OutputPaths::identity_of(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return std::nullopt;
  return Identity{status.st_dev, status.st_ino};
}

void OutputPaths::also_writes(std::vector<std::string> pictures) { pictures_ = std::move(pictures); }

void OutputPaths::replace_read_only_files(bool force) { force_ = force; }

std::optional<std::string> OutputPaths::refusal() const {
  if (auto why = json_refusal()) return why;
  for (const auto& [option, path] : singles_) {
    if (auto why = single_refusal(option, path)) return why;
  }
  if (auto why = plot_refusal()) return why;
  return pictures_refusal();
}

std::optional<std::string> OutputPaths::refusal_to_write(std::string_view path) const {
  const std::string target(path);
  if (auto why = not_a_regular_file(target)) return why;
  if (auto why = folder_of_devices(replaced_file(target))) return why;
  if (!force_) {
    if (auto why = read_only(target)) return why;
  }
  const std::optional<Identity> identity = identity_of(target);
  if (!identity) return std::nullopt;
  if (data_ && *identity == *data_) return std::string("it is the data file");
  // Each output is a file of its own: a plot never replaces the result
  // file, and the result file never a plot, under any name.
  if (target != json_ && !json_.empty() && identity_of(json_) == identity) {
    return "it is the file of --json " + console::escaped(json_);
  }
  for (const auto& [option, path] : singles_) {
    if (target != path && identity_of(path) == identity) {
      return "it is the file of " + option + " " + console::escaped(path);
    }
  }
  return std::nullopt;
}

// A file output that some pass's plot would overwrite.
std::optional<std::string> OutputPaths::plot_collision(std::string_view option,
                                                       const std::string& path) const {
  const std::optional<int> pass = plot_pass_named(path);
  if (!pass) return std::nullopt;
  return cannot_use(option, path,
                    "it is the plot of pass " + std::to_string(*pass) + " of --plot " +
                        console::escaped(plot_));
}

std::optional<std::string> OutputPaths::json_refusal() const {
  if (json_.empty()) return std::nullopt;
  if (auto why = refusal_to_write(json_)) return cannot_use("--json", json_, *why);
  return plot_collision("--json", json_);
}

// A file of one name of the named-column mode: one that may be written,
// and neither the result file nor another such file under the same name.
std::optional<std::string> OutputPaths::single_refusal(const std::string& option,
                                                       const std::string& path) const {
  if (auto why = refusal_to_write(path)) return cannot_use(option, path, *why);
  if (path == json_) return cannot_use(option, path, "it is the file of --json");
  for (const auto& [other, other_path] : singles_) {
    if (other == option) break;
    if (same_file_name(other_path, path)) return cannot_use(option, path, "it is the file of " + other);
  }
  return plot_collision(option, path);
}

// The pictures besides the passes' (the difference against p): each may be
// written, and none is the result file or the table.
std::optional<std::string> OutputPaths::pictures_refusal() const {
  for (const std::string& picture : pictures_) {
    const std::string what = "the difference picture " + console::escaped(picture);
    if (auto why = refusal_to_write(picture)) return cannot_use("--plot", plot_, what + ", " + why->substr(3));
    SingleFiles others = singles_;
    others.emplace_back("--json", json_);
    for (const auto& [option, path] : others) {
      if (!path.empty() && same_file_name(path, picture)) {
        return cannot_use(option, path, "it is " + what + " of --plot " + console::escaped(plot_));
      }
    }
  }
  return std::nullopt;
}

// Every file of the plot's folder that some pass would write, as far as it
// exists now. The name given itself is never written: the pictures go
// beside it, so it must not be a device, a FIFO or a folder either.
std::optional<std::string> OutputPaths::plot_refusal() const {
  if (plot_.empty()) return std::nullopt;
  if (auto why = not_a_regular_file(plot_)) {
    return cannot_use("--plot", plot_, *why + ", and the pictures would be written beside it");
  }
  if (auto why = folder_of_devices(replaced_file(plot_))) return cannot_use("--plot", plot_, *why);
  const std::string first = plot_file_name(plot_, 1);
  const std::string folder = folder_of(first);
  const NamePattern pattern = plot_name_pattern(plot_);
  std::error_code failed;
  for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    const std::string name = entry->path().filename().string();
    const std::optional<int> pass = pass_of_name(pattern, name);
    if (!pass) continue;
    const std::string path = folder == "." && first.find('/') == std::string::npos
                                 ? name
                                 : folder + (folder.back() == '/' ? "" : "/") + name;
    if (auto why = refusal_to_write(path)) {
      return cannot_use("--plot", plot_,
                        "the plot of pass " + std::to_string(*pass) + ", " +
                            console::escaped(path) + ", " + why->substr(3));
    }
  }
  return std::nullopt;
}

std::optional<int> OutputPaths::plot_pass_named(const std::string& path) const {
  if (plot_.empty()) return std::nullopt;
  const std::string first = plot_file_name(plot_, 1);
  if (!same_folder(path, first)) return std::nullopt;
  return pass_of_name(plot_name_pattern(plot_), base_name_of(path));
}

}  // namespace coxpct::outputs
