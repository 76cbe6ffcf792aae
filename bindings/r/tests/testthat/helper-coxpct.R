# What the tests share: the program under test, the project's fixtures, the
# program run directly for comparison, and stand-in programs.

skip_without_program <- function() {
  if (!coxpct_available()) skip("no coxpct program: set COXPCT or put coxpct on the PATH")
}

# The source tree's fixtures (the Makefile sets COXPCT_SOURCE_DIR).
fixture <- function(path) {
  root <- Sys.getenv("COXPCT_SOURCE_DIR")
  if (!nzchar(root) || !file.exists(file.path(root, path))) skip("COXPCT_SOURCE_DIR does not hold the fixtures")
  file.path(root, path)
}

# The program run directly on a data file, as a user would from the shell:
# its result table's text, its result file's lines and its report.
run_directly <- function(data_file, ...) {
  work <- tempfile("direct-")
  dir.create(work)
  on.exit(unlink(work, recursive = TRUE))
  table <- file.path(work, "t.csv")
  json <- file.path(work, "r.json")
  arguments <- c(paste0("--data=", data_file), ..., paste0("--table=", table), paste0("--json=", json))
  report <- system2(coxpct_program(), shQuote(arguments), stdout = TRUE)
  list(table = readLines(table, encoding = "UTF-8"), json = readLines(json, encoding = "UTF-8"), report = report)
}

# The table's text as fields, every cell a string.
table_fields <- function(lines) {
  utils::read.csv(text = lines, colClasses = "character", check.names = FALSE, na.strings = character(),
                  encoding = "UTF-8")
}

# Every number token of a field in a JSON text, in order: "coefficient":-0.023 ...
json_numbers <- function(lines, key) {
  found <- regmatches(lines, gregexpr(sprintf("\"%s\":[-0-9.eE+]+", key), lines))
  sub("^[^:]*:", "", unlist(found))
}

# The 17 significant digits of a double: equal texts, equal doubles.
digits17 <- function(x) sprintf("%.17g", x)

# A stand-in program: a shell script that answers --version as coxpct 0.1.0
# and otherwise runs `body`.
fake_program <- function(body, version = "coxpct 0.1.0") {
  path <- tempfile("fake-coxpct-")
  writeLines(c("#!/bin/sh", sprintf("if [ \"$1\" = --version ]; then echo '%s'; exit 0; fi", version), body), path)
  Sys.chmod(path, "0755")
  path
}

# The temporary folders of coxpct() that exist now.
work_folders <- function() list.files(tempdir(), pattern = "^coxpct-")
