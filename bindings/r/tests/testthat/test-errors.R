# Failures keep the program's words, status and command line, and never
# leave a temporary file behind.

veteran_frame <- function() utils::read.csv(fixture("examples/veteran/veteran.csv"))

expect_coxpct_error <- function(expr, class = "coxpct_error") {
  before <- work_folders()
  e <- tryCatch(expr, condition = function(e) e)
  expect_s3_class(e, c(class, "coxpct_error"))
  expect_identical(setdiff(work_folders(), before), character())
  e
}

test_that("a column that is not in the data frame is named, with the data's columns", {
  skip_without_program()
  e <- expect_coxpct_error(coxpct(veteran_frame(), "time", "status", "trt", covariates = c("karno", "agee")),
                           "coxpct_column_error")
  expect_match(conditionMessage(e), "column \"agee\" not in the data frame, whose columns are \"time\"")
  expect_identical(e$status, NA_integer_)
})

test_that("a column that is not in a data file is the program's message, status 1", {
  skip_without_program()
  file <- fixture("examples/veteran/veteran.csv")
  e <- expect_coxpct_error(coxpct(file, "time", "status", "trt", covariates = "agee"))
  expect_identical(e$status, 1L)
  expect_match(conditionMessage(e), "^coxpct: .*agee")
  expect_identical(e$command[1], coxpct_program())
  expect_true("--covariates=agee" %in% e$command)
})

test_that("a command line the program refuses gives its message and status 3 unchanged", {
  skip_without_program()
  file <- fixture("examples/veteran/veteran.csv")
  direct <- suppressWarnings(system2(coxpct_program(), shQuote(c(paste0("--data=", file), "--time=time",
                                     "--event=status", "--group=trt", "--p=1.5")), stdout = TRUE, stderr = TRUE))
  e <- expect_coxpct_error(coxpct(veteran_frame(), "time", "status", "trt", p = 1.5))
  expect_identical(e$status, 3L)
  expect_identical(conditionMessage(e), paste(direct, collapse = "\n"))
  e <- expect_coxpct_error(coxpct(file, "time", "status", "trt", no_such_option = 1))
  expect_identical(e$status, 3L)
  expect_match(conditionMessage(e), "no-such-option")
})

test_that("a program that fails keeps its status and message", {
  program <- fake_program(c("echo 'coxpct: group 2: the fit stopped: line one' >&2",
                            "echo 'and line two' >&2", "exit 2"))
  on.exit(unlink(program))
  e <- expect_coxpct_error(coxpct(data.frame(t = 1, e = 1, g = 1), "t", "e", "g", program = program))
  expect_identical(e$status, 2L)
  expect_identical(conditionMessage(e), "coxpct: group 2: the fit stopped: line one\nand line two")
  expect_identical(e$command[1:5], c(program, e$command[2], "--time=t", "--event=e", "--group=g"))
})

test_that("a program that is not there, or not coxpct, or too old, says how to install it", {
  old_path <- Sys.getenv(c("PATH", "COXPCT"))
  on.exit(do.call(Sys.setenv, as.list(old_path)))
  Sys.setenv(PATH = tempfile("empty-"), COXPCT = "")
  e <- expect_coxpct_error(coxpct(data.frame(t = 1), "t", "t", "t"), "coxpct_not_found")
  expect_match(conditionMessage(e), "coxpct was not found on the PATH.*make install")
  expect_false(coxpct_available())

  e <- expect_coxpct_error(coxpct_program("/no/such/coxpct"), "coxpct_not_found")
  expect_match(conditionMessage(e), "\"/no/such/coxpct\", is not an executable file.*make package")
  Sys.setenv(COXPCT = "/no/such/coxpct")
  e <- expect_coxpct_error(coxpct_program(), "coxpct_not_found")
  expect_match(conditionMessage(e), "given by COXPCT")

  for (version in c("coxpct 0.0.9", "something else 1.2.3")) {
    program <- fake_program("exit 0", version = version)
    e <- expect_coxpct_error(coxpct_program(program), "coxpct_not_found")
    expect_match(conditionMessage(e), "0.1.0|did not name a coxpct version")
    unlink(program)
  }
})

test_that("an interrupted call is an interrupt, and leaves no temporary file", {
  # The stand-in ends itself and the shell that runs it by SIGINT, as
  # Ctrl-C at a terminal ends the foreground processes.
  program <- fake_program(c("kill -INT $PPID $$", "sleep 5"))
  on.exit(unlink(program))
  e <- expect_coxpct_error(coxpct(data.frame(t = 1:3, e = 1, g = 1:3), "t", "e", "g", program = program),
                           "coxpct_interrupt")
  expect_s3_class(e, "interrupt")
  expect_identical(e$status, 130L)

  # Ended by a signal while the shell lives on: the same condition.
  program <- fake_program("kill -TERM $$")
  e <- expect_coxpct_error(coxpct(data.frame(t = 1:3, e = 1, g = 1:3), "t", "e", "g", program = program),
                           "coxpct_interrupt")
  expect_identical(e$status, 143L)
  unlink(program)
})

test_that("values that cannot be options are refused before the program runs", {
  skip_without_program()
  d <- veteran_frame()
  expect_coxpct_error(coxpct(d, "time", "status", "trt", p = "half"), "coxpct_usage_error")
  expect_coxpct_error(coxpct(d, c("time", "status"), "status", "trt"), "coxpct_usage_error")
  expect_coxpct_error(coxpct(d, "time", "status", "trt", covariates = "karno", at = list(c(60))),
                      "coxpct_usage_error")
  expect_coxpct_error(coxpct(d, "time", "status", "trt", sep = "tab"), "coxpct_usage_error")
  expect_coxpct_error(coxpct(list(1, 2), "time", "status", "trt"), "coxpct_usage_error")
})
