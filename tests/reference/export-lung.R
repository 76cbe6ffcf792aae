# Writes the lung cancer data of R's survival package, as it ships it, to
# tests/reference/data/lung.csv: the fixture on which the R and Python front
# ends are held to the program's own figures. Run from the source tree:
#   Rscript tests/reference/export-lung.R
write.csv(survival::lung, "tests/reference/data/lung.csv", row.names = FALSE)
