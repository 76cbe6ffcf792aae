/*
 * Holds one process-wide stream pointer, through which records and flushes go, so a redirection
 * lasts until reset_output.
 */
#include "console/console.h"

#include <iostream>

namespace coxpct::console {
namespace {

struct Console {
  std::ostream* out = &std::cout;
};

Console& the_console() {
  static Console console;
  return console;
}

}  // namespace

void write_record(std::string_view record) {
  std::ostream& out = *the_console().out;
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
  out.put('\n');
}

void flush() { the_console().out->flush(); }

// Only the address is kept: out must outlive every write until the next reset.
void set_output(std::ostream& out) { the_console().out = &out; }
void reset_output() { the_console().out = &std::cout; }
std::ostream& output() { return *the_console().out; }

}  // namespace coxpct::console
