library(testthat)
library(coxpct)

test_check("coxpct")
