# The temporary data file: the needed columns of a data frame as CSV, every
# number written so that the program reads back the very double R holds.

# Powers of ten that doubles hold exactly, 10^0 to 10^22, by multiplication.
exact_powers_of_ten <- cumprod(c(1, rep(10, 22)))

# Whether each value is the double nearest to a decimal of at most 15
# significant digits: then "%.15g" writes that decimal and any correctly
# rounding reader gets the value back. The test is exact: m / 10^e (or
# m * 10^e) is one correctly rounded operation on exact operands, so it
# equals x only when x is the double nearest to the decimal m * 10^-e.
fifteen_digits_suffice <- function(x) {
  ok <- !is.finite(x) | x == 0
  a <- abs(x[!ok])
  e <- 14 - floor(log10(a))
  scale <- exact_powers_of_ten[pmin(abs(e), 22) + 1]
  up <- e >= 0
  m <- a
  m[up] <- round(a[up] * scale[up])
  m[!up] <- round(a[!up] / scale[!up])
  back <- m
  back[up] <- m[up] / scale[up]
  back[!up] <- m[!up] * scale[!up]
  ok[!ok] <- abs(e) <= 22 & m < 1e15 & back == a
  ok
}

# The shortest of "%.15g" and "%.17g" that reads back exactly, for each
# number; NA and NaN as "NA", which the program reads as missing.
number_text <- function(x) {
  if (is.integer(x)) return(ifelse(is.na(x), "NA", as.character(x)))
  short <- fifteen_digits_suffice(x)
  text <- sprintf("%.17g", x)
  text[short] <- sprintf("%.15g", x[short])
  text[is.na(x)] <- "NA"
  text
}

# A column as one sprintf() conversion and its argument: whole columns are
# formatted in one call per row block, never value by value.
column_conversion <- function(x) {
  if (is.logical(x)) x <- as.integer(x)
  if (is.integer(x)) return(list(format = "%d", value = x))
  if (is.numeric(x) && !is.object(x)) return(number_conversion(x))
  list(format = "%s", value = quoted_text(as.character(x)))
}

# Numbers with k decimals at most go as integers of units of 10^-k when
# they can ("309e-3" is 0.309, read as exactly as "0.309"): sprintf()
# writes an integer in less time than a double. Else as "%.15g" where that
# reads back exactly, and as "%.17g", which always does, where it does not.
# (A missing value would be written "NAe-3": a column with one goes as
# "%.15g", or as "%d" when whole.)
number_conversion <- function(x) {
  k <- decimal_places(x)
  if (is.na(k)) return(list(format = if (all(fifteen_digits_suffice(x))) "%.15g" else "%.17g", value = x))
  m <- round(x * exact_powers_of_ten[k + 1L])
  integers <- (k == 0L || !anyNA(x)) &&
    all(is.na(x) | (is.finite(x) & abs(m) <= .Machine$integer.max & !(x == 0 & 1 / x < 0)))
  if (!integers) return(list(format = "%.15g", value = x))
  list(format = if (k == 0L) "%d" else sprintf("%%de-%d", k), value = as.integer(m))
}

# The fewest decimal places k, 0 to 15, that hold every finite value: each
# the double nearest to an integer m of units of 10^-k (m / 10^k, one
# correctly rounded division, equals it) with |m| < 10^15, a decimal of at
# most 15 significant digits; NA where there is none. The first values
# find the least k quickly, all of them confirm it.
decimal_places <- function(x) {
  x <- x[is.finite(x)]
  fits <- function(values, k) {
    m <- round(values * exact_powers_of_ten[k + 1L])
    all(abs(m) < 1e15 & m / exact_powers_of_ten[k + 1L] == values)
  }
  first <- utils::head(x, 1000L)
  k <- 0L
  while (k <= 15L && !fits(first, k)) k <- k + 1L
  while (k <= 15L && !fits(x, k)) k <- k + 1L
  if (k > 15L) NA_integer_ else k
}

