# Reading what the program wrote: the result table (--table), the fits
# (--fits) and the result file (--json, JSON Lines). Every reader is tolerant: a field
# that is absent or null becomes NA, so that a program that writes more
# (or, for a while, less) is still read.

# Numbers as the program writes them: decimals, exponents, NA, NaN, Inf.
number_pattern <- "^[-+]?(Inf|inf|NaN|nan|NA|([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?)$"
json_number_pattern <- "^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"

# The doubles nearest to the decimal texts, correctly rounded: through the
# C library's strtod, which jsonlite's parser calls. (R's own as.numeric()
# reads about one decimal in 7,000 of 7 to 17 digits one unit in the last
# place away.) An empty field or NA is NA.
exact_numbers <- function(text) {
  value <- rep(NA_real_, length(text))
  json <- !is.na(text) & grepl(json_number_pattern, text)
  if (any(json)) {
    parsed <- jsonlite::parse_json(paste0("[", paste(text[json], collapse = ","), "]"))
    value[json] <- as.numeric(unlist(parsed))
    value[json & value == 0 & startsWith(text, "-")] <- -0  # JSON's -0 is an integer, without a sign
  }
  other <- !json & !is.na(text) & nzchar(text)
  value[other] <- suppressWarnings(as.numeric(text[other]))
  value
}

# A column of the table is numeric when every value in it is a number or
# empty; a column of true and false is logical; the rest stays text, and so
# do the columns of the group values.
typed_column <- function(text, name) {
  given <- text[nzchar(text)]
  if (grepl("^group[0-9]+$", name) || name %in% c("limits", "outcome", "note", "open_limits", "warnings")) return(text)
  if (length(given) > 0L && all(grepl(number_pattern, given))) return(exact_numbers(text))
  if (length(given) > 0L && all(given %in% c("true", "false"))) {
    return(ifelse(nzchar(text), text == "true", NA))
  }
  text
}

# A field of the table as it was before the program guarded it: a text that
# a spreadsheet would run as a formula, or one that begins with a quote, is
# written with one quote more in front.
unguarded <- function(text) sub("^'", "", text)

read_result_table <- function(path) {
  table <- utils::read.csv(path, colClasses = "character", check.names = FALSE, na.strings = character(),
                           encoding = "UTF-8", strip.white = FALSE)
  names(table) <- unguarded(names(table))
  table[] <- lapply(table, unguarded)
  table[] <- Map(typed_column, table, names(table))
  table
}

# The lines of a result file that end with a line end: a last line without
# one was cut short and is left out.
whole_lines <- function(path) {
  size <- file.size(path)
  if (is.na(size) || size == 0) return(character())
  lines <- readLines(path, encoding = "UTF-8", warn = FALSE)
  con <- file(path, "rb")
  on.exit(close(con))
  seek(con, size - 1)
  if (!identical(readBin(con, "raw", 1L), as.raw(10L))) lines <- lines[-length(lines)]
  lines
}

# The curves' arrays of a pass line. They hold nearly all of a large
# file's bytes, and the lines of one covariate set repeat them: each
# distinct array is parsed once, the rest of each line on its own.
curve_array_pattern <- "\"(event_times|survival|variance)\":\\[[^]]*\\]"
array_mark <- "coxpct array "

read_result_file <- function(path) {
  lines <- whole_lines(path)
  found <- gregexpr(curve_array_pattern, lines, perl = TRUE)
  arrays <- regmatches(lines, found)
  distinct <- unique(unlist(arrays))
  values <- parse_arrays(sub("^\"[a-z_]+\":", "", distinct, perl = TRUE))
  regmatches(lines, found) <- lapply(arrays, function(a) {
    sprintf("\"%s\":\"%s%d\"", sub("^\"([a-z_]+)\":.*", "\\1", a, perl = TRUE), array_mark, match(a, distinct))
  })
  records <- lapply(lines, function(line) {
    restore_arrays(jsonlite::parse_json(line, simplifyVector = TRUE, simplifyDataFrame = FALSE,
                                        simplifyMatrix = FALSE), values)
  })
  list(header = if (length(records)) records[[1]] else list(), passes = records[-1])
}

# A JSON array of numbers as a double vector, a null as NA (the faster
# reading without simplification drops nulls, so it serves arrays of none).
number_array <- function(text) {
  if (grepl("null", text, fixed = TRUE)) return(as.double(jsonlite::parse_json(text, simplifyVector = TRUE)))
  as.double(unlist(jsonlite::parse_json(text)))
}

# Arrays of more than a million characters in all are parsed side by side
# by forked processes, as the data file is written.
parse_arrays <- function(texts) {
  count <- min(cores(), length(texts))
  if (count < 2L || sum(nchar(texts, type = "bytes")) < 1e6) return(lapply(texts, number_array))
  values <- parallel::mclapply(texts, number_array, mc.cores = count)
  failed <- !vapply(values, is.double, logical(1))
  if (any(failed)) stop("the result file could not be read: ", paste(unlist(values[failed]), collapse = "; "))
  values
}

