# A data frame of 10^5 rows with factor columns, missing values and names
# with blanks, commas, quotes and non-ASCII letters gives the figures of the
# program run on the same data written by hand.

test_that("a large awkward data frame gives the program's figures on the same data", {
  skip_without_program()
  n <- 100000
  set.seed(26)
  arm <- sample(1:2, n, TRUE)
  data <- data.frame(
    `temps (mois)` = round(stats::rexp(n, ifelse(arm == 1, 0.1, 0.08)), 3),
    `état` = factor(sample(c("vivant", "décédé"), n, TRUE, c(0.3, 0.7)), levels = c("vivant", "décédé")),
    `bras "essai"` = factor(c("arm A, standard", "bras «B»")[arm]),
    `âge (years)` = ifelse(stats::runif(n) < 0.02, NA, round(stats::rnorm(n, 60, 8), 1)),
    `Karnofsky score` = sample(c(seq(30L, 100L, 10L), NA), n, TRUE),
    `x,y` = round(stats::runif(n), 3),
    unused = "never written",
    check.names = FALSE, stringsAsFactors = FALSE)
  data$`x,y`[c(5, 50, 500)] <- NaN

  # The same data as a file, under the name the command line can carry.
  file <- tempfile(fileext = ".csv")
  kept <- tempfile(fileext = ".csv")
  on.exit(unlink(c(file, kept)), add = TRUE)
  by_hand <- data[1:6]
  names(by_hand)[6] <- "x.y"
  utils::write.csv(by_hand, file, row.names = FALSE, fileEncoding = "UTF-8")
  direct <- run_directly(file, "--time=temps (mois)", "--event=état", "--event-codes=vivant,décédé",
                         "--group=bras \"essai\"", "--covariates=âge (years),Karnofsky score,x.y",
                         "--at=âge (years)=60,Karnofsky score=70,x.y=0.5", "--p=0.25,0.5", "--curves=full")

  r <- coxpct(data, time = "temps (mois)", event = "état", group = "bras \"essai\"",
              covariates = c("âge (years)", "Karnofsky score", "x,y"), event_codes = levels(data$`état`),
              at = list(c(`âge (years)` = 60, `Karnofsky score` = 70, `x,y` = 0.5)), p = c(0.25, 0.5),
              curves = "full", table = kept)
  expect_identical(readLines(kept, encoding = "UTF-8"), direct$table)
  expect_identical(r$report[-1], direct$report[-1])
  expect_identical(names(r$results)[1:3], c("at_âge (years)", "at_Karnofsky score", "at_x,y"))
  expect_identical(r$fits$covariate[1:3], c("âge (years)", "Karnofsky score", "x,y"))
  expect_identical(r$groups$value, c("arm A, standard", "bras «B»"))
  expect_identical(r$groups$rows, as.numeric(table(data$`bras "essai"`)))
  # Rows left out for a missing value: NA in a number, NA in an integer, NaN.
  missing <- is.na(data$`âge (years)`) | is.na(data$`Karnofsky score`) | is.na(data$`x,y`)
  expect_identical(sum(r$groups$used), as.numeric(n - sum(missing)))
  expect_identical(r$results$outcome, c("reported", "reported"))
  # Curves this long are parsed by several processes; they are the file's.
  for (k in 1:2) {
    line <- jsonlite::fromJSON(direct$json[k + 1L])
    for (g in c("group1", "group2")) {
      expect_gt(length(line[[g]]$event_times), 10000)
      expect_identical(digits17(r$curves[[k]][[g]]$time), digits17(line[[g]]$event_times))
      expect_identical(digits17(r$curves[[k]][[g]]$variance), digits17(line[[g]]$variance))
    }
  }
})

test_that("names with non-ASCII letters reach the program whatever the locale", {
  skip_without_program()
  data <- utils::read.csv(fixture("examples/veteran/veteran.csv"))
  names(data)[4] <- "score de Karnofsky (été)"
  expected <- coxpct(data, "time", "status", "trt", covariates = names(data)[4])
  old <- Sys.getlocale("LC_CTYPE")
  on.exit(Sys.setlocale("LC_CTYPE", old))
  Sys.setlocale("LC_CTYPE", "C")
  r <- coxpct(data, "time", "status", "trt", covariates = names(data)[4])
  expect_identical(r$results, expected$results)
  expect_identical(r$fits$covariate, rep("score de Karnofsky (été)", 2))
})
