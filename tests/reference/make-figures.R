#!/usr/bin/env Rscript
# Reference figures from R's survival package for the tests of the
# named-column mode, so that the tests can compare with R without R.
#
#   Rscript tests/reference/make-figures.R        (or: make reference)
#
# Writes beside this script the data fixtures (data/*.csv) and the figures
# (figures/*.csv); README.md in each folder says what is in them. Every
# figure is computed from the fixture as read back from its CSV file, so it
# belongs to the very text the tests read.
#
# Each model is fitted once per group, as the program does, with coxph
# (ties = "breslow" and "efron", timefix = FALSE, iterations until the
# log-likelihood changes by less than 1e-12 relative). The survival curve
# of a group at a covariate point is the program's product form,
#
#   SURV(i) = SURV(i-1) * (1 - h(i))^exp(XB),   XB = beta . (z - m),
#
# with h(i) the hazard increment at the centre m, the case-weighted mean
# of the regressors over the group's used rows (all strata together), and
# its variance
#
#   SVAR(i) = exp(2 XB) SURV(i)^2 (HVAR(i) + HGRAD(i)' V HGRAD(i)),
#
# HVAR the running sum of the increments over the risk-set sums, HGRAD the
# running sum of (z - risk-set mean) times the increments, V coxph's
# model-based covariance: for Breslow fits Breslow's increments, for Efron
# fits the increments, variance terms and means that R's survfit uses for
# an Efron fit. Without covariates a curve is the product-limit estimate and its
# variance Greenwood's. Every step is checked against survfit (and the fits
# against a direct evaluation of the partial likelihood) before anything
# is written; a check that fails stops the script.

suppressPackageStartupMessages(library(survival))

script_dir <- local({
  file_arg <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
})
project_dir <- normalizePath(file.path(script_dir, "..", ".."))
data_dir <- file.path(script_dir, "data")
figures_dir <- file.path(script_dir, "figures")
dir.create(data_dir, showWarnings = FALSE)
dir.create(figures_dir, showWarnings = FALSE)

# A warning from a fit (no convergence, an infinite coefficient) would make
# its figures worthless as references.
options(warn = 2)

check <- function(ok, what) {
  if (!isTRUE(all(ok))) stop("check failed: ", what, call. = FALSE)
}

# Relative difference, with an absolute floor for values near 0.
near <- function(a, b, tol, floor = 1) {
  length(a) == length(b) && all(abs(a - b) <= tol * pmax(abs(b), floor))
}

# ---------------------------------------------------------------------------
# Numbers as text

# The shortest of 15, 16 or 17 significant digits that reads back to the
# same double: the data fixtures hold every value exactly, without the
# noise digits of %.17g where fewer suffice.
exact_text <- function(x) {
  out <- rep(NA_character_, length(x))
  todo <- !is.na(x)
  for (digits in 15:17) {
    at <- which(todo)
    if (length(at) == 0) break
    text <- sprintf(paste0("%.", digits, "g"), x[at])
    keep <- as.numeric(text) == x[at] | digits == 17
    out[at[keep]] <- text[keep]
    todo[at[keep]] <- FALSE
  }
  out
}

# Figures with 17 significant digits; no value is an empty field.
figure_text <- function(x) ifelse(is.na(x), "", sprintf("%.17g", x))

# ---------------------------------------------------------------------------
# Data fixtures

fixture_path <- function(name) file.path(data_dir, name)

# write.csv of the fixture, every number in full, then read back as text;
# what is read back must be what was meant, value for value.
write_fixture <- function(df, name) {
  text <- lapply(df, function(column) {
    if (is.numeric(column)) exact_text(column) else {
      out <- as.character(column)
      check(!grepl("[\",\r\n]", out[!is.na(out)]), paste(name, "text needs no quotes"))
      out
    }
  })
  text <- as.data.frame(text, stringsAsFactors = FALSE, check.names = FALSE)
  write.csv(text, fixture_path(name), row.names = FALSE, quote = FALSE, na = "NA")
  back <- read_fixture(name)
  check(identical(names(back), names(df)), paste(name, "header"))
  for (column in names(df)) {
    expected <- df[[column]]
    got <- if (is.numeric(expected)) as.numeric(back[[column]]) else back[[column]]
    if (!is.numeric(expected)) expected <- as.character(expected)
    check(identical(is.na(got), is.na(expected)) &&
            all(got[!is.na(got)] == expected[!is.na(expected)]),
          paste(name, column, "reads back"))
  }
}

# Every field as text, as the program reads it: NA is the one missing mark
# the fixtures use.
read_fixture <- function(name) {
  read.csv(fixture_path(name), colClasses = "character", check.names = FALSE,
           na.strings = "NA", strip.white = FALSE)
}

# The random fixtures are drawn with generators fixed by name, so that a
# rerun writes the same files on any R from 3.6 on.
seeded <- function(seed) {
  set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion",
           sample.kind = "Rejection")
}

# Exponential times of a proportional-hazards model, rounded to a grid of
# `step` (0.1, 0.25, 0.5: dividing by the whole 1/step gives the nearest
# double of each grid value, 4.8 and not 4.800000000000001).
ph_times <- function(lp, step, base_rate = 0.1) {
  t <- rexp(length(lp), rate = base_rate * exp(lp))
  pmax(step, round(t / step) / round(1 / step))
}

make_real_fixtures <- function() {
  v <- survival::veteran
  write_fixture(data.frame(trt = v$trt, celltype = as.character(v$celltype),
                           time = v$time, months = round(v$time / 30.4375, 4),
                           status = v$status, karno = v$karno, diagtime = v$diagtime,
                           age = v$age, prior = v$prior), "veteran.csv")
  write_fixture(survival::lung, "lung.csv")
  pbc <- survival::pbc[1:312, ]
  pbc$sex <- as.character(pbc$sex)
  write_fixture(pbc, "pbc.csv")
  colon <- survival::colon[survival::colon$etype == 1, ]
  colon$rx <- as.character(colon$rx)
  write_fixture(colon, "colon.csv")
  nwtco <- survival::nwtco
  nwtco$in.subcohort <- as.integer(nwtco$in.subcohort)
  write_fixture(nwtco, "nwtco.csv")
  write_fixture(survival::gbsg, "gbsg.csv")
}

