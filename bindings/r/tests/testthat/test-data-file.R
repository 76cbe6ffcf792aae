# The temporary data file holds the data frame's values without loss.

# Reads a file written by write_data_file back into R, each number through
# a correctly rounding parser.
read_back <- function(path) {
  text <- utils::read.csv(path, colClasses = "character", check.names = FALSE, na.strings = "NA",
                          encoding = "UTF-8")
  numeric <- vapply(text, function(column) all(is.na(column) | grepl(coxpct:::number_pattern, column)), logical(1))
  text[numeric] <- lapply(text[numeric], coxpct:::exact_numbers)
  text
}

hard_doubles <- c(0.1 + 0.2, pi, 1 / 3, -2 / 3, 1e-300, 5e-324, .Machine$double.xmax, 123456789012345678,
                  0.0986, -0.0652989, 100, -0, 1e22, 1e23, 2^53 + 2)

test_that("numbers are written in as few digits as read back to the same double", {
  x <- c(hard_doubles, stats::runif(2000, -1e6, 1e6), round(stats::rnorm(2000), 3))
  text <- coxpct:::number_text(x)
  expect_identical(digits17(coxpct:::exact_numbers(text)), digits17(x))
  expect_identical(coxpct:::number_text(c(0.0986, 100, 2.5e-7, NA, NaN)), c("0.0986", "100", "2.5e-07", "NA", "NA"))
  expect_identical(nchar(coxpct:::number_text(0.1 + 0.2)), 19L)
  expect_identical(coxpct:::number_text(c(3L, NA)), c("3", "NA"))
})

test_that("each column of numbers takes the fastest form that reads back exactly", {
  written <- function(x) {
    conversion <- coxpct:::column_conversion(x)
    sprintf(conversion$format, conversion$value)
  }
  expect_identical(written(c(1, -2, NA, NaN)), c("1", "-2", "NA", "NA"))
  expect_identical(written(c(0.309, -0.054, 7)), c("309e-3", "-54e-3", "7000e-3"))
  expect_identical(written(c(0.309, NA, NaN)), c("0.309", "NA", "NaN"))
  expect_identical(written(c(2.3655, 0.0986)), c("23655e-4", "986e-4"))
  # A value after the first thousand may need more places.
  expect_identical(written(c(rep(0.5, 1000), 0.25)), c(rep("50e-2", 1000), "25e-2"))
  # Integers cannot write -0, infinities or more than 2^31 - 1 units.
  expect_identical(written(c(1.5, -0)), c("1.5", "-0"))
  expect_identical(written(c(0.5, Inf, -Inf)), c("0.5", "Inf", "-Inf"))
  expect_identical(written(c(1, 2^31)), c("1", "2147483648"))
  expect_identical(written(c(0.1 + 0.2, 0.5)), c("0.30000000000000004", "0.5"))
  expect_identical(written(c(pi, 0.5)), c("3.1415926535897931", "0.5"))
  x <- c(round(stats::rnorm(5000), 3), 1e-5, 12345.6789)
  expect_identical(digits17(coxpct:::exact_numbers(written(x))), digits17(x))
})

test_that("decimals are read as the C library's strtod reads them, not as as.numeric() does", {
  # Each of these is one of the decimals R's own reader takes one unit in
  # the last place away; the 17 digits are those of the correctly rounded
  # double.
  hard <- c("-0.0652989" = "-0.065298900000000007", "99.9084347315654" = "99.908434731565407",
            "43329.92155854261" = "43329.921558542606", "7.145564043996115" = "7.1455640439961146")
  expect_identical(digits17(coxpct:::exact_numbers(names(hard))), unname(hard))
  expect_identical(coxpct:::exact_numbers(c("", "NA", "Inf", "-Inf", "1e-05")), c(NA, NA, Inf, -Inf, 1e-05))
})

test_that("factors, text, missing values and awkward names survive the file", {
  n <- 100000
  set.seed(3)
  data <- data.frame(
    `survival time` = round(stats::rexp(n), 4),
    `état` = factor(sample(c("vivant", "décédé"), n, TRUE)),
    `arm "A", or B` = factor(sample(c("arm A, standard", "arm \"B\"\ntest"), n, TRUE)),
    `âge` = ifelse(stats::runif(n) < 0.05, NA, round(stats::rnorm(n, 60, 10), 1)),
    score = sample(c(1:5, NA), n, TRUE),
    exact = c(hard_doubles, stats::runif(n - length(hard_doubles))),
    flag = sample(c(TRUE, FALSE, NA), n, TRUE),
    note = sample(c("  padded  ", "", NA, "plain"), n, TRUE),
    whole = sample(c(-3, 0, 2^31 - 1, NA), n, TRUE),
    check.names = FALSE, stringsAsFactors = FALSE)
  columns <- names(data)
  aliases <- coxpct:::column_aliases(columns)
  written <- character()
  for (cores in c(1L, 3L)) {
    previous <- options(coxpct.cores = cores)
    on.exit(options(previous), add = TRUE)
    path <- tempfile(fileext = ".csv")
    on.exit(unlink(path), add = TRUE)
    coxpct:::write_data_file(data, columns, aliases, path)
    written <- c(written, paste(readLines(path, encoding = "UTF-8"), collapse = "\n"))
    back <- read_back(path)
    expect_identical(names(back), unname(aliases))
    expect_identical(back[[1]], data[[1]])
    expect_identical(back[[2]], as.character(data[[2]]))
    expect_identical(back[[3]], as.character(data[[3]]))
    expect_identical(back[[4]], data[[4]])
    expect_identical(back[[5]], as.numeric(data[[5]]))
    expect_identical(digits17(back[[6]]), digits17(data[[6]]))
    expect_identical(back[[7]], as.numeric(data[[7]]))
    # An empty text is written in quotes but, like NA, read as missing by
    # the program; here read.csv keeps it empty.
    expect_identical(back[[8]], data[[8]])
    expect_identical(back[[9]], data[[9]])
  }
  expect_identical(written[1], written[2])
})

test_that("a name the command line cannot carry gets a stand-in of its own", {
  aliases <- coxpct:::column_aliases(c("age", "x,y", "x.y", "a=b", " padded", "", "âge du patient"))
  expect_identical(unname(aliases), c("age", "x.y.1", "x.y", "a.b", "padded", "column", "âge du patient"))
  expect_identical(coxpct:::original_names(c("p", "x.y.1", "at_a.b"), aliases), c("p", "x,y", "at_a=b"))
})
