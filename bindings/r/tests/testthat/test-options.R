# How the arguments become the program's options, and how the result files
# of a program that writes more (or less) than today's are read. A stand-in
# program records its command line and data file and gives back prepared
# result files.

recorder <- function(table, json, report = "report line", fits = minimal_fits) {
  folder <- tempfile("record-")
  dir.create(folder)
  writeLines(table, file.path(folder, "table.in"), useBytes = TRUE)
  writeLines(fits, file.path(folder, "fits.in"), useBytes = TRUE)
  writeBin(charToRaw(json), file.path(folder, "json.in"))
  writeLines(report, file.path(folder, "report.in"))
  program <- fake_program(c(
    sprintf("record='%s'", folder),
    "for a in \"$@\"; do",
    "  printf '%s\\n' \"$a\" >> \"$record/args\"",
    "  case \"$a\" in",
    "    --data=*) cp \"${a#--data=}\" \"$record/data.csv\" ;;",
    "    --table=*) cp \"$record/table.in\" \"${a#--table=}\" ;;",
    "    --json=*) cp \"$record/json.in\" \"${a#--json=}\" ;;",
    "    --fits=*) cp \"$record/fits.in\" \"${a#--fits=}\" ;;",
    "  esac",
    "done",
    "cat \"$record/report.in\""))
  list(program = program, folder = folder,
       args = function() readLines(file.path(folder, "args"), encoding = "UTF-8"),
       header = function() readLines(file.path(folder, "data.csv"), n = 1L, encoding = "UTF-8"))
}

minimal_table <- "p,level,group1,group1_time,outcome,note"
minimal_fits <- "group,value,covariate,coef,se,z,p,exp_coef,lower95,upper95,log_likelihood,rows,used,events"
minimal_json <- "{\"program\":\"coxpct\",\"format_version\":2}\n"

test_that("every argument takes its option's form, and ... passes the program's options through", {
  r <- recorder(minimal_table, minimal_json)
  on.exit(unlink(c(r$program, r$folder), recursive = TRUE))
  data <- data.frame(t = 1:4, e = c(0, 1, 1, 0), g = factor(c("a", "b", "a", "b")), x = 1:4, y = 4:1,
                     `s tratum` = 1, w = 2, other = 0, check.names = FALSE)
  coxpct(data, "t", "e", "g", covariates = c("x", "y"),
         at = data.frame(x = c(1, NA), y = c(0.1 + 0.2, 2)), p = c(0.25, 1 / 3),
         groups = factor(c("b", "a")), event_codes = list(c(0, 1), 2), limits = "grid",
         inversion = "steps", group_interval = "plain", difference_scale = "loglog", ties = "efron",
         time_unit = "months", curves = "full", some_flag = TRUE, off_flag = FALSE, nothing = NULL,
         strata = "s tratum", weights = "w", threads = 4L, program = r$program)
  args <- r$args()
  expect_match(args[1], "^--data=.*/data.csv$")
  expect_identical(args[-c(1, length(args) - 2:0)], c(
    "--time=t", "--event=e", "--group=g", "--covariates=x,y", "--at=x=1,y=0.30000000000000004", "--at=y=2",
    "--p=0.25,0.33333333333333331", "--groups=b,a", "--event-codes=0:1,2", "--limits=grid",
    "--inversion=steps", "--group-interval=plain", "--difference-scale=loglog", "--ties=efron",
    "--time-unit=months", "--curves=full", "--some-flag", "--strata=s tratum", "--weights=w", "--threads=4"))
  expect_match(args[length(args) - 2L], "^--table=")
  expect_match(args[length(args) - 1L], "^--json=")
  expect_match(args[length(args)], "^--fits=")
  # Only the needed columns, those the passed-through options name included.
  expect_identical(r$header(), "\"t\",\"e\",\"g\",\"x\",\"y\",\"s tratum\",\"w\"")
})

