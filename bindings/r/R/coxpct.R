# coxpct(): the whole call, from a data frame to the program's figures.

coxpct <- function(data, time, event, group, covariates = NULL, at = NULL, p = 0.5, groups = NULL,
                   event_codes = NULL, limits = "exact", inversion = NULL, group_interval = NULL,
                   difference_scale = NULL, ties = NULL, ..., program = NULL) {
  call <- match.call()
  settings <- c(list(time = time, event = event, group = group, covariates = covariates, at = at, p = p,
                     groups = groups, event_codes = event_codes, limits = limits, inversion = inversion,
                     group_interval = group_interval, difference_scale = difference_scale, ties = ties),
                list(...))
  if (any(!nzchar(names(settings)))) stop_usage("...", " takes named options only, as in time_unit = \"months\"")
  settings <- factor_settings(settings, data)
  path <- coxpct_program(program)

  work <- tempfile("coxpct-")
  dir.create(work, mode = "0700")
  on.exit(unlink(work, recursive = TRUE, force = TRUE), add = TRUE)

  input <- prepare_input(data, settings, work)
  outputs <- list(table = settings[["table"]] %||% file.path(work, "results.csv"),
                  json = settings[["json"]] %||% file.path(work, "results.json"),
                  fits = settings[["fits"]] %||% file.path(work, "fits.csv"))
  settings[names(outputs)] <- outputs
  arguments <- c(paste0("--data=", input$path), program_arguments(settings, input$columns, input$alias))
  run <- run_program(path, arguments, work)
  if (run$status == 4L && all(file.exists(unlist(outputs)))) {
    warning(structure(class = c("coxpct_warning", "warning", "condition"),
                      list(message = run$messages, call = NULL)))
  } else {
    stop_on_failure(run)
  }
  result <- read_outputs(outputs, run, input$aliases)
  result$call <- call
  result$program <- list(path = path, version = checked_programs[[normalizePath(path)]])
  result
}

`%||%` <- function(a, b) if (is.null(a)) b else a

# A usage error found before the program runs.
stop_usage <- function(option, what) {
  stop(coxpct_condition(paste0(option, what), class = "coxpct_usage_error"))
}

# The data file the program reads: a path as given, or the needed columns of
# a data frame written to the work folder under names the command line can
# carry.
prepare_input <- function(data, settings, work) {
  if (is.character(data) && length(data) == 1L) {
    return(list(path = path.expand(data), columns = character(), alias = identity, aliases = character()))
  }
  if (!is.data.frame(data)) stop_usage("data", " is a data frame or the path of a data file")
  if (!is.null(settings[["sep"]])) stop_usage("sep", " applies to a data file; a data frame is written with commas")
  columns <- needed_columns(settings, names(data))
  absent <- setdiff(columns, names(data))
  if (length(absent) > 0L) {
    stop(coxpct_condition(sprintf("%s not in the data frame, whose columns are %s",
                                  paste0("column \"", absent, "\"", collapse = ", "),
                                  paste0("\"", names(data), "\"", collapse = ", ")),
                          class = "coxpct_column_error"))
  }
  aliases <- column_aliases(columns)
  path <- write_data_file(data, columns, aliases, file.path(work, "data.csv"))
  alias <- function(name) {
    hit <- name %in% names(aliases)
    name[hit] <- aliases[name[hit]]
    unname(name)
  }
  list(path = path, columns = names(data), alias = alias, aliases = aliases)
}

read_outputs <- function(outputs, run, aliases) {
  table <- read_result_table(outputs$table)
  file <- read_result_file(outputs$json)
  covariates <- field(file$header, "inputs", "covariates", default = NULL)
  if (!is.null(covariates)) file$header$inputs$covariates <- original_names(as.character(covariates), aliases)
  by_row <- passes_by_row(file$passes, nrow(table))
  structure(class = "coxpct", list(
    results = results_frame(table, by_row, aliases),
    fits = read_fits_table(outputs$fits, aliases),
    groups = groups_frame(file$header, file$passes),
    curves = curves_list(by_row),
    report = run$report,
    inputs = field(file$header, "inputs", default = list()),
    command = run$command))
}
