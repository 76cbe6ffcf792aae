/*
 * Runs a fit on six inline rows and passes its captured console text to printf, even when the run
 * throws; nothing is asserted.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "fit_support.h"
#include "tests/support/console_capture.h"
using namespace coxpct::testing;
TEST(Probe, Show) {
  {
  ConsoleCapture console;
  CoxFit f = CoxFit::from_rows({{1, 0, 1, 1, 2.5f},{2, 1, 1, 0, 1},{3, 0, 1, 1, 3},{4, 0, 1, 0, 0.5f},{5, 1, 1, 1, 2},{6, 0, 1, 1, 1}});
  f.iprint = 2; f.nclvar = 1; f.indcl = {4}; f.nef = 2;
  try { f.run(); } catch (...) {}
  printf("%s", console.text().c_str());
  }
}