make_small_fixtures <- function() {
  # Seven subjects whose Breslow and Efron likelihoods have closed forms
  # (one status missing); group b is group a with x replaced by 1 - x, so
  # its coefficient is minus a's and its likelihood the same.
  x <- c(0, 2, 1, 1, 1, 0, 0)
  write_fixture(data.frame(group = rep(c("a", "b"), each = 7),
                           time = rep(c(9, 3, 1, 1, 6, 6, 8), 2),
                           status = rep(c(1, NA, 1, 0, 1, 1, 0), 2),
                           x = c(x, 1 - x)), "hand.csv")

  # Heavy ties: 15 subjects per arm on six whole times.
  seeded(2401)
  n <- 30
  arm <- rep(c("control", "treated"), each = n / 2)
  x <- round(runif(n, 0, 3), 1)
  z <- rbinom(n, 1, 0.5)
  time <- pmin(6, ceiling(rexp(n, 0.35 * exp(0.4 * x - 0.5 * z))))
  status <- rbinom(n, 1, 0.8)
  write_fixture(data.frame(arm, time, status, x, z), "ties.csv")

  # A text factor of four levels, a numeric one of three, and the text
  # factor's indicator columns by hand (reference "high", the first level in
  # byte order); times all distinct, so Efron's fit is Breslow's.
  seeded(2402)
  n <- 40
  group <- rep(1:2, each = n / 2)
  dose <- rep(c("none", "low", "medium", "high"), length.out = n)
  stage <- rep(c(1, 2, 3, 3, 2), length.out = n)
  x <- round(rnorm(n), 2)
  effect <- c(none = 0, low = 0.3, medium = 0.6, high = 1)[dose]
  repeat {
    time <- ph_times(0.5 * x + effect + 0.2 * stage, 0.1)
    if (!anyDuplicated(time)) break
  }
  status <- rbinom(n, 1, 0.8)
  write_fixture(data.frame(group, time, status, x, dose, stage,
                           dose_low = as.numeric(dose == "low"),
                           dose_medium = as.numeric(dose == "medium"),
                           dose_none = as.numeric(dose == "none")), "factor.csv")

  # Three strata of text values, a constant column (one stratum), a second
  # stratum column, a text factor and positive real weights.
  seeded(2403)
  n <- 40
  arm <- rep(1:2, each = n / 2)
  site <- rep(c("north", "south", "west"), length.out = n)
  sex <- rep(c("f", "f", "m", "m", "m"), length.out = n)
  grade <- rep(c("G1", "G2", "G3", "G2"), length.out = n)
  x <- round(rnorm(n), 2)
  rate <- c(north = 0.05, south = 0.12, west = 0.25)[site]
  time <- ph_times(0.6 * x + log(rate / 0.1) + 0.4 * (grade == "G3"), 0.5)
  status <- rbinom(n, 1, 0.75)
  w <- round(runif(n, 0.3, 2.5), 2)
  write_fixture(data.frame(arm, site, one = 1, sex, grade, time, status, x, w), "strata.csv")

  # Case weights, whole and real, one row of weight 0 in each; the whole
  # weights expanded into repeated rows are weights_expanded.csv.
  seeded(2404)
  n <- 24
  group <- rep(1:2, each = n / 2)
  x <- round(rnorm(n), 2)
  time <- ph_times(0.7 * x, 0.5)
  status <- rbinom(n, 1, 0.8)
  w_int <- sample(1:3, n, replace = TRUE)
  w_real <- round(runif(n, 0.2, 3), 2)
  w_int[c(5, 17)] <- 0
  w_real[c(5, 17)] <- 0
  weights <- data.frame(group, time, status, x, w_int, w_real)
  write_fixture(weights, "weights.csv")
  expanded <- weights[rep(seq_len(n), w_int), c("group", "time", "status", "x")]
  write_fixture(expanded, "weights_expanded.csv")

  # Four event codes: 0 alive, 1 lost to follow-up, 2 died of the disease,
  # 3 died of another cause.
  seeded(2405)
  n <- 30
  center <- rep(c("east", "west"), each = n / 2)
  x <- round(rnorm(n), 2)
  time <- ph_times(0.5 * x, 0.25)
  status <- sample(0:3, n, replace = TRUE, prob = c(0.2, 0.1, 0.5, 0.2))
  write_fixture(data.frame(center, time, status, x), "codes.csv")

  # Three arms of text names.
  seeded(2406)
  n <- 36
  arm <- rep(c("A", "B", "C"), each = n / 3)
  x <- round(rnorm(n), 2)
  age <- round(runif(n, 40, 80))
  arm_effect <- c(A = 0, B = -0.4, C = 0.5)[arm]
  time <- ph_times(0.5 * x + 0.02 * (age - 60) + arm_effect, 0.1)
  status <- rbinom(n, 1, 0.8)
  write_fixture(data.frame(arm, time, status, x, age), "groups3.csv")
}

make_real_fixtures()
make_small_fixtures()

# The veteran fixture's months are the times of the bundled example (which
# writes four decimals always: 2.6940 here is 2.694).
local({
  example <- read.csv(file.path(project_dir, "examples", "veteran", "veteran.csv"),
                      colClasses = "character")
  fixture <- read_fixture("veteran.csv")
  for (column in c("time", "status", "trt", "karno", "age", "diagtime")) {
    ours <- if (column == "time") fixture$months else fixture[[column]]
    check(identical(as.numeric(example[[column]]), as.numeric(ours)),
          paste("veteran.csv", column, "is the example's"))
  }
})

# ---------------------------------------------------------------------------
# The models: one row of models.csv each, fitted per group.
#
# censored and event are lists of codes; a covariate whose column holds
# text, or that is named in factors, is categorical, its levels ordered as
# the program orders values (numbers by value, then texts in byte order),
# the first the reference unless `reference` names another. A point gives
# a value to every covariate and stratum column; its curve is the one of
# that stratum.

model <- function(id, data, group, groups, time = "time", status = "status",
                  censored = "0", event = "1", covariates = character(),
                  factors = character(), reference = character(),
                  strata = character(), weights = "", points = list(P1 = list()),
                  purpose) {
  list(id = id, data = data, group = group, groups = groups, time = time,
       status = status, censored = censored, event = event, covariates = covariates,
       factors = factors, reference = reference, strata = strata, weights = weights,
       ties = if (length(covariates)) c("breslow", "efron") else "breslow",
       points = points, purpose = purpose)
}

vet_points <- list(P1 = list(karno = 60, age = 62, diagtime = 5),
                   P2 = list(karno = 80, age = 60, diagtime = 5))