test_that("a factor covariate is categorical with its first level the reference, whatever its labels", {
  r <- recorder(minimal_table, minimal_json)
  on.exit(unlink(c(r$program, r$folder), recursive = TRUE))
  data <- data.frame(t = 1:6, e = c(0, 1, 1, 0, 1, 1), g = rep(c("a", "b"), 3),
                     stage = factor(c(2, 3, 2, 3, 1, 1), levels = c(3, 2, 1, 4)),
                     cell = factor(c("x", "y", "y", "x", "x", "y")), age = 1:6)
  coxpct(data, "t", "e", "g", covariates = c("age", "stage", "cell"), reference = list(cell = "y"),
         program = r$program)
  args <- r$args()
  expect_true("--factors=stage,cell" %in% args)
  expect_true("--reference=cell=y,stage=3" %in% args)
})

test_that("the result files are read whatever fields they gain or lack", {
  table <- c("age,p,level,group1,group1_time,group1_lower95,group1_upper95,lower_open,group2,group2_time,difference,lower95,upper95,limits,outcome,note,extra",
             "60,0.5,0.5,1,3.5,1.25,,true,2,,,,,exact,group2_out_of_range,\"group 2's curve stays above 0.5\",x",
             "70,0.5,0.5,1,2,1,4,false,2,1.5,0.5,-1,NA,exact,reported,,y")
  json <- paste0(
    "{\"program\":\"coxpct\",\"format_version\":3,\"inputs\":{\"group\":\"arm\",\"covariates\":[\"age\"],",
    "\"groups\":[{\"value\":\"1\",\"rows\":10,\"used\":9},{\"value\":\"2\"}]}}\n",
    "{\"pass\":1,\"covariate_set\":1,\"group1\":{\"log_likelihood\":-3.5,\"coefficients\":[{\"name\":\"age\",",
    "\"coefficient\":0.5,\"standard_error\":null,\"z\":1}],\"event_times\":[1,2],\"survival\":[0.9,null],",
    "\"variance\":null},\"group2\":null,\"warnings\":[{\"kind\":\"limit_open\",\"group\":1,\"text\":\"the upper limit is open\"},",
    "{\"kind\":\"sparse_tail\"}],\"new_field\":{\"deep\":[1,2]}}\n",
    "{\"pass\":2,\"covariate_set\":2,\"group1\":{\"event_times\":[1,2],\"survival\":[0.9,0.5]}}\n",
    "{\"pass\":3,\"cut short")
  fits <- c(minimal_fits, "1,1,age,0.5,NA,1,,,,,-3.5,10,9,")
  r <- recorder(table, json, fits = fits)
  on.exit(unlink(c(r$program, r$folder), recursive = TRUE))
  result <- coxpct(data.frame(t = 1, e = 1, g = 1, age = 1), "t", "e", "g", covariates = "age", program = r$program)
  res <- result$results
  expect_identical(res$group1_upper95, c(NA, 4))
  expect_identical(res$lower_open, c(TRUE, FALSE))
  expect_identical(res$upper95, c(NA_real_, NA_real_))
  expect_identical(res$extra, c("x", "y"))
  expect_identical(res$group1, c("1", "1"))
  expect_identical(res$warning_text, c("the upper limit is open", ""))
  expect_identical(res$covariate_set, c(1L, 2L))
  expect_identical(result$fits$covariate, "age")
  expect_identical(result$fits$se, NA_real_)
  expect_identical(result$fits$exp_coef, NA_real_)
  expect_identical(result$groups$rows, c(10, NA))
  expect_identical(result$groups$log_likelihood, c(-3.5, NA))
  expect_identical(result$curves[[1]]$group1$survival, c(0.9, NA))
  expect_identical(result$curves[[1]]$group1$variance, c(NA_real_, NA_real_))
  expect_null(result$curves[[1]]$group2)
  expect_identical(result$curves[[2]]$group1$time, c(1, 2))
  # print() and summary() show what there is.
  expect_output(print(result), "arm = 1")
  expect_output(print(summary(result)), "log-likelihood -3.5")
})

test_that("an empty result file and an empty table give empty results", {
  r <- recorder(minimal_table, "")
  on.exit(unlink(c(r$program, r$folder), recursive = TRUE))
  result <- coxpct(data.frame(t = 1, e = 1, g = 1), "t", "e", "g", program = r$program)
  expect_identical(nrow(result$results), 0L)
  expect_identical(nrow(result$fits), 0L)
  expect_identical(result$curves, list())
})
