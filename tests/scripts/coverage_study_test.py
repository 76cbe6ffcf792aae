"""The coverage study's own machinery, held to closed forms: a table of
coverage is only as good as the censoring and the truths it was drawn
with.

    python3 tests/scripts/coverage_study_test.py [path/to/scripts/coverage-study]
"""

import importlib.machinery
import importlib.util
import math
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "coverage-study")


def load_study(path):
    loader = importlib.machinery.SourceFileLoader("coverage_study", path)
    spec = importlib.util.spec_from_loader("coverage_study", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


study = None


class CensoringCalibration(unittest.TestCase):
    # Exponential times of rate r, no covariate effect: for C ~ U(0, a),
    # P(C < T) = (1 - exp(-r a)) / (r a).
    RATE = 0.5
    EXPONENTIAL = dict(scale=1.0 / RATE, shape=1.0, beta=(0.0, 0.0))

    def exponential(self):
        return study.GroupModel(**self.EXPONENTIAL)

    def closed_form(self, a):
        return (1.0 - math.exp(-self.RATE * a)) / (self.RATE * a)

    def test_censored_share_is_the_probability_that_censoring_comes_first(self):
        for a in (0.05, 0.5, 2.0, 10.0, 200.0):
            with self.subTest(a=a):
                self.assertAlmostEqual(study.censored_share(self.exponential(), a),
                                       self.closed_form(a), delta=1e-12)

    def test_follow_up_end_censors_the_share_asked(self):
        for share in (0.1, 0.25, 0.5, 0.9):
            with self.subTest(share=share):
                a = study.follow_up_end(self.exponential(), share)
                self.assertAlmostEqual(self.closed_form(a), share, delta=1e-10)

    def test_more_follow_up_censors_fewer(self):
        # The old calibration computed the share of events, which grows
        # with the follow-up; the share censored must fall.
        model = study.GroupModel(scale=10.0, shape=1.5, beta=(0.5, -0.5))
        shares = [study.censored_share(model, a) for a in (1.0, 5.0, 20.0, 100.0)]
        self.assertEqual(shares, sorted(shares, reverse=True))
        self.assertLess(study.follow_up_end(model, 0.5), study.follow_up_end(model, 0.25))

    def test_covariates_spread_the_population_curve(self):
        # With a covariate effect the population curve is a normal mixture
        # of the conditional ones: at t = scale, E exp(-exp(s Z)) for
        # Z ~ N(0, 1), here against a fine midpoint sum of its own.
        model = study.GroupModel(scale=3.0, shape=1.3, beta=(0.6, 0.8))
        steps = 200000
        width = 16.0 / steps
        reference = 0.0
        for i in range(steps):
            z = -8.0 + (i + 0.5) * width
            reference += math.exp(-math.exp(z)) * math.exp(-0.5 * z * z) * width
        reference /= math.sqrt(2.0 * math.pi)
        self.assertAlmostEqual(study.population_survival(model, 3.0), reference, delta=1e-9)


if __name__ == "__main__":
    study = load_study(sys.argv.pop(1) if len(sys.argv) > 1 else SCRIPT)
    unittest.main()