models <- list(
  model("veteran", "veteran.csv", "trt", c("1", "2"),
        covariates = c("karno", "age", "diagtime"), points = vet_points,
        purpose = "numeric covariates; times in days"),
  model("veteran_months", "veteran.csv", "trt", c("1", "2"), time = "months",
        covariates = c("karno", "age", "diagtime"), points = vet_points,
        purpose = "the bundled example's data and points (times in months)"),
  model("veteran_km", "veteran.csv", "trt", c("1", "2"),
        purpose = "no covariates: product-limit curves, Greenwood variance"),
  model("veteran_celltype", "veteran.csv", "trt", c("1", "2"),
        covariates = c("karno", "celltype"),
        points = list(P1 = list(karno = 60, celltype = "adeno"),
                      P2 = list(karno = 60, celltype = "squamous"),
                      P3 = list(karno = 80, celltype = "large")),
        purpose = "a text factor of four levels, default reference (adeno)"),
  model("veteran_celltype_squamous", "veteran.csv", "trt", c("1", "2"),
        covariates = c("karno", "celltype"), reference = c(celltype = "squamous"),
        points = list(P1 = list(karno = 60, celltype = "adeno"),
                      P2 = list(karno = 60, celltype = "squamous"),
                      P3 = list(karno = 80, celltype = "large")),
        purpose = "the same with reference squamous: other coefficients, the same curves"),
  model("veteran_strata", "veteran.csv", "trt", c("1", "2"),
        covariates = c("karno", "age"), strata = "celltype",
        points = list(P1 = list(karno = 60, age = 62, celltype = "squamous"),
                      P2 = list(karno = 60, age = 62, celltype = "smallcell")),
        purpose = "four strata of text values"),
  model("veteran_prior_strata", "veteran.csv", "trt", c("1", "2"),
        covariates = c("karno", "prior"), factors = "prior", strata = "celltype",
        points = list(P1 = list(karno = 60, prior = 10, celltype = "large"),
                      P2 = list(karno = 70, prior = 0, celltype = "adeno")),
        purpose = "a numeric column made categorical, with strata"),
  model("lung", "lung.csv", "sex", c("1", "2"), censored = "1", event = "2",
        covariates = c("age", "ph.ecog"),
        points = list(P1 = list(age = 60, ph.ecog = 1), P2 = list(age = 70, ph.ecog = 2)),
        purpose = "event codes 1 and 2; one row with a missing covariate"),
  model("lung_strata", "lung.csv", "sex", c("1", "2"), censored = "1", event = "2",
        covariates = c("age", "ph.ecog"), strata = "inst",
        points = list(P1 = list(age = 60, ph.ecog = 1, inst = 1),
                      P2 = list(age = 65, ph.ecog = 0, inst = 12)),
        purpose = "18 strata, one row with a missing stratum"),
  model("pbc", "pbc.csv", "trt", c("1", "2"), censored = c("0", "1"), event = "2",
        covariates = c("age", "bili", "albumin", "stage", "edema"), factors = "edema",
        points = list(P1 = list(age = 50, bili = 1, albumin = 3.5, edema = 0, stage = 2),
                      P2 = list(age = 50, bili = 3, albumin = 3, edema = 0.5, stage = 4)),
        purpose = "two censoring codes (transplant censored), a factor of levels 0, 0.5, 1"),
  model("pbc_any_end", "pbc.csv", "trt", c("1", "2"), censored = "0", event = c("1", "2"),
        covariates = c("age", "bili"),
        points = list(P1 = list(age = 50, bili = 1)),
        purpose = "two event codes (transplant or death)"),
  model("colon", "colon.csv", "rx", c("Obs", "Lev", "Lev+5FU"),
        covariates = c("age", "nodes", "differ"), factors = "differ",
        reference = c(differ = "2"),
        points = list(P1 = list(age = 60, nodes = 3, differ = 2),
                      P2 = list(age = 60, nodes = 8, differ = 3)),
        purpose = "three groups of text values; a factor with a reference not first"),
  model("colon_strata", "colon.csv", "rx", c("Obs", "Lev", "Lev+5FU"),
        covariates = c("age", "nodes"), strata = "sex",
        points = list(P1 = list(age = 60, nodes = 3, sex = 0),
                      P2 = list(age = 60, nodes = 3, sex = 1)),
        purpose = "three groups with two strata"),
  model("nwtco", "nwtco.csv", "histol", c("1", "2"), time = "edrel", status = "rel",
        covariates = c("age", "stage"), factors = "stage", strata = "study",
        points = list(P1 = list(age = 24, stage = 1, study = 3),
                      P2 = list(age = 60, stage = 3, study = 4)),
        purpose = "4,028 rows: a numeric factor and two strata"),
  model("nwtco_numeric", "nwtco.csv", "histol", c("1", "2"), time = "edrel", status = "rel",
        covariates = c("age", "stage"),
        points = list(P1 = list(age = 24, stage = 1), P2 = list(age = 60, stage = 3)),
        purpose = "4,028 rows, numeric covariates only"),
  model("gbsg", "gbsg.csv", "hormon", c("0", "1"), time = "rfstime",
        covariates = c("age", "meno", "size", "grade", "nodes", "pgr", "er"), factors = "grade",
        points = list(P1 = list(age = 50, meno = 1, size = 25, grade = 2, nodes = 3,
                                pgr = 30, er = 30)),
        purpose = "seven covariates, a numeric factor"),
  model("gbsg_numeric", "gbsg.csv", "hormon", c("0", "1"), time = "rfstime",
        covariates = c("age", "size", "nodes", "pgr", "er"),
        points = list(P1 = list(age = 50, size = 25, nodes = 3, pgr = 30, er = 30),
                      P2 = list(age = 40, size = 40, nodes = 10, pgr = 0, er = 0)),
        purpose = "five numeric covariates"),
  model("hand", "hand.csv", "group", c("a", "b"), covariates = "x",
        points = list(P1 = list(x = 0), P2 = list(x = 1)),
        purpose = "closed-form likelihoods; a missing status"),
  model("ties", "ties.csv", "arm", c("control", "treated"), covariates = c("x", "z"),
        points = list(P1 = list(x = 1, z = 0), P2 = list(x = 2, z = 1)),
        purpose = "heavy ties: Breslow and Efron apart"),
  model("factor_text", "factor.csv", "group", c("1", "2"), covariates = c("x", "dose"),
        points = list(P1 = list(x = 0, dose = "none"), P2 = list(x = 1, dose = "high")),
        purpose = "a text factor, default reference (high)"),
  model("factor_indicators", "factor.csv", "group", c("1", "2"),
        covariates = c("x", "dose_low", "dose_medium", "dose_none"),
        points = list(P1 = list(x = 0, dose_low = 0, dose_medium = 0, dose_none = 1),
                      P2 = list(x = 1, dose_low = 0, dose_medium = 0, dose_none = 0)),
        purpose = "factor_text with hand-made indicator columns"),
  model("factor_reference", "factor.csv", "group", c("1", "2"),
        covariates = c("x", "dose", "stage"), factors = "stage",
        reference = c(dose = "none", stage = "2"),
        points = list(P1 = list(x = 0, dose = "low", stage = 1),
                      P2 = list(x = 0.5, dose = "none", stage = 2)),
        purpose = "a text and a numeric factor, references chosen"),
  model("strata", "strata.csv", "arm", c("1", "2"), covariates = "x", strata = "site",
        points = list(P1 = list(x = 0, site = "north"), P2 = list(x = 1, site = "west")),
        purpose = "three strata"),
  model("strata_one", "strata.csv", "arm", c("1", "2"), covariates = "x", strata = "one",
        points = list(P1 = list(x = 0, one = 1), P2 = list(x = 1, one = 1)),
        purpose = "one stratum: equal to strata_none"),
  model("strata_none", "strata.csv", "arm", c("1", "2"), covariates = "x",
        points = list(P1 = list(x = 0), P2 = list(x = 1)),
        purpose = "no strata"),
  model("strata_two", "strata.csv", "arm", c("1", "2"), covariates = "x",
        strata = c("site", "sex"),
        points = list(P1 = list(x = 0, site = "south", sex = "m")),
        purpose = "two stratum columns, six strata"),
  model("strata_factor_weights", "strata.csv", "arm", c("1", "2"),
        covariates = c("x", "grade"), strata = "site", weights = "w",
        points = list(P1 = list(x = 0, grade = "G2", site = "south"),
                      P2 = list(x = 1, grade = "G1", site = "west")),
        purpose = "a factor, strata and real weights together"),
  model("strata_km", "strata.csv", "arm", c("1", "2"), strata = "site",
        points = list(P1 = list(site = "west")),
        purpose = "product-limit curves of one stratum"),
  model("weights_integer", "weights.csv", "group", c("1", "2"), covariates = "x",
        weights = "w_int", points = list(P1 = list(x = 0), P2 = list(x = 1.5)),
        purpose = "whole weights, a weight of 0 in each group"),
  model("weights_expanded", "weights_expanded.csv", "group", c("1", "2"), covariates = "x",
        points = list(P1 = list(x = 0), P2 = list(x = 1.5)),
        purpose = "weights_integer as repeated rows: the same Breslow figures"),
  model("weights_real", "weights.csv", "group", c("1", "2"), covariates = "x",
        weights = "w_real", points = list(P1 = list(x = 0), P2 = list(x = 1.5)),
        purpose = "real weights"),
  model("weights_real_km", "weights.csv", "group", c("1", "2"), weights = "w_real",
        purpose = "weighted product-limit curves"),
  model("codes_disease", "codes.csv", "center", c("east", "west"),
        censored = c("0", "1", "3"), event = "2", covariates = "x",
        points = list(P1 = list(x = 0)),
        purpose = "three censoring codes, one event code"),
  model("codes_any_death", "codes.csv", "center", c("east", "west"),
        censored = c("0", "1"), event = c("2", "3"), covariates = "x",
        points = list(P1 = list(x = 0)),
        purpose = "two censoring codes, two event codes"),
  model("groups_three", "groups3.csv", "arm", c("A", "B", "C"), covariates = c("x", "age"),
        points = list(P1 = list(x = 0, age = 60), P2 = list(x = 1, age = 70)),
        purpose = "three groups"),
  model("groups_three_km", "groups3.csv", "arm", c("A", "B", "C"),
        purpose = "three groups, product-limit curves")
)
names(models) <- vapply(models, `[[`, "", "id")
check(!anyDuplicated(names(models)), "model ids are unique")

