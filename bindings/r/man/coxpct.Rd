\name{coxpct}
\alias{coxpct}
\title{Percentile survival times of two groups under Cox models}
\description{
For two groups, fits a Cox proportional-hazards model per group (Breslow
handling of ties), estimates each group's covariate-adjusted survival curve
at the covariate values you choose, finds the time at which each curve falls
to \eqn{1 - p}, and gives 95\% and 90\% confidence intervals for the
difference of those percentile times (group 1 minus group 2), with a 95\%
and a 90\% interval for each group's time.

Every figure is computed by the \command{coxpct} program (version 0.1.0 or
later), which \code{coxpct()} runs in its named-column mode: the needed
columns of \code{data} are written to a temporary CSV file, and the
program's result table (\option{--table}), fits (\option{--fits}) and result file (\option{--json})
are read back with every digit they hold. Nothing is computed in R.
}
\usage{
coxpct(data, time, event, group, covariates = NULL, at = NULL, p = 0.5,
       groups = NULL, event_codes = NULL, limits = "exact",
       inversion = NULL, group_interval = NULL, difference_scale = NULL,
       ties = NULL, ..., program = NULL)
}
\arguments{
  \item{data}{a data frame, or the path of a data file (CSV, semicolon or
    tab separated, with a header line), which the program then reads as it
    is.}
  \item{time, event, group}{the names of the columns of the times, the
    event indicator and the groups.}
  \item{covariates}{the names of the covariate columns; \code{NULL} gives
    the unadjusted comparison of the groups' product-limit curves.}
  \item{at}{the covariate sets: a named vector or list (one set, as in
    \code{c(karno = 60, age = 62)}), a list of them, or a data frame with a
    row per set. A covariate that a set leaves out, or gives as \code{NA},
    takes its mean over both groups' used rows; without \code{at} every
    covariate does.}
  \item{p}{the percentiles: the curves falling to \eqn{1 - p}
    (\code{0.5}: the median survival times).}
  \item{groups}{the two values of the group column to compare, group 1
    first; rows of other values are left out. By default the column must
    hold exactly two values, taken in ascending order.}
  \item{event_codes}{the event column's codes for a censored time and for
    an event (default \code{c(0, 1)}; for example \code{c(1, 2)} or
    \code{c("alive", "dead")}). A list joins each side's codes with
    \code{":"} for a program that takes several.}
  \item{limits}{\code{"exact"}: the limits of the difference are the
    smallest and largest differences the test accepts; \code{"grid"}: the
    first and last accepted points of a grid of 0.1 time units.}
  \item{inversion}{\code{"interpolated"} (the program's default): each
    test is inverted on the straight lines between the curve's event times,
    the curve the percentile time is read from, so that the limits are not
    tied to event times; \code{"steps"}: on the curve's steps (the default
    with \code{limits = "grid"}). \code{NULL} leaves the program's
    default.}
  \item{group_interval}{the scale of each group's interval for its
    percentile time: \code{"loglog"} (the program's default),
    \code{"plain"} or \code{"logit"}.}
  \item{difference_scale}{the scale of each group's distance in the test
    of the difference: \code{"plain"} (the program's default) or
    \code{"loglog"}.}
  \item{ties}{tied event times in the fits and their curves:
    \code{"breslow"} (the program's default) or \code{"efron"}.}
  \item{...}{further options of the program, each written as
    \option{--name=value} with the underscores of the name as hyphens:
    \code{TRUE} alone as a flag, numbers in full, vectors joined by commas,
    and values that name columns of \code{data} written with those columns.
    \code{plot = "curves.svg"} draws the program's pictures,
    \code{time_unit = "months"} labels their time axis, \code{sep} gives a
    data file's separator, \code{group_names = c("1=Standard", "2=Test")}
    names the groups in the pictures, \code{report = "report.html"} writes
    the HTML report, and \code{table =}, \code{fits =} and \code{json =}
    keep the result table, the fits and the result file at the paths
    given.}
  \item{program}{the path of the \command{coxpct} program; by default the
    \env{COXPCT} environment variable, else \command{coxpct} on the
    \env{PATH}.}
}
\details{
Of a data frame only the named columns are written, to a file in a
temporary folder that is removed whatever happens (an error and an
interrupt included). Numbers are written so that the program reads the very
double R holds: a column of decimals with k places at most as integers of
units of \eqn{10^{-k}} (\code{309e-3}), else in the shorter of 15 and 17
significant digits that reads back exactly; logical values as 1 and 0,
factors by their labels, and \code{NA}
and \code{NaN} as \code{NA}, which the program reads as missing: it reads an
empty field, \code{NA}, \code{NaN} and \code{"."} as missing in any column,
so a text value spelled that way is missing too. A row with a missing time,
event or covariate is left out and counted. Column names are written in
quotes in UTF-8; a name the program's command line cannot carry (one with a
comma, an equals sign or outer blanks) is written under a stand-in (commas
and equals signs as points), and the results give the name back, while
\code{$report} shows the stand-in. Large data frames are written by
\code{getOption("coxpct.cores")} forked processes (by default half the
processors, from 1 to 8), a block of rows each.

The program runs through \file{/bin/sh} with every word of its command line
in single quotes (\code{\link{shQuote}}), so no value is read by the
shell. It is found by \code{\link{coxpct_program}}, which checks once per
session that its \option{--version} is 0.1.0 or later.

Numbers are read from the program's files through the C library's
correctly rounding \code{strtod} (by way of \pkg{jsonlite}), so that each
equals the double nearest the decimal the program wrote; R's own
\code{as.numeric} reads about one such decimal in 7000 one unit in the last
place away.

The program's options as \code{coxpct()} knows them are one table,
\code{coxpct:::program_options}; an option the program gains before the
table does passes through \code{...}. Fields the program adds to its files
are read where their place is known and ignored otherwise, and a field that
is absent or null is \code{NA}.
}
\value{
An object of class \code{"coxpct"}, a list with
\item{results}{a data frame with a row per covariate set and \eqn{p}: the
  covariates (\code{at_} and the data's name of each), \code{p}, \code{level}
  (\eqn{1 - p}), then for each group its value (\code{group1},
  \code{group2}), percentile time (\code{group1_time}) and its 95\% and
  90\% limits (\code{group1_lower95}, \code{group1_upper95},
  \code{group1_lower90}, \code{group1_upper90}), the \code{difference} with
  its limits (\code{lower95}, \code{upper95}, \code{lower90},
  \code{upper90}), the kind of \code{limits}, the \code{outcome}
  (\code{"reported"}, \code{"group2_out_of_range"}, ...), a \code{note}
  saying why there is no result, the limits that do not exist
  (\code{open_limits}: the names of the limit columns left empty, joined by
  \code{";"}), the \code{warnings} by kind (as the table gives them), the
  \code{covariate_set} (1, 2, ...) and the \code{warning_text}: the
  warnings in words, joined by \code{"; "}. The numbers are the table's,
  digit for digit; where there is none (an open limit too), \code{NA}.}
\item{fits}{a data frame with a row per group and coefficient: \code{group}
  (1 or 2), \code{value} (the group column's value), \code{covariate},
  \code{coef}, \code{se}, \code{z}, \code{p}, \code{exp_coef},
  \code{lower95} and \code{upper95} (the hazard ratio and its 95\% limits),
  the group's \code{log_likelihood}, \code{rows} read, \code{used} and
  \code{events}: the program's fits table (\option{--fits}), every figure in
  full.}
\item{groups}{a data frame with a row per group: \code{value},
  \code{rows}, \code{used}, \code{events} and \code{log_likelihood}.}
\item{curves}{a list with an element per row of \code{results}, each a
  list of \code{group1} and \code{group2}: a data frame of the group's
  event times (\code{time}), its curve there (\code{survival}; 1 before the
  first) and the curve's \code{variance}, or \code{NULL} where the
  comparison did not reach the group: every event time with
  \code{curves = "full"}, else at most 2000 of them, the event times
  around the percentile time among them.}
\item{report}{the lines the program printed.}
\item{inputs}{the result file's inputs: the data file, the columns, the
  groups with their counts, the covariates and the kind of limits.}
\item{command}{the program's command line, a word per element.}
\item{call}{the call.}
\item{program}{the program's path and version.}
}
\section{Errors}{
A failure is an error of class \code{"coxpct_error"} with the fields
\code{message} (the program's own words, unchanged), \code{status} (its
exit status: 1 data that cannot be read or used, 2 a fit stopped by an
error, 3 a command line that cannot be used; 128 plus the signal number for
a program ended by a signal) and \code{command} (its command line). The
subclasses say what happened before the program ran:
\code{"coxpct_not_found"} (no program, or one too old: the message says how
to install it), \code{"coxpct_column_error"} (a named column that is not in
the data frame), \code{"coxpct_usage_error"} (a value that cannot be
written as an option); \code{"coxpct_interrupt"}, also of class
\code{"interrupt"}, is a program ended by a signal such as the interrupt of
Ctrl-C. A run that ends normally but could not write a file asked for
through \code{plot =} (exit status 4) gives its results with a warning of
class \code{"coxpct_warning"}.
}
\seealso{
\code{\link{print.coxpct}} for printing, summarising and plotting a result;
\code{\link{coxpct_program}}; the program's manual page, \command{man
coxpct}, for the statistics and every option.
}
\examples{
if (coxpct_available() && requireNamespace("survival", quietly = TRUE)) {
  # The veteran lung-cancer trial, standard (trt 1) against test (trt 2)
  # chemotherapy, times in days: a patient with a Karnofsky score of 60,
  # aged 62, five months from diagnosis, at the median and the first
  # quartile of survival.
  r <- coxpct(survival::veteran, time = "time", event = "status",
              group = "trt", covariates = c("karno", "age", "diagtime"),
              at = list(c(karno = 60, age = 62, diagtime = 5)),
              p = c(0.5, 0.25))
  print(r)
  print(r$results[, c("p", "group1_time", "group2_time", "difference",
                      "lower95", "upper95")])
  print(summary(r))
  plot(r, which = 1)

  # Unadjusted: each group's product-limit curve.
  print(coxpct(survival::veteran, "time", "status", "trt"))

  # An error keeps the program's message and status.
  e <- tryCatch(coxpct(survival::veteran, "time", "status", "trt", p = 1.5),
                coxpct_error = function(e) e)
  print(c(status = e$status, message = conditionMessage(e)))
}
}
\keyword{survival}
