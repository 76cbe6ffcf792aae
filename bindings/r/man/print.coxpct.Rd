\name{print.coxpct}
\alias{print.coxpct}
\alias{summary.coxpct}
\alias{print.summary.coxpct}
\alias{as.data.frame.coxpct}
\alias{plot.coxpct}
\title{Printing, summarising and plotting a coxpct result}
\description{
\code{print()} shows each group's rows and events and the results table: the
percentile times with their 95\% intervals, the difference with its 95\%
and 90\% intervals, and under it each note and warning by row.
\code{summary()} adds the call and each group's fit (log-likelihood,
coefficients, standard errors, z, p and the hazard ratio with its 95\%
interval). \code{as.data.frame()} gives \code{$results}. \code{plot()} draws
the two adjusted survival curves of one result as steps, with their
pointwise 95\% bands (\eqn{S \mp 1.96 \sqrt{V}}, within 0 and 1, as the
program's pictures draw them), the level \eqn{1 - p} as a dashed line and
each group's percentile time on it.
}
\usage{
\method{print}{coxpct}(x, digits = 5, ...)
\method{summary}{coxpct}(object, ...)
\method{print}{summary.coxpct}(x, digits = 4, ...)
\method{as.data.frame}{coxpct}(x, row.names = NULL, optional = FALSE, ...)
\method{plot}{coxpct}(x, which = 1L, col = c("#1f5f99", "#b03a2e"),
     xlab = "Time", ylab = "Survival", main = NULL, ...)
}
\arguments{
  \item{x, object}{a result of \code{\link{coxpct}}.}
  \item{digits}{significant digits of the numbers shown (the values in the
    result keep all of theirs).}
  \item{row.names, optional}{as for \code{\link{as.data.frame}};
    \code{row.names} replaces the rows' names.}
  \item{which}{the row of \code{$results} whose curves are drawn.}
  \item{col}{the colours of group 1 and group 2.}
  \item{xlab, ylab, main}{the axis labels and the title (by default p and
    the covariate set).}
  \item{...}{passed to \code{\link{plot.default}} by \code{plot()}; not
    used otherwise.}
}
\value{
\code{print()} and \code{plot()} return \code{x} invisibly;
\code{summary()} returns \code{object} with the class
\code{"summary.coxpct"} added; \code{as.data.frame()} a data frame.
}
\examples{
if (coxpct_available() && requireNamespace("survival", quietly = TRUE)) {
  r <- coxpct(survival::veteran, "time", "status", "trt",
              covariates = c("karno", "age"),
              at = data.frame(karno = c(60, 80), age = c(62, 60)))
  print(r, digits = 4)
  print(head(as.data.frame(r)))
  plot(r, which = 2, main = "Karnofsky score 80, aged 60")
}
}