# ---------------------------------------------------------------------------
# Each group's rows, regressors and strata

# Numbers by value, then texts in byte order.
level_order <- function(values) {
  values <- unique(values)
  number <- suppressWarnings(as.numeric(values))
  is_number <- !is.na(number)
  c(values[is_number][order(number[is_number])], sort(values[!is_number], method = "radix"))
}

is_text_column <- function(values) {
  values <- values[!is.na(values)]
  any(is.na(suppressWarnings(as.numeric(values))))
}

# Rows whose every used field is present; the weight, when there is one,
# may still be 0.
complete_rows <- function(m, d) {
  used <- c(m$time, m$status, m$covariates, m$strata, if (nzchar(m$weights)) m$weights)
  Reduce(`&`, lapply(used, function(column) !is.na(d[[column]])), rep(TRUE, nrow(d)))
}

row_weights <- function(m, d) {
  if (!nzchar(m$weights)) return(rep(1, nrow(d)))
  w <- as.numeric(d[[m$weights]])
  check(is.na(w) | w >= 0, paste(m$id, "weights are not negative"))
  w
}

# The categorical covariates with their levels (over the used rows of every
# compared group) and reference.
categorical_levels <- function(m, d) {
  used <- d[[m$group]] %in% m$groups & complete_rows(m, d) & row_weights(m, d) > 0
  out <- list()
  for (name in m$covariates) {
    if (!(name %in% m$factors) && !is_text_column(d[[name]])) next
    levels <- level_order(d[[name]][used])
    reference <- if (name %in% names(m$reference)) m$reference[[name]] else levels[1]
    check(reference %in% levels, paste(m$id, name, "reference is a level"))
    out[[name]] <- list(levels = levels, reference = reference)
  }
  out
}

regressor_names <- function(m, categorical) {
  unlist(lapply(m$covariates, function(name) {
    if (is.null(categorical[[name]])) return(name)
    f <- categorical[[name]]
    paste0(name, "=", setdiff(f$levels, f$reference))
  }))
}

# The regressor matrix of n rows of text fields (a fixture's or a point's).
regressors <- function(m, categorical, rows, n) {
  if (length(m$covariates) == 0) return(matrix(0, n, 0))
  columns <- lapply(m$covariates, function(name) {
    values <- rows[[name]]
    if (is.null(categorical[[name]])) return(matrix(as.numeric(values), ncol = 1))
    f <- categorical[[name]]
    others <- setdiff(f$levels, f$reference)
    check(values %in% f$levels, paste(m$id, name, "values are known levels"))
    vapply(others, function(level) as.numeric(values == level), numeric(length(values)))
  })
  x <- matrix(unlist(columns), nrow = n)
  colnames(x) <- regressor_names(m, categorical)
  x
}

stratum_labels <- function(m, rows) {
  if (length(m$strata) == 0) return(rep("", nrow(rows)))
  parts <- lapply(m$strata, function(name) paste0(name, "=", rows[[name]]))
  do.call(paste, c(parts, sep = ","))
}

# One group's used rows and what became of the others.
group_data <- function(m, d, g, categorical) {
  rows <- d[d[[m$group]] == g & !is.na(d[[m$group]]), , drop = FALSE]
  status_text <- rows[[m$status]]
  known <- is.na(status_text) | status_text %in% c(m$censored, m$event)
  check(known, paste(m$id, "every status is one of the codes"))
  w <- row_weights(m, rows)
  complete <- complete_rows(m, rows)
  used <- complete & w > 0
  kept <- rows[used, , drop = FALSE]
  status <- as.numeric(status_text[used] %in% m$event)
  list(group = g, rows = kept,
       time = as.numeric(kept[[m$time]]), status = status, w = w[used],
       x = regressors(m, categorical, kept, nrow(kept)),
       stratum = stratum_labels(m, kept),
       counts = c(rows = nrow(rows), used = sum(used), missing = sum(!complete),
                  zero_weight = sum(complete & w == 0), events = sum(status),
                  event_weight = sum(w[used] * status), weight_sum = sum(w[used])))
}

# ---------------------------------------------------------------------------
# Fits

# coxph asks that its singularity tolerance stay below the convergence one.
fit_control <- coxph.control(eps = 1e-12, toler.chol = 1e-14, iter.max = 100,
                             timefix = FALSE)

model_frame <- function(gd) {
  df <- data.frame(time = gd$time, status = gd$status, w = gd$w, st = gd$stratum)
  for (k in seq_len(ncol(gd$x))) df[[paste0("v", k)]] <- gd$x[, k]
  df
}

cox_formula <- function(gd) {
  terms <- c(if (ncol(gd$x)) paste0("v", seq_len(ncol(gd$x))) else "1",
             if (any(nzchar(gd$stratum))) "strata(st)")
  as.formula(paste("Surv(time, status) ~", paste(terms, collapse = " + ")))
}

fit_cox <- function(gd, ties) {
  df <- model_frame(gd)
  coxph(cox_formula(gd), data = df, weights = w, ties = ties, control = fit_control,
        model = TRUE)
}

# The partial log-likelihood evaluated directly, event time by event time,
# with case weights (Efron: the mean weight of the tied events times each
# of the d terms, as coxph does).
direct_loglik <- function(gd, beta, ties) {
  eta <- if (ncol(gd$x)) drop(gd$x %*% beta) else rep(0, length(gd$time))
  total <- 0
  for (s in unique(gd$stratum)) {
    k <- gd$stratum == s
    time <- gd$time[k]; status <- gd$status[k]; w <- gd$w[k]; e <- eta[k]
    for (t in unique(time[status == 1])) {
      risk <- time >= t
      dead <- time == t & status == 1
      risk_sum <- sum(w[risk] * exp(e[risk]))
      dead_sum <- sum(w[dead] * exp(e[dead]))
      d <- sum(dead)
      total <- total + sum(w[dead] * e[dead])
      total <- total - if (ties == "breslow") sum(w[dead]) * log(risk_sum) else
        sum(w[dead]) / d * sum(log(risk_sum - (0:(d - 1)) / d * dead_sum))
    }
  }
  total
}