# Text fields in double quotes (inner quotes doubled), so that separators,
# quotes, line breaks and outer blanks stay in the value; missing as NA.
quoted_text <- function(x) {
  x <- enc2utf8(x)
  text <- paste0("\"", gsub("\"", "\"\"", x, fixed = TRUE), "\"")
  text[is.na(x)] <- "NA"
  text
}

# sprintf() takes at most 100 arguments: the columns go in blocks.
csv_lines <- function(conversions) {
  blocks <- split(conversions, ceiling(seq_along(conversions) / 90))
  pieces <- lapply(blocks, function(block) {
    formats <- paste(vapply(block, `[[`, "", "format"), collapse = ",")
    # Unnamed: do.call() would turn the columns' names into symbols, which
    # a locale without their letters cannot spell.
    do.call(sprintf, c(list(formats), unname(lapply(block, `[[`, "value"))))
  })
  do.call(paste, c(unname(pieces), sep = ","))
}

# The names of the temporary file's columns: each column's own name, unless
# the program's command line cannot carry it (a comma or "=" splits its
# lists, outer blanks are lost), then a readable stand-in not otherwise used.
column_aliases <- function(columns) {
  carried <- nzchar(columns) & !grepl("[,=]|^[[:space:]]|[[:space:]]$", columns)
  aliases <- columns
  for (i in which(!carried)) {
    base <- gsub("[,=]", ".", trimws(columns[i]))
    if (!nzchar(base)) base <- "column"
    candidate <- base
    k <- 0L
    while (candidate %in% aliases[-i]) {
      k <- k + 1L
      candidate <- paste0(base, ".", k)
    }
    aliases[i] <- candidate
  }
  stats::setNames(aliases, columns)
}

# Rows in blocks of at least this many values are written side by side by
# forked processes, `getOption("coxpct.cores")` of them (default: half the
# processors, from 1 to 8): formatting numbers is the one cost of the call
# that grows with the data, and it needs no other process's results.
values_per_block <- 250000

write_rows <- function(data, rows, path) {
  con <- file(path, open = "ab")
  on.exit(close(con))
  if (length(rows) > 0L) {
    block <- lapply(data, function(column) column[rows])
    writeLines(csv_lines(lapply(block, column_conversion)), con, useBytes = TRUE)
  }
}

cores <- function() {
  as.integer(getOption("coxpct.cores", max(1L, min(8L, parallel::detectCores() %/% 2L, na.rm = TRUE))))
}

row_blocks <- function(rows, columns) {
  count <- max(1L, min(cores(), floor(rows * columns / values_per_block)))
  if (count == 1L) return(list(seq_len(rows)))
  split(seq_len(rows), cut(seq_len(rows), count, labels = FALSE))
}

# Writes `columns` of `data` to `path` under their aliases, in UTF-8.
write_data_file <- function(data, columns, aliases, path) {
  con <- file(path, open = "wb")
  writeLines(paste(quoted_text(aliases[columns]), collapse = ","), con, useBytes = TRUE)
  close(con)
  # By [[ ]], which data frames, tibbles and data.tables all read alike.
  data <- stats::setNames(lapply(columns, function(name) data[[name]]), columns)
  blocks <- row_blocks(length(data[[1]]), length(columns))
  if (length(blocks) == 1L) {
    write_rows(data, blocks[[1]], path)
    return(invisible(path))
  }
  parts <- file.path(dirname(path), sprintf("rows-%d.csv", seq_along(blocks)))
  written <- parallel::mclapply(seq_along(blocks), function(b) {
    write_rows(data, blocks[[b]], parts[b])
    TRUE
  }, mc.cores = length(blocks))
  failed <- !vapply(written, isTRUE, logical(1))
  if (any(failed)) stop("the data could not be written: ", paste(unlist(written[failed]), collapse = "; "))
  if (!all(file.append(path, parts))) stop("the data could not be written to ", path)
  unlink(parts)
  invisible(path)
}
