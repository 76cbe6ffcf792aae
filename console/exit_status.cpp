/*
 * Joins the rows of kExitStatuses, in table order, into one sentence.
 */
#include "console/exit_status.h"

namespace coxpct {

std::string exit_status_summary() {
  std::string text = "Exit status:";
  const char* separator = " ";
  for (const ExitStatusMeaning& row : kExitStatuses) {
    text += separator + std::to_string(row.status) + " " + row.meaning;
    // Only the first row goes without a comma before it.
    separator = ", ";
  }
  return text + ".";
}

}  // namespace coxpct