# Per stratum and event time: the risk-set counts and sums, the hazard
# increment at regressors 0 (raw) and at the centre, the increment of the
# hazard's variance term and the increment A of the risk-set means times
# the hazard (so that HGRAD(i) = sum (z - m) h - A). Breslow: h = D/S,
# HVAR += D/S^2, A = D S1/S^2. Efron, with d tied events of weight D, risk
# sum Sd and sums S1d among them, and f = k/d for k = 0..d-1: h = D mean
# 1/(S - f Sd), HVAR += D mean 1/(S - f Sd)^2, A = D mean (S1 - f S1d) /
# (S - f Sd)^2. Without covariates h = D/N, the product-limit step, with
# Greenwood's D/(N (N - D)) in place of HVAR.
event_tables <- function(gd, beta, centre, ties) {
  p <- ncol(gd$x)
  xc <- sweep(gd$x, 2, centre)
  eta_raw <- if (p) drop(gd$x %*% beta) else rep(0, length(gd$time))
  eta <- if (p) drop(xc %*% beta) else rep(0, length(gd$time))
  tables <- list()
  for (s in level_order(gd$stratum)) {
    k <- gd$stratum == s
    time <- gd$time[k]; status <- gd$status[k]; w <- gd$w[k]
    r_raw <- w * exp(eta_raw[k]); r <- w * exp(eta[k]); x <- xc[k, , drop = FALSE]
    times <- sort(unique(time[status == 1]))
    n <- length(times)
    none <- numeric(n)
    tab <- data.frame(time = times, at_risk = none, at_risk_weight = none, events = none,
                      event_weight = none, risk_sum = none, hazard = none,
                      hazard_centre = none, hvar = none)
    a <- matrix(0, n, p)
    for (i in seq_len(n)) {
      risk <- time >= times[i]
      dead <- time == times[i] & status == 1
      d <- sum(dead)
      big_d <- sum(w[dead])
      f <- if (ties == "efron") (0:(d - 1)) / d else 0
      s_raw <- sum(r_raw[risk]) - f * sum(r_raw[dead])
      s_c <- sum(r[risk]) - f * sum(r[dead])
      s1 <- outer(rep(1, length(f)), colSums(r[risk] * x[risk, , drop = FALSE])) -
        outer(f, colSums(r[dead] * x[dead, , drop = FALSE]))
      tab$at_risk[i] <- sum(risk)
      tab$at_risk_weight[i] <- sum(w[risk])
      tab$events[i] <- d
      tab$event_weight[i] <- big_d
      tab$risk_sum[i] <- sum(r_raw[risk])
      tab$hazard[i] <- big_d * mean(1 / s_raw)
      tab$hazard_centre[i] <- big_d * mean(1 / s_c)
      if (p) {
        tab$hvar[i] <- big_d * mean(1 / s_c^2)
        a[i, ] <- big_d * colMeans(s1 / s_c^2)
      } else {
        nw <- tab$at_risk_weight[i]
        tab$hvar[i] <- if (big_d >= nw) NA else big_d / (nw * (nw - big_d))
      }
    }
    tab$cumhaz <- cumsum(tab$hazard)
    tables[[stratum_key(s)]] <- list(stratum = s, table = tab, a = a)
  }
  tables
}

# Tables are kept by stratum; the one label of an unstratified model is ""
# (no name a list can look up), so each key has a prefix.
stratum_key <- function(s) paste0("stratum ", s)
stratum_table <- function(gf, s) gf$tables[[stratum_key(s)]]
strata_in <- function(gf) vapply(gf$tables, `[[`, "", "stratum")

fit_group <- function(m, gd, ties) {
  fit <- fit_cox(gd, ties)
  # With weights that are not whole numbers coxph reports the robust
  # variance and keeps the model-based one, the inverse of the information,
  # as naive.var. The figures are the model-based ones, as the program's
  # (and survfit then gives the curve's model-based variance).
  if (!is.null(fit$naive.var)) {
    fit$var <- fit$naive.var
    fit$naive.var <- NULL
  }
  p <- ncol(gd$x)
  beta <- if (p) unname(coef(fit)) else numeric()
  cov <- if (p) unname(fit$var) else matrix(0, 0, 0)
  centre <- if (p) colSums(gd$w * gd$x) / sum(gd$w) else numeric()
  loglik <- fit$loglik
  if (p) check(fit$iter < fit_control$iter.max, paste(m$id, gd$group, ties, "converged"))
  list(data = gd, fit = fit, beta = beta, cov = cov, centre = centre,
       loglik_null = loglik[1], loglik = loglik[length(loglik)],
       iterations = if (p) fit$iter else 0,
       tables = event_tables(gd, beta, centre, ties))
}

# ---------------------------------------------------------------------------
# Curves, percentile times and intervals

chi_squared <- c("95" = qchisq(0.95, 1), "90" = qchisq(0.90, 1))
percentiles_p <- c(0.25, 0.5, 0.75)

point_fields <- function(point) lapply(point, as.character)

point_stratum <- function(m, fields) {
  if (length(m$strata) == 0) return("")
  paste0(m$strata, "=", unlist(fields[m$strata]), collapse = ",")
}

# The curve of one group at one point, in its stratum; NULL when the group
# has no rows of that stratum.
curve_at <- function(m, gf, categorical, point) {
  fields <- point_fields(point)
  z <- if (length(gf$beta)) drop(regressors(m, categorical, fields, 1)) else numeric()
  product_curve(gf, point_stratum(m, fields), z)
}

# The product-form curve at regressors z in one stratum, with its variance.
product_curve <- function(gf, stratum, z) {
  entry <- stratum_table(gf, stratum)
  if (is.null(entry)) return(NULL)
  tab <- entry$table
  n <- nrow(tab)
  p <- length(gf$beta)
  h <- tab$hazard_centre
  if (n == 0) {
    xb <- if (p) sum(gf$beta * (z - gf$centre)) else 0
    return(list(stratum = stratum, xb = xb, time = numeric(), hazard = numeric(),
                surv = numeric(), hvar = numeric(), qform = numeric(), svar = numeric()))
  }
  if (p) {
    z <- z - gf$centre
    xb <- sum(gf$beta * z)
    # A step of 1 or more leaves no one, and the program's factor is 0
    # there, not the NaN of a negative base.
    factor <- ifelse(1 - h <= 0, 0, pmax(1 - h, 0)^exp(xb))
    surv <- cumprod(factor)
    hvar <- cumsum(tab$hvar)
    hgrad <- matrix(apply(outer(h, z) - entry$a, 2, cumsum), n, p)
    qform <- rowSums((hgrad %*% gf$cov) * hgrad)
    svar <- exp(2 * xb) * surv^2 * (hvar + qform)
  } else {
    xb <- 0
    surv <- cumprod(1 - h)
    failed <- cumsum(is.na(tab$hvar)) > 0
    hvar <- ifelse(failed, NA, cumsum(ifelse(is.na(tab$hvar), 0, tab$hvar)))
    qform <- rep(NA, n)
    svar <- ifelse(failed, 0, surv^2 * hvar)
  }
  list(stratum = stratum, xb = xb, time = tab$time, hazard = h, surv = surv, hvar = hvar,
       qform = qform, svar = svar)
}

# The right end of step j: the next event time, or the last time itself.
step_end <- function(time, j) time[pmin(j + 1, length(time))]

# How far the nearest distance that could move a limit lies from the
# quantile, relative to it: the steps at or outside the limits (or every
# step when none is within).
limit_margin <- function(distance, q, first, last) {
  j <- seq_along(distance)
  relevant <- if (is.na(first)) rep(TRUE, length(j)) else j <= first | j >= last
  gaps <- abs(distance[relevant] - q) / q
  gaps <- gaps[is.finite(gaps)]
  if (length(gaps)) min(gaps) else NA
}

