# Reference figures for the double-precision fits of tests/cox/double_fit_test.cpp:
# each treatment group of the veteran trial in tests/cox/data/veteran.txt
# (time, event 1 = death, an unread 0, karno, age, diagtime; rows 1-69
# treatment 1, rows 70-137 treatment 2), fitted with Breslow ties, without
# the merging of nearly equal times, and iterated until the relative change
# of the log-likelihood is far below the figures' 1e-9. Run with
#   Rscript tests/cox/data/veteran_double.R > tests/cox/data/veteran_double_figures.txt
library(survival)
d <- read.table("tests/cox/data/veteran.txt",
                col.names = c("time", "event", "unread", "karno", "age", "diagtime"))
d$group <- ifelse(seq_len(nrow(d)) <= 69, 1, 2)
cat("# survival", as.character(packageVersion("survival")), "\n")
cat("# group name value\n")
for (g in 1:2) {
  fit <- coxph(Surv(time, event) ~ karno + age + diagtime, data = d[d$group == g, ],
               ties = "breslow", control = coxph.control(eps = 1e-12, toler.chol = 1e-13, iter.max = 100,
                                                          timefix = FALSE))
  cat(sprintf("%d loglik %.17g\n", g, fit$loglik[2]))
  b <- coef(fit)
  se <- sqrt(diag(vcov(fit)))
  for (j in seq_along(b)) {
    cat(sprintf("%d coef_%s %.17g\n", g, names(b)[j], b[j]))
    cat(sprintf("%d se_%s %.17g\n", g, names(b)[j], se[j]))
  }
}
