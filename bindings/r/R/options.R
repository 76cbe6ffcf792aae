# The program's named-column options, one line each: the argument of
# coxpct(), the program's option, and the form its value takes on the
# command line (one of the writers in `option_forms`). An option the program
# gains is one more line here; until then it passes through `...`.
program_options <- list(
  #             option            form
  time        = c("--time",        "column"),
  event       = c("--event",       "column"),
  group       = c("--group",       "column"),
  covariates  = c("--covariates",  "columns"),
  weights     = c("--weights",     "column"),
  strata      = c("--strata",      "columns"),
  factors     = c("--factors",     "columns"),
  reference   = c("--reference",   "settings"),
  at          = c("--at",          "settings"),
  p           = c("--p",           "numbers"),
  groups      = c("--groups",      "values"),
  event_codes = c("--event-codes", "codes"),
  limits      = c("--limits",      "value"),
  inversion   = c("--inversion",   "value"),
  group_interval   = c("--group-interval",   "value"),
  difference_scale = c("--difference-scale", "value"),
  ties        = c("--ties",        "value"),
  sep         = c("--sep",         "value"),
  time_unit   = c("--time-unit",   "value"),
  group_names = c("--group-names", "values"),
  curves      = c("--curves",      "value"),
  plot        = c("--plot",        "path"),
  report      = c("--report",      "path"),
  table       = c("--table",       "path"),
  json        = c("--json",        "path"),
  fits        = c("--fits",        "path")
)

# Each form turns a value into the program's arguments. `alias` maps a
# column name to the name the temporary data file gives it (the name itself
# unless the command line cannot carry it). Every value goes as one
# argument, `--option=value`, so that a value starting with "-" is never
# taken for an option.
option_forms <- list(
  column = function(option, value, alias) {
    one_argument(option, alias(single_text(value, option)))
  },
  columns = function(option, value, alias) {
    one_argument(option, paste(alias(as_text(value)), collapse = ","))
  },
  settings = function(option, value, alias) {
    vapply(covariate_settings(value), function(set) {
      one_argument(option, paste0(alias(names(set)), "=", set, collapse = ","))
    }, character(1))
  },
  numbers = function(option, value, alias) {
    if (!is.numeric(value)) stop_usage(option, " takes numbers")
    one_argument(option, paste(number_text(value), collapse = ","))
  },
  values = function(option, value, alias) {
    one_argument(option, paste(as_text(value), collapse = ","))
  },
  codes = function(option, value, alias) {
    sides <- if (is.list(value)) vapply(value, function(side) paste(as_text(side), collapse = ":"), "")
             else as_text(value)
    one_argument(option, paste(sides, collapse = ","))
  },
  value = function(option, value, alias) one_argument(option, single_text(value, option)),
  path = function(option, value, alias) one_argument(option, path.expand(single_text(value, option))),
  flag = function(option, value, alias) if (isTRUE(value)) option else character()
)

one_argument <- function(option, text) paste0(option, "=", text)

# A value as the program reads it: factors by their labels, numbers in full.
as_text <- function(value) {
  if (is.factor(value)) value <- as.character(value)
  if (is.numeric(value)) number_text(value) else enc2utf8(as.character(value))
}

single_text <- function(value, option) {
  if (length(value) != 1L || is.na(value)) stop_usage(option, " takes one value")
  as_text(value)
}

# The covariate sets of `at`: a named vector or list (one set), a list of
# them, or a data frame with a row per set. A missing value leaves its
# covariate out of the set, so that the program takes its mean.
covariate_settings <- function(at) {
  if (is.data.frame(at)) {
    at <- lapply(seq_len(nrow(at)), function(i) lapply(at, function(column) column[i]))
  } else if (!is.null(names(at))) {
    at <- list(at)
  }
  lapply(at, function(set) {
    set <- as.list(set)
    if (is.null(names(set)) || any(!nzchar(names(set)))) {
      stop_usage("--at", " takes named values, as in list(c(age = 60, karno = 80))")
    }
    given <- !vapply(set, function(v) length(v) == 1L && is.na(v), logical(1))
    vapply(set[given], as_text, character(1))
  })
}

# How an option passed through `...` is written: TRUE alone as a flag,
# numbers in full, anything else as values joined by commas; a value that
# names columns of the data frame is written with them.
pass_through_form <- function(value, columns) {
  if (is.logical(value) && length(value) == 1L) return("flag")
  if (is.numeric(value)) return("numbers")
  if (is.character(value) && length(value) > 0L && all(value %in% columns)) return("columns")
  "values"
}

# The option of an argument passed through `...`: its name with each
# underscore a hyphen (time_unit = "months" gives --time-unit=months).
pass_through_option <- function(name) paste0("--", gsub("_", "-", name, fixed = TRUE))

# The program's option for an argument and the form of its value: from the
# table, or, for an argument passed through `...`, from the value itself.
option_and_form <- function(name, value, columns) {
  known <- program_options[[name]]
  if (!is.null(known)) return(known)
  c(pass_through_option(name), pass_through_form(value, columns))
}

# A covariate that is a factor of the data frame is categorical whatever
# its labels (1, 2, 3 too), its reference the first of its levels that
# occurs, as R's own models take a factor; the caller's factors and
# references are kept, and come first.
factor_settings <- function(settings, data) {
  if (!is.data.frame(data) || is.null(settings$covariates)) return(settings)
  named <- intersect(as.character(settings$covariates), names(data))
  factors <- named[vapply(data[named], is.factor, logical(1))]
  if (length(factors) == 0L) return(settings)
  settings$factors <- union(as.character(settings$factors), factors)
  given <- as.list(settings$reference)
  for (name in setdiff(factors, names(given))) {
    occurring <- levels(droplevels(data[[name]]))
    if (length(occurring) > 0L) given[[name]] <- occurring[1]
  }
  settings$reference <- if (length(given) > 0L) given else NULL
  settings
}

# Every argument of the run, as the program takes them, in the order of
# `settings`; NULL and FALSE leave an option out.
program_arguments <- function(settings, columns, alias) {
  arguments <- character()
  for (name in names(settings)) {
    value <- settings[[name]]
    if (is.null(value) || identical(value, FALSE)) next
    of <- option_and_form(name, value, columns)
    arguments <- c(arguments, option_forms[[of[[2]]]](of[[1]], value, alias))
  }
  arguments
}

# The columns the run reads: those named by a column option, and those a
# pass-through option names.
needed_columns <- function(settings, columns) {
  needed <- character()
  for (name in names(settings)) {
    value <- settings[[name]]
    if (is.null(value)) next
    if (option_and_form(name, value, columns)[[2]] %in% c("column", "columns")) {
      needed <- c(needed, as.character(value))
    }
  }
  unique(needed)
}