percentile_row <- function(curve, p) {
  level <- 1 - p
  out <- list(p = p, level = level, time = NA, msel = NA, end = "reported")
  for (l in names(chi_squared)) {
    out[[paste0("lower_", l)]] <- NA
    out[[paste0("upper_", l)]] <- NA
    out[[paste0("margin_", l)]] <- NA
  }
  surv <- curve$surv
  n <- length(surv)
  if (n == 0) { out$end <- "no_events"; return(out) }
  if (surv[n] > level) { out$end <- "above_level"; return(out) }
  if (level > surv[1]) { out$end <- "below_level_at_first"; return(out) }
  msel <- max(which(surv >= level))
  ue <- curve$time
  out$msel <- msel
  out$time <- if (msel == n) ue[n] else
    ue[msel + 1] + (ue[msel] - ue[msel + 1]) * (level - surv[msel + 1]) / (surv[msel] - surv[msel + 1])
  distance <- (surv - level)^2 / curve$svar
  for (l in names(chi_squared)) {
    q <- chi_squared[[l]]
    within <- which(distance <= q)
    first <- if (length(within)) min(within) else NA
    last <- if (length(within)) max(within) else NA
    if (length(within)) {
      out[[paste0("lower_", l)]] <- ue[first]
      out[[paste0("upper_", l)]] <- step_end(ue, last)
    }
    out[[paste0("margin_", l)]] <- limit_margin(distance, q, first, last)
  }
  out
}

# The exact limits of the difference first - second: the pairs (i of the
# second group, j of the first) with a(j) + b(i) within the quantile, the
# smallest UE1(j) - UE2(i) and the largest step end of j less UE2(i); the
# margin over the pairs that could move either limit.
difference_row <- function(c1, c2, p) {
  level <- 1 - p
  a <- (c1$surv - level)^2 / c1$svar
  b <- (c2$surv - level)^2 / c2$svar
  stat <- outer(b, a, "+")
  left <- outer(c2$time, c1$time, function(t2, t1) t1 - t2)
  right <- outer(c2$time, step_end(c1$time, seq_along(c1$time)), function(t2, t1) t1 - t2)
  out <- list()
  for (l in names(chi_squared)) {
    q <- chi_squared[[l]]
    within <- !is.na(stat) & stat <= q
    gap <- abs(stat - q) / q
    if (any(within)) {
      lower <- min(left[within])
      upper <- max(right[within])
      moving <- (!within & (left < lower | right > upper)) |
        (within & (left == lower | right == upper))
    } else {
      lower <- upper <- NA
      moving <- matrix(TRUE, nrow(stat), ncol(stat))
    }
    gaps <- gap[moving & is.finite(gap)]
    out[[paste0("lower_", l)]] <- lower
    out[[paste0("upper_", l)]] <- upper
    out[[paste0("margin_", l)]] <- if (length(gaps)) min(gaps) else NA
  }
  out[c("lower_95", "upper_95", "lower_90", "upper_90", "margin_95", "margin_90")]
}

# ---------------------------------------------------------------------------
# What survfit says about the same curves

# The stratum of each of survfit's times; survfit names no stratum when the
# fit has only one.
strata_of <- function(sf, n, gf) {
  if (is.null(sf$strata)) return(rep(strata_in(gf)[1], n))
  sub("^st=", "", rep(names(sf$strata), sf$strata))
}

check_survfit <- function(m, gf, categorical, ties) {
  gd <- gf$data
  p <- length(gf$beta)
  what <- paste(m$id, gd$group, ties)
  if (p == 0) {
    # Greenwood's variance with weighted counts; survfit's default for
    # weighted data is the robust (infinitesimal jackknife) one.
    df <- model_frame(gd)
    stratified <- any(nzchar(gd$stratum))
    sf <- survfit(if (stratified) Surv(time, status) ~ st else Surv(time, status) ~ 1,
                  data = df, weights = w, robust = FALSE)
    st <- strata_of(sf, length(sf$time), gf)
    for (s in strata_in(gf)) {
      curve <- product_curve(gf, s, numeric())
      k <- st == s & sf$n.event > 0
      check(near(sf$time[k], curve$time, 0), paste(what, s, "product-limit times"))
      check(near(sf$surv[k], curve$surv, 1e-12), paste(what, s, "product-limit curve"))
      ok <- !is.na(curve$hvar)
      check(near(sf$std.err[k][ok]^2, curve$hvar[ok], 1e-10), paste(what, s, "Greenwood"))
    }
    return(invisible())
  }
  zero <- as.data.frame(matrix(0, 1, p, dimnames = list(NULL, paste0("v", seq_len(p)))))
  sf <- survfit(gf$fit, newdata = zero, se.fit = FALSE)
  st <- strata_of(sf, length(sf$time), gf)
  for (s in strata_in(gf)) {
    tab <- stratum_table(gf, s)$table
    k <- st == s & sf$n.event > 0
    check(near(sf$time[k], tab$time, 0), paste(what, s, "event times"))
    check(near(sf$cumhaz[k], tab$cumhaz, 1e-10), paste(what, s, "hazard at regressors 0"))
  }
  for (point in m$points) {
    fields <- point_fields(point)
    stratum <- point_stratum(m, fields)
    if (is.null(stratum_table(gf, stratum))) next
    z <- regressors(m, categorical, fields, 1)
    newdata <- as.data.frame(matrix(z, 1, p, dimnames = list(NULL, paste0("v", seq_len(p)))))
    # survfit cannot split a fit of one stratum by a stratum in newdata.
    if (length(gf$tables) > 1) newdata$st <- stratum
    sf <- survfit(gf$fit, newdata = newdata)
    curve <- curve_at(m, gf, categorical, point)
    k <- sf$n.event > 0
    h_point <- cumsum(stratum_table(gf, stratum)$table$hazard) * exp(sum(gf$beta * z))
    check(near(sf$cumhaz[k], h_point, 1e-10), paste(what, stratum, "hazard at the point"))
    check(near(sf$std.err[k]^2, exp(2 * curve$xb) * (curve$hvar + curve$qform), 1e-9),
          paste(what, stratum, "variance of the cumulative hazard"))
  }
}

# coxph with factor() terms (treatment contrasts, the reference first) must
# give the fit of the indicator columns.
check_factor_formula <- function(m, gf, categorical, ties) {
  if (length(categorical) == 0) return(invisible())
  gd <- gf$data
  df <- data.frame(time = gd$time, status = gd$status, w = gd$w, st = gd$stratum)
  for (name in m$covariates) {
    values <- gd$rows[[name]]
    f <- categorical[[name]]
    df[[name]] <- if (is.null(f)) as.numeric(values) else
      factor(values, levels = c(f$reference, setdiff(f$levels, f$reference)))
  }
  terms <- c(paste0("`", m$covariates, "`"), if (length(m$strata)) "strata(st)")
  formula <- as.formula(paste("Surv(time, status) ~", paste(terms, collapse = " + ")))
  fit <- coxph(formula, data = df, weights = w, ties = ties, control = fit_control)
  what <- paste(m$id, gd$group, ties)
  check(near(unname(coef(fit)), gf$beta, 1e-9, 1e-6), paste(what, "factor() coefficients"))
  check(near(fit$loglik[2], gf$loglik, 1e-12), paste(what, "factor() log-likelihood"))
}

# ---------------------------------------------------------------------------
# Per-row residuals of a fit: each row's expected number of events (its
# status less coxph's martingale residual: exp(beta . x) times the
# cumulative hazard at its time, a failure tied under Efron's ties holding
# only its own share of its time's terms), and each failure's influence
# r' V r, r its Schoenfeld residual x - mean: the risk set's mean S1/S0
# (Breslow), or the mean of Efron's d terms (S1 - c S1d)/(S - c Sd),
# c = k/d. Written for the models named here, in the rows' order in the
# fixture among the group's used rows.

