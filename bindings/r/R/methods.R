# print(), summary(), as.data.frame() and plot() of a coxpct result.

group_label <- function(x, g) {
  value <- x$groups$value[g]
  column <- field(x$inputs, "group", default = NA)
  if (is.na(column)) sprintf("group %d", g) else sprintf("%s = %s", column, value)
}

# The results' columns of the covariate values (at_ and the covariate's
# name), named by the covariates.
covariate_columns <- function(x) {
  covariates <- as.character(field(x$inputs, "covariates", default = character()))
  columns <- stats::setNames(paste0("at_", covariates), covariates)
  columns[columns %in% names(x$results)]
}

# "age=60, ph.ecog=1" for each row of `rows`.
settings_text <- function(rows, at) {
  do.call(paste, c(Map(function(name, column) paste0(name, "=", shown_number(rows[[column]], 6L)),
                       names(at), at), sep = ", "))
}

shown_number <- function(v, digits) ifelse(is.na(v), "-", as.character(signif(v, digits)))

# "(1.8398, 4.3368)", or "-" where there are no limits.
limits_text <- function(lower, upper, digits) {
  ifelse(is.na(lower) & is.na(upper), "-",
         sprintf("(%s, %s)", shown_number(lower, digits), shown_number(upper, digits)))
}

# The results as the program's report lays them out: the covariate set, p,
# each group's time with its 95% interval, the difference with both.
results_display <- function(x, digits) {
  r <- x$results
  column <- function(name) if (name %in% names(r)) r[[name]] else rep(NA_real_, nrow(r))
  at <- covariate_columns(x)
  settings <- if (length(at)) settings_text(r, at) else rep("", nrow(r))
  shown <- cbind(settings, shown_number(column("p"), 6L))
  for (g in 1:2) {
    key <- paste0("group", g)
    shown <- cbind(shown, shown_number(column(paste0(key, "_time")), digits),
                   limits_text(column(paste0(key, "_lower95")), column(paste0(key, "_upper95")), digits))
  }
  shown <- cbind(shown, shown_number(column("difference"), digits),
                 limits_text(column("lower95"), column("upper95"), digits),
                 limits_text(column("lower90"), column("upper90"), digits))
  dimnames(shown) <- list(rep("", nrow(r)), c(if (length(at)) "covariates" else "", "p",
                                              group_label(x, 1), "95% CI", group_label(x, 2), "95% CI",
                                              "difference", "95% CI", "90% CI"))
  shown
}

# The notes and warnings under the table, a line each, by row number.
result_notes <- function(x) {
  r <- x$results
  notes <- character()
  for (k in seq_len(nrow(r))) {
    for (text in c(if ("note" %in% names(r)) r$note[k], if ("warning_text" %in% names(r)) r$warning_text[k])) {
      if (!is.na(text) && nzchar(text)) notes <- c(notes, sprintf("  row %d: %s", k, text))
    }
  }
  notes
}

print_results <- function(x, digits) {
  cat(sprintf("percentile times with 95%% intervals and their difference (%s - %s), %s limits:\n",
              group_label(x, 1), group_label(x, 2), field(x$inputs, "limits", default = "the program's")))
  print(results_display(x, digits), quote = FALSE, right = TRUE)
  notes <- result_notes(x)
  if (length(notes)) cat(notes, sep = "\n")
}

print_groups <- function(x) {
  for (g in 1:2) {
    cat(sprintf("group %d (%s): %s rows, %s used, %s events\n", g, group_label(x, g),
                x$groups$rows[g], x$groups$used[g], x$groups$events[g]))
  }
}

print.coxpct <- function(x, digits = 5, ...) {
  cat("coxpct", if (length(x$program$version)) x$program$version, "\n")
  print_groups(x)
  cat("\n")
  print_results(x, digits)
  invisible(x)
}

summary.coxpct <- function(object, ...) structure(object, class = c("summary.coxpct", class(object)))

print.summary.coxpct <- function(x, digits = 4, ...) {
  if (!is.null(x$call)) cat("Call:\n", paste(deparse(x$call), collapse = "\n"), "\n\n", sep = "")
  print_groups(x)
  for (g in 1:2) {
    fit <- x$fits[x$fits$group == g, c("covariate", "coef", "se", "z", "p", "exp_coef", "lower95", "upper95")]
    cat(sprintf("\ngroup %d (%s): log-likelihood %s\n", g, group_label(x, g),
                format(x$groups$log_likelihood[g], digits = 10)))
    if (nrow(fit)) print(fit, row.names = FALSE, digits = digits) else cat("no covariates: the product-limit curve\n")
  }
  cat("\n")
  print_results(x, digits + 1L)
  invisible(x)
}

as.data.frame.coxpct <- function(x, row.names = NULL, optional = FALSE, ...) {
  results <- x$results
  if (!is.null(row.names)) rownames(results) <- row.names
  results
}

# The two adjusted curves of result `which` with their pointwise 95% bands
# (S -/+ 1.96 sqrt(variance), within 0 and 1, as the program's pictures
# draw them), the level 1 - p and both percentile times on it.
plot.coxpct <- function(x, which = 1L, col = c("#1f5f99", "#b03a2e"), xlab = "Time", ylab = "Survival",
                        main = NULL, ...) {
  if (which < 1L || which > nrow(x$results)) stop("`which` is a row of the results, 1 to ", nrow(x$results))
  curves <- x$curves[[which]]
  drawn <- Filter(Negate(is.null), curves)
  if (length(drawn) == 0L) stop("result ", which, " has no curves")
  row <- x$results[which, , drop = FALSE]
  end <- max(vapply(drawn, function(curve) max(c(0, curve$time), na.rm = TRUE), numeric(1)))
  if (is.null(main)) main <- result_title(x, which)
  plot(NA, xlim = c(0, end), ylim = c(0, 1), xlab = xlab, ylab = ylab, main = main, ...)
  for (g in 1:2) {
    curve <- curves[[g]]
    if (is.null(curve)) next
    steps <- c(0, curve$time)
    value <- c(1, curve$survival)
    half <- 1.96 * sqrt(c(0, curve$variance))
    edges <- c(rbind(steps, c(steps[-1], end)))
    if (all(is.finite(half))) {
      polygon(c(edges, rev(edges)), c(rep(pmin(1, value + half), each = 2), rev(rep(pmax(0, value - half), each = 2))),
              col = adjustcolor(col[g], alpha.f = 0.16), border = NA)
    }
    lines(c(steps, end), c(value, value[length(value)]), type = "s", col = col[g], lwd = 1.5)
  }
  level <- row$level
  if (!is.null(level) && !is.na(level)) {
    abline(h = level, lty = 2, col = "grey40")
    for (g in 1:2) {
      time <- row[[paste0("group", g, "_time")]]
      if (!is.null(time) && !is.na(time)) {
        segments(time, 0, time, level, lty = 3, col = col[g])
        points(time, level, pch = 19, col = col[g])
      }
    }
  }
  legend("topright", legend = c(group_label(x, 1), group_label(x, 2)), col = col, lty = 1, lwd = 1.5, bty = "n")
  invisible(x)
}

result_title <- function(x, which) {
  row <- x$results[which, , drop = FALSE]
  at <- covariate_columns(x)
  settings <- if (length(at)) settings_text(row, at)
  paste0("p = ", row$p, if (!is.null(settings)) paste0(" at ", settings))
}
