# Reference figures for tests/cox/aliasing_test.cpp: the six subjects of
# the information-free fixture, fitted with Breslow ties, with and without
# covariate 2. Run with
#   Rscript tests/cox/data/uninformative.R > tests/cox/data/uninformative_figures.txt
library(survival)
d <- data.frame(time   = c(1, 2, 3, 4, 5, 6),
                status = c(0, 1, 1, 0, 1, 0),
                x1     = c(1.10, 0.20, 1.36, -0.50, 0.40, -0.29),
                x2     = c(1, 0, 0, 0, 0, 0))
show <- function(label, fit) {
  cat(label, "\n")
  cat(sprintf("  log-likelihood %.7g\n", fit$loglik[2]))
  b <- coef(fit)
  se <- sqrt(diag(vcov(fit, complete = TRUE)))
  for (j in seq_along(b)) {
    cat(sprintf("  %s coefficient %.7g standard error %.7g\n",
                names(b)[j], b[j], se[j]))
  }
}
show("both covariates", coxph(Surv(time, status) ~ x1 + x2, data = d, ties = "breslow"))
show("covariate 1 only", coxph(Surv(time, status) ~ x1, data = d, ties = "breslow"))
