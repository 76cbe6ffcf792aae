# print(), summary(), as.data.frame() and plot() of real results.

lung_result <- function(...) {
  coxpct(utils::read.csv(fixture("tests/reference/data/lung.csv")), "time", "status", "sex",
         covariates = c("age", "ph.ecog"), event_codes = c(1, 2),
         at = list(c(age = 60, ph.ecog = 1)), p = c(0.5, 0.95), ...)
}

test_that("print() gives the groups and the results, summary() the fits too", {
  skip_without_program()
  r <- lung_result()
  printed <- capture.output(print(r))
  expect_match(printed[2], "^group 1 \\(sex = 1\\): 138 rows, 137 used, 111 events$")
  expect_true(any(grepl("age=60, ph.ecog=1 +0.5 +283.39 +\\(215.93, 319.29\\)", printed)))
  expect_true(any(grepl("row 2: group 2's curve stays above 0.05", printed, fixed = TRUE)))
  summarised <- capture.output(print(summary(r)))
  expect_true(any(grepl("^group 2 \\(sex = 2\\): log-likelihood -186.0479754$", summarised)))
  expect_true(any(grepl("ph.ecog +0.71313 +0.24932 +2.8603 +0.004232 +2.0404 +1.2517 +3.326", summarised)))
  expect_identical(as.data.frame(r), r$results)
  expect_identical(rownames(as.data.frame(r, row.names = c("a", "b"))), c("a", "b"))
})

test_that("plot() draws a result's curves, also when one group has no time", {
  skip_without_program()
  r <- lung_result()
  file <- tempfile(fileext = ".pdf")
  on.exit(unlink(file))
  grDevices::pdf(file)
  expect_identical(plot(r, which = 1), r)
  plot(r, which = 2, main = "p = 0.95")
  expect_error(plot(r, which = 3), "`which` is a row of the results")
  grDevices::dev.off()
  expect_gt(file.size(file), 5000)
})

test_that("a file that could not be written warns, and the results still come", {
  skip_without_program()
  expect_warning(r <- lung_result(plot = file.path(tempfile("no-folder-"), "curves.svg")),
                 class = "coxpct_warning")
  expect_identical(nrow(r$results), 2L)
})

test_that("text a spreadsheet would run as a formula comes back from the table as it was", {
  skip_without_program()
  data <- data.frame(t = c(1, 2, 3, 4, 5, 1, 2, 3, 4, 6), e = c(1, 1, 0, 1, 1, 1, 0, 1, 1, 1),
                     g = rep(c("=2+3", "'quoted"), each = 5))
  r <- coxpct(data, "t", "e", "g")
  expect_setequal(c(r$results$group1[1], r$results$group2[1]), c("=2+3", "'quoted"))
})