# Puts each parsed array back where its mark stands in a group's object.
restore_arrays <- function(record, values) {
  for (group in grep("^group[0-9]+$", names(record), value = TRUE)) {
    for (key in c("event_times", "survival", "variance")) {
      mark <- field(record, group, key, default = NULL)
      if (is.character(mark) && length(mark) == 1L && startsWith(mark, array_mark)) {
        record[[group]][[key]] <- values[[as.integer(substring(mark, nchar(array_mark) + 1L))]]
      }
    }
  }
  record
}

# `x[[key1]][[key2]]...`, or `default` where a level is absent or null.
field <- function(x, ..., default = NA) {
  for (key in c(...)) {
    if (!is.list(x) || is.null(x[[key]])) return(default)
    x <- x[[key]]
  }
  x
}

number_field <- function(x, ...) {
  value <- field(x, ...)
  if (is.numeric(value) && length(value) == 1L) as.double(value) else NA_real_
}

# The pass line of each row of the table: line k of the passes is row k.
passes_by_row <- function(passes, rows) {
  by_row <- vector("list", rows)
  for (i in seq_along(passes)) {
    k <- number_field(passes[[i]], "pass")
    if (is.na(k)) k <- i
    if (k >= 1 && k <= rows) by_row[[k]] <- passes[[i]]
  }
  by_row
}

warning_text <- function(pass) {
  warnings <- field(pass, "warnings", default = list())
  texts <- vapply(warnings, function(w) as.character(field(w, "text", default = "")), character(1))
  paste(texts[nzchar(texts)], collapse = "; ")
}

# The results: the table's columns, the covariates under the data's own
# names, then the covariate set of each row and its warnings in words.
results_frame <- function(table, by_row, aliases) {
  names(table) <- original_names(names(table), aliases)
  table$covariate_set <- vapply(seq_along(by_row), function(k) {
    as.integer(number_field(by_row[[k]], "covariate_set"))
  }, integer(1))
  table$warning_text <- vapply(by_row, warning_text, character(1))
  table
}

# The data's names for the temporary file's aliases, also behind a prefix
# such as "at_".
original_names <- function(names, aliases) {
  if (length(aliases) == 0L) return(names)
  originals <- stats::setNames(names(aliases), aliases)
  for (alias in aliases[aliases != names(aliases)]) {
    hit <- names == alias | endsWith(names, paste0("_", alias))
    names[hit] <- paste0(substr(names[hit], 1L, nchar(names[hit]) - nchar(alias)), originals[[alias]])
  }
  names
}

# The first pass line that holds group `g`'s fit.
group_record <- function(passes, g) {
  key <- paste0("group", g)
  for (pass in passes) if (is.list(pass[[key]])) return(pass[[key]])
  NULL
}

group_counts <- function(header, g) {
  info <- field(header, "inputs", "groups", default = list())
  info <- if (length(info) >= g) info[[g]] else list()
  list(value = as.character(field(info, "value", default = NA_character_)),
       rows = number_field(info, "rows"), used = number_field(info, "used"),
       events = number_field(info, "events"))
}

# One row per group: its value, rows read, used and events, and its fit's
# log-likelihood.
groups_frame <- function(header, passes) {
  rows <- lapply(1:2, function(g) {
    counts <- group_counts(header, g)
    data.frame(group = g, value = counts$value, rows = counts$rows, used = counts$used,
               events = counts$events,
               log_likelihood = number_field(group_record(passes, g), "log_likelihood"))
  })
  do.call(rbind, rows)
}

fits_columns <- c("group", "value", "covariate", "coef", "se", "z", "p", "exp_coef", "lower95", "upper95",
                  "log_likelihood", "rows", "used", "events")

# The fits (--fits): one row per group and coefficient, every figure in
# full, the covariates under the data's own names. A file that is not there
# (a program that does not write it) gives no rows.
read_fits_table <- function(path, aliases) {
  if (!file.exists(path)) {
    empty <- lapply(fits_columns, function(k) if (k %in% c("value", "covariate")) character() else numeric())
    return(stats::setNames(as.data.frame(empty), fits_columns))
  }
  fits <- utils::read.csv(path, colClasses = "character", check.names = FALSE, na.strings = character(),
                          encoding = "UTF-8", strip.white = FALSE)
  for (k in setdiff(names(fits), c("value", "covariate"))) fits[[k]] <- exact_numbers(fits[[k]])
  fits$group <- as.integer(fits$group)
  fits$covariate <- original_names(fits$covariate, aliases)
  fits
}

# A group's curve at one result: its event times, the curve there and the
# curve's variance; NULL where the pass did not reach the group.
curve_frame <- function(pass, g) {
  group <- field(pass, paste0("group", g), default = NULL)
  times <- field(group, "event_times", default = NULL)
  if (is.null(times)) return(NULL)
  numbers <- function(key) {
    value <- field(group, key, default = NULL)
    if (length(value) == length(times)) as.double(unlist(value)) else rep(NA_real_, length(times))
  }
  data.frame(time = as.double(unlist(times)), survival = numbers("survival"), variance = numbers("variance"))
}

curves_list <- function(by_row) {
  lapply(by_row, function(pass) list(group1 = curve_frame(pass, 1L), group2 = curve_frame(pass, 2L)))
}
