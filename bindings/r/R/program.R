# Finding the coxpct program, checking its version, and running it.

# The oldest program whose named-column mode, result table and result file
# this package reads.
required_program_version <- "0.1.0"

install_hint <- paste(
  "Install coxpct from its source tree with `make install` (or build its Debian",
  "package with `make package` and install coxpct_*.deb), or give the program's",
  "path in `program =` or in the COXPCT environment variable.")

# The versions already checked in this session, by path.
checked_programs <- new.env(parent = emptyenv())

coxpct_program <- function(program = NULL) {
  path <- program_path(program)
  key <- normalizePath(path)
  if (is.null(checked_programs[[key]])) {
    checked_programs[[key]] <- program_version(path)
  }
  path
}

coxpct_available <- function(program = NULL) {
  !inherits(try(coxpct_program(program), silent = TRUE), "try-error")
}

# `program`, else $COXPCT, else coxpct on the PATH.
program_path <- function(program) {
  from <- if (!is.null(program)) "program =" else if (nzchar(Sys.getenv("COXPCT"))) "COXPCT" else "PATH"
  path <- switch(from,
    "program =" = program,
    COXPCT = Sys.getenv("COXPCT"),
    PATH = unname(Sys.which("coxpct")))
  if (!nzchar(path) || !file.exists(path) || dir.exists(path) || file.access(path, 1L) != 0L) {
    what <- if (from == "PATH") "coxpct was not found on the PATH"
            else sprintf("the coxpct program given by %s, \"%s\", is not an executable file", from, path)
    stop(coxpct_condition(paste0(what, ". ", install_hint), class = "coxpct_not_found"))
  }
  path
}

# The program's version, checked against the one this package needs.
program_version <- function(path) {
  # system2() puts the command itself in quotes.
  said <- suppressWarnings(tryCatch(
    system2(path, "--version", stdout = TRUE, stderr = TRUE),
    error = function(e) character()))
  found <- regmatches(said, regexpr("[0-9]+\\.[0-9]+\\.[0-9]+", said))
  if (length(found) == 0L || !startsWith(said[1], "coxpct")) {
    stop(coxpct_condition(sprintf("\"%s --version\" did not name a coxpct version (it said \"%s\"). %s",
                                  path, paste(said, collapse = " "), install_hint),
                          class = "coxpct_not_found"))
  }
  if (package_version(found[1]) < package_version(required_program_version)) {
    stop(coxpct_condition(sprintf("%s is coxpct %s; this package needs %s or later. %s",
                                  path, found[1], required_program_version, install_hint),
                          class = "coxpct_not_found"))
  }
  found[1]
}

# An error of this package: what the program (or this package) said, the
# program's exit status and its command line (NA and NULL when it did not
# run).
coxpct_condition <- function(message, status = NA_integer_, command = NULL, class = character()) {
  structure(class = c(class, "coxpct_error", "error", "condition"),
            list(message = message, call = NULL, status = status, command = command))
}

# Runs the program with `arguments` in the folder `work`: its report goes
# to report.txt and its messages to messages.txt there. The command line is
# written, in UTF-8 and with every word in single quotes (shQuote), to a
# shell script that /bin/sh runs: no value is ever read by the shell, and
# no locale's encoding stands between the names and the program. The
# script writes the exit status to a file; a status file that is missing
# says that the shell itself was ended by a signal, such as the interrupt
# of Ctrl-C.
run_program <- function(path, arguments, work) {
  files <- file.path(work, c("report.txt", "messages.txt", "status", "run.sh"))
  names(files) <- c("report", "messages", "status", "script")
  command <- c(path, arguments)
  script <- c(sprintf("%s >%s 2>%s", paste(shQuote(command), collapse = " "), shQuote(files[["report"]]),
                      shQuote(files[["messages"]])),
              sprintf("echo $? >%s", shQuote(files[["status"]])))
  con <- file(files[["script"]], open = "wb")
  writeLines(enc2utf8(script), con, useBytes = TRUE)
  close(con)
  code <- system(paste("exec /bin/sh", shQuote(files[["script"]])))
  status <- if (file.exists(files[["status"]])) as.integer(readLines(files[["status"]], warn = FALSE)) else NA
  messages <- read_text(files[["messages"]])
  # No status: system() gives the signal that ended the shell, or 128 plus
  # it where another shell saw that end.
  if (is.na(status)) status <- if (code > 128L) code else 128L + code
  if (status > 128L) {
    signal <- status - 128L
    stop(coxpct_condition(sprintf("coxpct was ended by signal %d%s", signal,
                                  if (nzchar(messages)) paste0(": ", messages) else ""),
                          status = 128L + signal, command = command,
                          class = c("coxpct_interrupt", "interrupt")))
  }
  list(status = status, command = command, messages = messages,
       report = readLines(files[["report"]], encoding = "UTF-8", warn = FALSE))
}

# A whole text file as one string, without its last line end.
read_text <- function(path) {
  if (!file.exists(path)) return("")
  sub("\n$", "", paste(readLines(path, encoding = "UTF-8", warn = FALSE), collapse = "\n"))
}

# The program's own words for a run that did not succeed, its status and
# its command line.
stop_on_failure <- function(run) {
  if (run$status == 0L) return(invisible(run))
  message <- if (nzchar(run$messages)) run$messages else sprintf("coxpct ended with status %d", run$status)
  stop(coxpct_condition(message, status = run$status, command = run$command))
}
