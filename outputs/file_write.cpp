#include "outputs/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "outputs/signal_cleanup.h"

namespace coxpct::outputs {
namespace {

}  // namespace

// The file a write replaces: the path itself, or the file a symbolic link
// there names, followed link by link (a link read relative to its own
// folder), so that the link stays a link, also when the file it names does
// not exist yet.
std::string replaced_file(std::string_view path) {
  namespace fs = std::filesystem;
  fs::path target{std::string(path)};
  // As many links as the system follows in one path.
  constexpr int kMostLinks = 40;
  for (int followed = 0; followed < kMostLinks; ++followed) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::error_code failed;
    const fs::path named = fs::read_symlink(target, failed);
    if (failed) break;
    target = named.is_absolute() ? named : target.parent_path() / named;
  }
  return target.string();
}

namespace {

// A new file gets 0666 less the umask, as any program's would; a file that
// is replaced keeps its permission bits, and its owner where the system
// allows it.
void take_over_permissions(int fd, const std::string& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
    if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
      // Only root may give a file away; the bits below still apply.
    }
  }
  ::fchmod(fd, status.st_mode & 07777);
}

// O_EXCL refuses a name another writer holds, and the next one is tried.
// The name is registered for removal on an ending signal as it appears.
int create_temporary(const std::string& folder, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_name(folder, attempt);
    const EndingSignalsBlocked blocked;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) hold_temporary(temporary);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool write_all(int fd, std::string_view contents) {
  const char* next = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

FileWrite abandon_temporary(std::string_view path, const std::string& temporary, int fd,
                            std::string_view what) {
  const int error_number = errno;
  {
    const EndingSignalsBlocked blocked;
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    release_temporary();
  }
  return failed_write(path, what, error_number);
}

// Without it the rename may be lost in a power cut although the data were
// flushed. Some file systems cannot flush a folder; the file is written all
// the same.
void flush_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void cut_back(int fd, off_t length) {
  while (::ftruncate(fd, length) != 0 && errno == EINTR) {
  }
  ::lseek(fd, length, SEEK_SET);
}

}  // namespace

FileWrite written_file(std::string_view path) {
  FileWrite result;
  result.ok = true;
  result.path = std::string(path);
  return result;
}

FileWrite failed_write(std::string_view path, std::string_view what, int error_number) {
  FileWrite result;
  result.path = std::string(path);
  result.error = "cannot write " + std::string(path) + ": " + std::string(what);
  if (error_number != 0) result.error += " (" + std::string(std::strerror(error_number)) + ")";
  return result;
}

std::string folder_of(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string temporary_name(std::string_view folder, int attempt) {
  std::string name(folder);
  if (name.empty() || name.back() != '/') name += '/';
  return name + ".coxpct-" + std::to_string(static_cast<long>(::getpid())) + "-" +
         std::to_string(attempt) + ".tmp";
}

FileWrite write_file_atomically(std::string_view path, std::string_view contents) {
  return write_file_atomically(path, contents, nullptr);
}

FileWrite write_file_atomically(std::string_view path, std::string_view contents,
                                int* kept_open) {
  if (kept_open != nullptr) *kept_open = -1;
  if (path.empty()) return failed_write(path, "no file name given", 0);
  std::string temporary;
  try {
    const std::string target = replaced_file(path);
    const std::string folder = folder_of(target);
    const int fd = create_temporary(folder, temporary);
    if (fd < 0) return failed_write(path, "cannot create a file in " + folder, errno);
    take_over_permissions(fd, target);
    if (!write_all(fd, contents)) return abandon_temporary(path, temporary, fd, "write failed");
    // Without the flush to disk a crash after the rename could leave an
    // empty file under the target's name.
    if (::fsync(fd) != 0) return abandon_temporary(path, temporary, fd, "flush failed");
    if (kept_open == nullptr && ::close(fd) != 0) {
      return abandon_temporary(path, temporary, -1, "close failed");
    }
    {
      const EndingSignalsBlocked blocked;
      if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return abandon_temporary(path, temporary, kept_open != nullptr ? fd : -1,
                                 "cannot replace the file");
      }
      release_temporary();
    }
    flush_folder(folder);
    if (kept_open != nullptr) *kept_open = fd;
  } catch (const std::exception& e) {
    const EndingSignalsBlocked blocked;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    release_temporary();
    return failed_write(path, e.what(), 0);
  }
  return written_file(path);
}

FileWrite append_record(int fd, std::string_view path, std::string_view record) {
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return failed_write(path, "cannot find the end of the file", errno);
  {
    const EndingSignalsBlocked blocked;
    hold_append(fd, end);
  }
  const char* what = nullptr;
  if (!write_all(fd, record)) {
    what = "write failed";
  } else if (::fdatasync(fd) != 0) {
    what = "flush failed";
  }
  const int error_number = errno;
  {
    const EndingSignalsBlocked blocked;
    if (what != nullptr) cut_back(fd, end);
    release_append();
  }
  if (what != nullptr) return failed_write(path, what, error_number);
  return written_file(path);
}

}  // namespace coxpct::outputs
