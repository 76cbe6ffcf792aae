# The figures of coxpct() are the program's own, digit for digit: from a
# data frame read from the fixture and from the fixture's path, against the
# program run directly on the same file.

cases <- list(
  veteran = list(
    file = "examples/veteran/veteran.csv",
    call = list(time = "time", event = "status", group = "trt", covariates = c("karno", "age", "diagtime"),
                at = list(c(karno = 60, age = 62, diagtime = 5), c(karno = 80, age = 60, diagtime = 5)),
                p = c(0.5, 0.25)),
    arguments = c("--time=time", "--event=status", "--group=trt", "--covariates=karno,age,diagtime",
                  "--at=karno=60,age=62,diagtime=5", "--at=karno=80,age=60,diagtime=5", "--p=0.5,0.25")),
  lung = list(
    file = "tests/reference/data/lung.csv",
    call = list(time = "time", event = "status", group = "sex", covariates = c("age", "ph.ecog"),
                at = data.frame(age = c(60, 70), ph.ecog = c(1, 2)), p = c(0.25, 0.5, 0.75, 0.95),
                event_codes = c(1, 2)),
    arguments = c("--time=time", "--event=status", "--group=sex", "--covariates=age,ph.ecog",
                  "--at=age=60,ph.ecog=1", "--at=age=70,ph.ecog=2", "--p=0.25,0.5,0.75,0.95",
                  "--event-codes=1,2")),
  veteran_other_methods = list(
    file = "examples/veteran/veteran.csv",
    call = list(time = "time", event = "status", group = "trt", covariates = c("karno", "age"),
                at = list(c(karno = 60, age = 62)), p = c(0.5, 0.75), inversion = "steps",
                group_interval = "logit", difference_scale = "loglog", ties = "efron"),
    arguments = c("--time=time", "--event=status", "--group=trt", "--covariates=karno,age",
                  "--at=karno=60,age=62", "--p=0.5,0.75", "--inversion=steps", "--group-interval=logit",
                  "--difference-scale=loglog", "--ties=efron")),
  lung_unadjusted_grid = list(
    file = "tests/reference/data/lung.csv",
    call = list(time = "time", event = "status", group = "sex", event_codes = c(1, 2), p = c(0.5, 0.25),
                limits = "grid"),
    arguments = c("--time=time", "--event=status", "--group=sex", "--event-codes=1,2", "--p=0.5,0.25",
                  "--limits=grid"))
)

# The doubles a decimal text holds, read by a correctly rounding parser.
reference_numbers <- function(text) {
  vapply(text, function(t) if (nzchar(t)) as.numeric(jsonlite::fromJSON(t)) else NA_real_, numeric(1),
         USE.NAMES = FALSE)
}

expect_same_numbers <- function(values, text, what) {
  expect_identical(digits17(values), digits17(reference_numbers(text)), label = what)
}

for (name in names(cases)) {
  case <- cases[[name]]
  test_that(paste(name, "gives the program's numbers from a data frame and from its path"), {
    skip_without_program()
    file <- fixture(case$file)
    direct <- run_directly(file, case$arguments)
    expected <- table_fields(direct$table)
    for (data in list(utils::read.csv(file), file)) {
      kept <- tempfile(fileext = c(".csv", ".json"))
      on.exit(unlink(kept), add = TRUE)
      r <- do.call(coxpct, c(list(data), case$call, list(table = kept[1], json = kept[2])))

      # The files are the program's, byte for byte, but for the data file's name.
      expect_identical(readLines(kept[1], encoding = "UTF-8"), direct$table)
      expect_identical(readLines(kept[2], encoding = "UTF-8")[-1], direct$json[-1])
      expect_identical(r$report[-1], direct$report[-1])

      # Each number of the results is the double nearest to the table's text.
      for (column in setdiff(names(expected), c("group1", "group2", "limits", "outcome", "note", "open_limits", "warnings"))) {
        expect_same_numbers(r$results[[column]], expected[[column]], paste(name, column))
      }
      expect_identical(r$results$outcome, expected$outcome)
      expect_identical(r$results$note, expected$note)
      expect_identical(r$results$open_limits, expected$open_limits)
      expect_identical(r$results$warnings, expected$warnings)

      # The fits are the first pass line's, group 1 then group 2.
      first <- direct$json[2]
      expect_same_numbers(r$fits$coef, json_numbers(first, "coefficient"), "coef")
      expect_same_numbers(r$fits$se, json_numbers(first, "standard_error"), "se")
      expect_same_numbers(r$fits$p, json_numbers(first, "p_value"), "p")
      likelihoods <- json_numbers(first, "log_likelihood")  # none without covariates: null
      if (length(likelihoods) == 0L) likelihoods <- c("", "")
      expect_same_numbers(r$groups$log_likelihood, likelihoods, "log-likelihood")

      # Every curve is its pass line's, as a plain reading of that line gives it.
      for (k in seq_along(r$curves)) {
        line <- jsonlite::fromJSON(direct$json[k + 1L])
        for (g in c("group1", "group2")) {
          if (is.null(line[[g]]$event_times)) {
            expect_null(r$curves[[k]][[g]])
            next
          }
          expect_identical(digits17(r$curves[[k]][[g]]$time), digits17(line[[g]]$event_times))
          expect_identical(digits17(r$curves[[k]][[g]]$survival), digits17(as.numeric(line[[g]]$survival)))
        }
      }
    }
  })
}

test_that("the fits are the program's fits table, every figure in full", {
  skip_without_program()
  file <- fixture("examples/veteran/veteran.csv")
  kept <- tempfile(fileext = ".csv")
  on.exit(unlink(kept), add = TRUE)
  r <- coxpct(file, "time", "status", "trt", covariates = c("karno", "age", "diagtime"), fits = kept)
  written <- table_fields(readLines(kept, encoding = "UTF-8"))
  for (column in c("coef", "se", "z", "p", "exp_coef", "lower95", "upper95", "log_likelihood", "rows", "used", "events")) {
    expect_same_numbers(r$fits[[column]], written[[column]], column)
  }
  expect_identical(r$fits$covariate, rep(c("karno", "age", "diagtime"), 2))
  expect_identical(r$fits$group, rep(1:2, each = 3))
  # The hazard ratio is exp(coef), in full rather than as the report prints it.
  expect_equal(r$fits$exp_coef, exp(r$fits$coef), tolerance = 1e-6)
  expect_identical(r$groups$used, c(69, 68))
})

# Covariates named like the table's own columns get columns of their own:
# R reads both files as they stand, renaming nothing.
test_that("read.csv renames no column of the table or the fits", {
  skip_without_program()
  data <- utils::read.csv(fixture("tests/analysis/data/clashing_names.csv"))
  kept <- tempfile(fileext = c(".csv", ".csv"))
  on.exit(unlink(kept), add = TRUE)
  r <- coxpct(data, "time", "status", "trt", covariates = c("p", "difference", "group1_time"),
              p = c(0.5, 0.25), table = kept[1], fits = kept[2])
  for (path in kept) {
    header <- strsplit(readLines(path, n = 1L), ",", fixed = TRUE)[[1]]
    expect_identical(names(utils::read.csv(path)), header)
  }
  expect_true(all(c("at_p", "at_difference", "at_group1_time", "p", "difference") %in% names(r$results)))
  expect_identical(r$results$p, c(0.5, 0.25))
  expect_identical(r$fits$covariate, rep(c("p", "difference", "group1_time"), 2))
})