residual_models <- c("veteran", "hand", "ties", "veteran_celltype", "veteran_strata",
                     "strata_factor_weights", "weights_integer", "weights_real")

schoenfeld_means <- function(gd, beta, ties) {
  p <- ncol(gd$x)
  r <- gd$w * exp(drop(gd$x %*% beta))
  means <- matrix(NA, length(gd$time), p)
  for (i in which(gd$status == 1)) {
    same <- gd$stratum == gd$stratum[i]
    risk <- same & gd$time >= gd$time[i]
    dead <- same & gd$time == gd$time[i] & gd$status == 1
    d <- sum(dead)
    f <- if (ties == "efron") (0:(d - 1)) / d else 0
    s0 <- sum(r[risk]) - f * sum(r[dead])
    s1 <- outer(rep(1, length(f)), colSums(r[risk] * gd$x[risk, , drop = FALSE])) -
      outer(f, colSums(r[dead] * gd$x[dead, , drop = FALSE]))
    means[i, ] <- colMeans(s1 / s0)
  }
  means
}

fit_residuals <- function(gf, ties) {
  gd <- gf$data
  what <- paste(gd$group, ties)
  expected <- gd$status - unname(residuals(gf$fit, type = "martingale"))
  check(near(sum(gd$w * expected), sum(gd$w * gd$status), 1e-10),
        paste(what, "expected events sum to the events"))
  failed <- gd$status == 1
  r <- gd$x - schoenfeld_means(gd, gf$beta, ties)
  # coxph's Schoenfeld residuals are the same vectors, in its own order.
  theirs <- matrix(residuals(gf$fit, type = "schoenfeld"), ncol = ncol(gd$x))
  ours <- r[failed, , drop = FALSE]
  sorted <- function(m) m[do.call(order, as.data.frame(round(m, 8))), , drop = FALSE]
  check(near(sorted(ours), sorted(theirs), 1e-9), paste(what, "Schoenfeld residuals"))
  influence <- rep(NA, length(gd$time))
  influence[failed] <- rowSums((r[failed, , drop = FALSE] %*% gf$cov) * r[failed, , drop = FALSE])
  list(expected = expected, influence = influence)
}

# ---------------------------------------------------------------------------
# Every model, every group

figures <- new.env()
emit <- function(file, ...) {
  figures[[file]] <- c(figures[[file]], list(data.frame(..., stringsAsFactors = FALSE,
                                                        check.names = FALSE)))
}

joined <- function(x, sep = ",") paste(x, collapse = sep)

emit_model <- function(m, categorical) {
  reference <- vapply(names(categorical), function(n) paste0(n, "=", categorical[[n]]$reference), "")
  emit("models", model = m$id, data = m$data, group = m$group, groups = joined(m$groups),
       time = m$time, status = m$status, censored = joined(m$censored, ":"),
       event = joined(m$event, ":"), covariates = joined(m$covariates),
       factors = joined(m$factors), categorical = joined(names(categorical)),
       reference = joined(reference), strata = joined(m$strata), weights = m$weights,
       ties = joined(m$ties), purpose = m$purpose)
  for (id in names(m$points)) {
    point <- m$points[[id]]
    if (length(point) == 0) {
      emit("points", model = m$id, point = id, name = "", value = "", role = "")
      next
    }
    emit("points", model = m$id, point = id, name = names(point),
         value = vapply(point, as.character, ""),
         role = ifelse(names(point) %in% m$strata, "stratum", "covariate"))
  }
}

emit_fit <- function(m, ties, gf) {
  gd <- gf$data
  key <- list(model = m$id, ties = ties, group = gd$group)
  counts <- gd$counts
  quantities <- c(counts, loglik_null = gf$loglik_null, loglik = gf$loglik,
                  iterations = gf$iterations, strata = length(gf$tables),
                  event_times = sum(vapply(gf$tables, function(e) nrow(e$table), 0)))
  do.call(emit, c("fits", key, list(quantity = names(quantities), value = unname(quantities))))
  p <- length(gf$beta)
  if (p) {
    names <- colnames(gd$x)
    se <- sqrt(diag(gf$cov))
    z <- gf$beta / se
    do.call(emit, c("coefficients", key, list(coefficient = names, estimate = gf$beta, se = se,
                                                z = z, p = 2 * pnorm(-abs(z)),
                                                centre = gf$centre)))
    do.call(emit, c("covariance", key, list(row = rep(names, p), column = rep(names, each = p),
                                              value = as.vector(gf$cov))))
  }
  for (s in strata_in(gf)) {
    tab <- stratum_table(gf, s)$table
    if (nrow(tab) == 0) next
    do.call(emit, c("hazard", key, list(stratum = s), tab[c("time", "at_risk", "at_risk_weight",
                                                           "events", "event_weight", "risk_sum",
                                                           "hazard", "cumhaz")]))
  }
}

emit_curve <- function(m, ties, group, point_id, curve) {
  emit("curves", model = m$id, ties = ties, group = group, point = point_id,
       stratum = curve$stratum, index = seq_along(curve$time), time = curve$time,
       hazard = curve$hazard, surv = curve$surv, hvar = curve$hvar, qform = curve$qform,
       svar = curve$svar)
}

emit_percentile <- function(m, ties, group, point_id, stratum, xb, row) {
  do.call(emit, c("percentiles", list(model = m$id, ties = ties, group = group, point = point_id,
                                      stratum = stratum, xb = xb),
                  row[c("p", "level", "time", "msel", "lower_95", "upper_95", "lower_90",
                        "upper_90", "margin_95", "margin_90", "end")]))
}

results <- list()
for (m in models) {
  d <- read_fixture(m$data)
  categorical <- categorical_levels(m, d)
  emit_model(m, categorical)
  data <- lapply(m$groups, function(g) group_data(m, d, g, categorical))
  names(data) <- m$groups
  for (ties in m$ties) {
    fits <- lapply(data, function(gd) fit_group(m, gd, ties))
    for (gf in fits) {
      what <- paste(m$id, gf$data$group, ties)
      check(near(direct_loglik(gf$data, gf$beta, ties), gf$loglik, 1e-12),
            paste(what, "log-likelihood at the estimates, evaluated directly"))
      check(near(direct_loglik(gf$data, 0 * gf$beta, ties), gf$loglik_null, 1e-12),
            paste(what, "log-likelihood at 0, evaluated directly"))
      check_survfit(m, gf, categorical, ties)
      check_factor_formula(m, gf, categorical, ties)
      emit_fit(m, ties, gf)
      if (m$id %in% residual_models) {
        res <- fit_residuals(gf, ties)
        emit("residuals", model = m$id, ties = ties, group = gf$data$group,
             row = seq_along(res$expected), status = gf$data$status,
             expected = res$expected, influence = res$influence)
      }
    }
    curves <- list()
    for (point_id in names(m$points)) {
      point <- m$points[[point_id]]
      stratum <- point_stratum(m, point_fields(point))
      curves[[point_id]] <- list()
      times <- list()
      for (g in m$groups) {
        curve <- curve_at(m, fits[[g]], categorical, point)
        curves[[point_id]][[g]] <- curve
        for (p in percentiles_p) {
          if (is.null(curve)) {
            row <- percentile_row(list(surv = numeric()), p)
            row$end <- "no_stratum"
            emit_percentile(m, ties, g, point_id, stratum, NA, row)
            next
          }
          row <- percentile_row(curve, p)
          times[[g]][[as.character(p)]] <- row$time
          emit_percentile(m, ties, g, point_id, stratum, curve$xb, row)
        }
        if (length(curve$time)) emit_curve(m, ties, g, point_id, curve)
      }
      for (first in m$groups) for (second in setdiff(m$groups, first)) for (p in percentiles_p) {
        t1 <- times[[first]][[as.character(p)]]
        t2 <- times[[second]][[as.character(p)]]
        if (is.null(t1) || is.null(t2) || is.na(t1) || is.na(t2)) next
        row <- difference_row(curves[[point_id]][[first]], curves[[point_id]][[second]], p)
        do.call(emit, c("differences", list(model = m$id, ties = ties, point = point_id, p = p,
                                            first = first, second = second,
                                            difference = t1 - t2), row))
      }
    }
    results[[m$id]][[ties]] <- list(fits = fits, curves = curves)
  }
}

