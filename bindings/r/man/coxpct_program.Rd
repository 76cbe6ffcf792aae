\name{coxpct_program}
\alias{coxpct_program}
\alias{coxpct_available}
\title{The coxpct program that coxpct() runs}
\description{
\code{coxpct_program()} finds the program: \code{program} when given, else
the path in the \env{COXPCT} environment variable, else \command{coxpct} on
the \env{PATH}. It checks once per session that \command{coxpct --version}
names version 0.1.0 or later, the oldest whose named-column mode, result
table and result file this package reads. \code{coxpct_available()} says
whether that succeeds.
}
\usage{
coxpct_program(program = NULL)
coxpct_available(program = NULL)
}
\arguments{
  \item{program}{the path of the program, or \code{NULL}.}
}
\value{
\code{coxpct_program()}: the program's path; an error of class
\code{c("coxpct_not_found", "coxpct_error")} that says how to install the
program when it is not found or too old. \code{coxpct_available()}:
\code{TRUE} or \code{FALSE}.
}
\section{Installing the program}{
From the program's source tree, \command{make install} (under
\file{/usr/local}, or \code{make install PREFIX=$HOME/.local}), or
\command{make package} and then \command{sudo apt-get install
./coxpct_*.deb}.
}
\examples{
if (coxpct_available()) print(coxpct_program())
}
