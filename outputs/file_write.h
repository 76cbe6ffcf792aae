// Writing an output file so that it is never seen half written: a new
// file with a short hidden name in the same folder, flushed to disk, given
// the permission bits of the file it replaces, renamed over it, and the
// folder flushed, so that the new name survives a power cut. The result
// file then grows by whole records appended to the file left open.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace coxpct::outputs {

// The outcome of writing one output file. The writers never throw: on
// failure `error` holds a sentence naming the file and the reason, for the
// caller to print; the run goes on.
struct FileWrite {
  bool ok = false;
  std::string path;   // the file written (or attempted), as the user named it
  std::string error;  // empty when ok
};

FileWrite written_file(std::string_view path);

// "cannot write PATH: WHAT (the system's reason)", the reason left out when
// error_number is 0.
FileWrite failed_write(std::string_view path, std::string_view what, int error_number);

// Writes `contents` to `path` as described above. A symbolic link at `path`
// is kept: the file it names is the one replaced. On any failure the
// temporary file is removed and the file keeps what it held before.
FileWrite write_file_atomically(std::string_view path, std::string_view contents);

// The same, and the new file stays open for appending: `*kept_open`
// receives its descriptor on success (-1 otherwise).
FileWrite write_file_atomically(std::string_view path, std::string_view contents,
                                int* kept_open);

// Appends `record` to the open file `fd` (named `path` in reports) and
// flushes it to disk. On failure, or if an ending signal arrives meanwhile,
// the file is cut back to its length before: it always ends with a whole
// record.
FileWrite append_record(int fd, std::string_view path, std::string_view record);

// Writes the document `render()` returns to `path`, as
// write_file_atomically does; a rendering that throws is reported as the
// file not written. Never throws.
template <typename Render>
FileWrite write_rendered(const std::string& path, Render render) {
  std::string document;
  try {
    document = render();
  } catch (const std::exception& e) {
    return failed_write(path, e.what(), 0);
  }
  return write_file_atomically(path, document);
}

// The short name of the temporary file of attempt `attempt` in `folder`.
std::string temporary_name(std::string_view folder, int attempt);

// Everything before the last slash ("." when none, "/" for the root).
std::string folder_of(std::string_view path);

// The file a write to `path` replaces: the path itself, or the file that a
// symbolic link there names, link after link, whether or not that file
// exists yet (the link stays a link and its target is written).
std::string replaced_file(std::string_view path);

}  // namespace coxpct::outputs