# ---------------------------------------------------------------------------
# The figures against each other

fit_of <- function(id, ties, group) results[[id]][[ties]]$fits[[group]]
curve_of <- function(id, ties, point, group) results[[id]][[ties]]$curves[[point]][[group]]

same_curves <- function(a, b, ties, points, groups, tol, what) {
  for (point in points) for (g in groups) {
    ca <- curve_of(a, ties, point, g)
    cb <- curve_of(b, ties, point, g)
    check(near(ca$time, cb$time, 0) && near(ca$surv, cb$surv, tol) &&
            near(ca$svar, cb$svar, tol, 0), paste(what, point, g))
  }
}

same_fits <- function(a, b, ties, groups, tol, what, coefficients = TRUE) {
  for (g in groups) {
    fa <- fit_of(a, ties, g)
    fb <- fit_of(b, ties, g)
    check(near(fa$loglik, fb$loglik, tol) && near(fa$loglik_null, fb$loglik_null, tol),
          paste(what, g, "log-likelihoods"))
    if (coefficients) {
      check(near(fa$beta, fb$beta, tol, 1e-3) && near(fa$cov, fb$cov, tol, 0),
            paste(what, g, "coefficients and covariance"))
    }
  }
}

# The seven subjects: with r = exp(beta) the Breslow likelihood is
# 2 beta - log(3r + 3) - 2 log(r + 3), its maximum at r = 3/2 + sqrt(33)/2;
# Efron's replaces the second log(r + 3) by log((r + 5)/2) (the tied pair
# at 6, one of each x, leaves half their weight in the second term); the
# Breslow increments at x = 0 are 1/(3r + 3), 2/(r + 3) and 1.
local({
  breslow <- function(b) 2 * b - log(3 * exp(b) + 3) - 2 * log(exp(b) + 3)
  efron <- function(b) 2 * b - log(3 * exp(b) + 3) - log(exp(b) + 3) - log((exp(b) + 5) / 2)
  b_breslow <- log(1.5 + sqrt(33) / 2)
  b_efron <- optimize(efron, c(0, 3), maximum = TRUE, tol = 1e-12)$maximum
  a <- fit_of("hand", "breslow", "a")
  check(near(a$beta, b_breslow, 1e-10), "hand: Breslow coefficient log(3/2 + sqrt(33)/2)")
  check(near(c(a$loglik_null, a$loglik), c(breslow(0), breslow(b_breslow)), 1e-12),
        "hand: Breslow log-likelihoods")
  r <- exp(a$beta)
  check(near(stratum_table(a, "")$table$hazard, c(1 / (3 * r + 3), 2 / (r + 3), 1), 1e-12),
        "hand: Breslow increments")
  e <- fit_of("hand", "efron", "a")
  check(near(e$beta, b_efron, 1e-6), "hand: Efron coefficient")
  check(near(c(e$loglik_null, e$loglik), c(efron(0), efron(b_efron)), 1e-12),
        "hand: Efron log-likelihoods")
  for (ties in c("breslow", "efron")) {
    a <- fit_of("hand", ties, "a")
    b <- fit_of("hand", ties, "b")
    check(near(b$beta, -a$beta, 1e-10) && near(b$loglik, a$loglik, 1e-12),
          paste("hand: 1 - x gives minus the coefficient,", ties))
    check(a$data$counts[["missing"]] == 1 && a$data$counts[["used"]] == 6,
          "hand: the missing status leaves one row out")
  }
})

for (ties in c("breslow", "efron")) {
  # One stratum is no stratum.
  same_fits("strata_one", "strata_none", ties, c("1", "2"), 1e-12, "one stratum")
  same_curves("strata_one", "strata_none", ties, c("P1", "P2"), c("1", "2"), 1e-12, "one stratum")
  # A factor is its indicator columns.
  same_fits("factor_text", "factor_indicators", ties, c("1", "2"), 1e-10, "indicators")
  same_curves("factor_text", "factor_indicators", ties, c("P1", "P2"), c("1", "2"), 1e-10,
              "indicators")
  # Another reference level reparametrises the model: the likelihood and
  # the curves stay.
  same_fits("veteran_celltype", "veteran_celltype_squamous", ties, c("1", "2"), 1e-12,
            "reference level", coefficients = FALSE)
  same_curves("veteran_celltype", "veteran_celltype_squamous", ties, c("P1", "P2", "P3"),
              c("1", "2"), 1e-9, "reference level")
  # Days or months: the same order of times, the same fit.
  same_fits("veteran", "veteran_months", ties, c("1", "2"), 1e-10, "time unit")
}
# A whole weight is that many rows, for Breslow's ties (Efron's counts each
# row of a tie once, so there the two differ).
same_fits("weights_integer", "weights_expanded", "breslow", c("1", "2"), 1e-10, "whole weights")
same_curves("weights_integer", "weights_expanded", "breslow", c("P1", "P2"), c("1", "2"), 1e-10,
            "whole weights")
# Without ties Efron is Breslow.
same_fits("factor_text", "factor_text", "breslow", c("1", "2"), 0, "itself")
for (g in c("1", "2")) {
  check(near(fit_of("factor_text", "efron", g)$beta, fit_of("factor_text", "breslow", g)$beta,
             1e-10, 1e-3), paste("no ties: Efron is Breslow, group", g))
}
# Heavy ties keep them apart.
check(abs(fit_of("ties", "efron", "control")$beta[1] - fit_of("ties", "breslow", "control")$beta[1]) >
        1e-3, "heavy ties: Efron and Breslow differ")

# ---------------------------------------------------------------------------
# Writing

# CSV with a header line; a field is quoted only when it holds a comma (a
# list, or a stratum of two columns). The figures come first from R's own
# numbers, so write.csv's 15 digits would not do.
write_figures <- function(name) {
  df <- do.call(rbind, figures[[name]])
  fields <- lapply(df, function(column) {
    text <- if (is.numeric(column)) figure_text(column) else ifelse(is.na(column), "", column)
    check(!grepl("[\"\r\n]", text), paste(name, "fields hold no quotes or line ends"))
    ifelse(grepl(",", text), paste0("\"", text, "\""), text)
  })
  lines <- c(paste(names(df), collapse = ","), do.call(paste, c(fields, sep = ",")))
  writeLines(lines, file.path(figures_dir, paste0(name, ".csv")))
}

for (name in c("models", "points", "fits", "coefficients", "covariance", "hazard", "curves",
               "percentiles", "differences", "residuals")) {
  write_figures(name)
}
