// Where the run's output files may go. Never over the data file (the same
// file by device and inode, whatever path names it), never over another
// output of the same run, never over anything that exists and is not a
// regular file (a device, a FIFO, a socket, a directory, or a symbolic link
// to one of them), never into /dev, /proc or /sys, and never over a
// read-only file unless --force says so. The program checks every path the run could write once
// at start-up, before any question, and the run checks each file again
// just before writing it, for what appeared meanwhile.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coxpct::outputs {

class OutputPaths {
 public:
  // An empty path asks for no file. The data file is identified now; one
  // that does not exist yet cannot be written over by this run's outputs.
  OutputPaths(std::string plot, std::string json, const std::string& data_path);
  // The same with the result table of the named-column mode (--table).
  OutputPaths(std::string plot, std::string json, const std::string& data_path,
              std::string table);
  // The same with every file of one name each of the named-column mode, as
  // (option, path): --table, --fits and --report.
  using SingleFiles = std::vector<std::pair<std::string, std::string>>;
  OutputPaths(std::string plot, std::string json, const std::string& data_path, SingleFiles singles);

  // The pictures the run writes besides each pass's (the difference against
  // p), known before the first write: they are checked with the rest.
  void also_writes(std::vector<std::string> pictures);
  // --force: a read-only file may be replaced.
  void replace_read_only_files(bool force);

  // Why a path asked for cannot be used, as a sentence naming the option,
  // the path and the reason ("--json data.txt cannot be used: it is the
  // data file"); nullopt when all can.
  std::optional<std::string> refusal() const;

  // Why `path`, about to be written, must not be ("it is a FIFO");
  // nullopt when it may be.
  std::optional<std::string> refusal_to_write(std::string_view path) const;

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity& other) const {
      return device == other.device && inode == other.inode;
    }
  };
  static std::optional<Identity> identity_of(const std::string& path);

  std::optional<std::string> json_refusal() const;
  std::optional<std::string> single_refusal(const std::string& option, const std::string& path) const;
  std::optional<std::string> plot_collision(std::string_view option,
                                            const std::string& path) const;
  std::optional<std::string> plot_refusal() const;
  std::optional<std::string> pictures_refusal() const;
  std::optional<int> plot_pass_named(const std::string& path) const;

  std::string plot_;
  std::string json_;
  SingleFiles singles_;  // those asked for
  std::vector<std::string> pictures_;
  bool force_ = false;
  std::optional<Identity> data_;
};

}  // namespace coxpct::outputs
