"""The coverage study's own machinery, held to closed forms: a table of
coverage is only as good as the censoring and the truths it was drawn
with.

    python3 tests/scripts/coverage_study_test.py [path/to/scripts/coverage-study]
"""

import importlib.machinery
import json
import math
import os
import sys
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "coverage-study")


def load_study(path):
    # The script has no .py suffix, so it is loaded by its path.
    loader = importlib.machinery.SourceFileLoader("coverage_study", path)
    module = types.ModuleType(loader.name)
    module.__file__ = path
    loader.exec_module(module)
    return module


study = None


class CensoringCalibration(unittest.TestCase):
    # Exponential times of rate r, no covariate effect: for C ~ U(0, a),
    # P(C < T) = (1 - exp(-r a)) / (r a).
    RATE = 0.5
    EXPONENTIAL = (1.0 / RATE, 1.0, (0.0, 0.0))

    def exponential(self):
        return study.proportional(*self.EXPONENTIAL)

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
        model = study.proportional(10.0, 1.5, (0.5, -0.5))
        shares = [study.censored_share(model, a) for a in (1.0, 5.0, 20.0, 100.0)]
        self.assertEqual(shares, sorted(shares, reverse=True))
        self.assertLess(study.follow_up_end(model, 0.5), study.follow_up_end(model, 0.25))

    def test_covariates_spread_the_population_curve(self):
        # With a covariate effect the population curve is a normal mixture
        # of the conditional ones: at t = scale, E exp(-exp(s Z)) for
        # Z ~ N(0, 1), here against a fine midpoint sum of its own.
        model = study.proportional(3.0, 1.3, (0.6, 0.8))
        steps = 200000
        width = 16.0 / steps
        reference = 0.0
        for i in range(steps):
            z = -8.0 + (i + 0.5) * width
            reference += math.exp(-math.exp(z)) * math.exp(-0.5 * z * z) * width
        reference /= math.sqrt(2.0 * math.pi)
        self.assertAlmostEqual(study.population_survival(model, 3.0), reference, delta=1e-9)


class TrueTimes(unittest.TestCase):
    def test_proportional_hazards_percentile_is_the_closed_form(self):
        for point, z in study.POINTS.items():
            for p in study.P_VALUES:
                with self.subTest(point=point, p=p):
                    self.assertAlmostEqual(study.GROUP2.percentile_time(p, z),
                                           study.closed_form_percentile(study.GROUP2, p, z), delta=1e-12)

    def test_changing_effects_reach_the_level_at_the_true_time(self):
        # The inversion walks the pieces; the survival from the hazard
        # itself shares none of that code.
        for model in (study.GROUP1_WANING, study.GROUP1_REVERSING):
            for z in ((0.0, 0.0), (-2.5, 0.0), (3.5, 1.0)):
                for p in (0.25, 0.75):
                    with self.subTest(model=model.pieces[1], z=z, p=p):
                        tp = model.percentile_time(p, z)
                        self.assertAlmostEqual(model.survival(tp, z), 1.0 - p, delta=1e-12)
                        self.assertAlmostEqual(study.survival_by_hazard(model, tp, z, steps=4000), 1.0 - p,
                                               delta=2e-4)

    def test_the_effect_wanes_to_zero_and_reverses(self):
        late = study.NON_PH_UNTIL + 1.0
        self.assertEqual(study.GROUP1_WANING.pieces[-1][1][0], 0.0)
        self.assertEqual(study.GROUP1_REVERSING.pieces[-1][1][0], -0.5)
        # After the change, z1 does nothing to the waning group's hazard.
        for model, ratio in ((study.GROUP1_WANING, 1.0), (study.GROUP1_REVERSING, math.exp(-0.5))):
            start = model.cumulative_hazard(late, (0.0, 0.0))
            moved = model.cumulative_hazard(late + 1.0, (1.0, 0.0)) - model.cumulative_hazard(late, (1.0, 0.0))
            still = model.cumulative_hazard(late + 1.0, (0.0, 0.0)) - start
            self.assertAlmostEqual(moved / still, ratio, delta=1e-12)

    def test_the_changing_models_integrate_as_the_proportional_one_with_equal_pieces(self):
        # The product rule over (z1, z2) against the one normal integral.
        steps = study.GroupModel(10.0, 1.5, ((0.0, (0.5, -0.5)), (4.0, (0.5, -0.5)), (9.0, (0.5, -0.5))))
        for t in (0.5, 5.0, 12.0, 40.0):
            with self.subTest(t=t):
                self.assertAlmostEqual(study.population_survival(steps, t),
                                       study.population_survival(study.GROUP1, t), delta=1e-10)

    def test_rounded_times_leave_a_small_offset_at_whole_units(self):
        for p in study.P_VALUES:
            tp = study.GROUP1.percentile_time(p, (0.0, 0.0))
            self.assertLess(abs(study.interpolated_limit(study.GROUP1, (0.0, 0.0), p, 1.0) - tp), 0.05)
            self.assertLess(abs(study.interpolated_limit(study.GROUP1, (0.0, 0.0), p, 0.01) - tp), 1e-5)


class Replicates(unittest.TestCase):
    def test_each_replicate_has_its_own_stream(self):
        first = study.draw_subjects(7, 20, 3)
        self.assertEqual(first, study.draw_subjects(7, 20, 3))
        self.assertNotEqual(first, study.draw_subjects(7, 20, 4))
        self.assertNotEqual(first, study.draw_subjects(8, 20, 3))

    def test_ties_round_the_same_data_up(self):
        subjects = study.draw_subjects(7, 30, 0)
        ends = study.follow_up_ends(study.DataCell("ph", 30, 0.25))
        plain = study.observed_rows(study.SCENARIOS["ph"], subjects, ends)
        tied = study.observed_rows(study.SCENARIOS["ties5"], subjects, ends)
        for rows, rounded in zip(plain, tied):
            for (t, e, z1, z2), (r, f, y1, y2) in zip(rows, rounded):
                self.assertEqual((e, z1, z2), (f, y1, y2))
                self.assertEqual(r, 5.0 * math.ceil(t / 5.0))


class Tally(unittest.TestCase):
    def record(self, lower, upper, warnings=()):
        intervals = {name: None for name in study.INTERVAL_NAMES}
        intervals["diff95"] = intervals["exact95"] = (lower, upper)
        return {"outcome": "reported", "tp1": 8.0, "tp2": 6.0, "diff": 2.0, "intervals": intervals,
                "warnings": list(warnings), "tail": [None, None]}

    def test_coverage_misses_and_catches_are_counted(self):
        cell = study.DataCell("ph", 50, 0.0)
        tally = study.CellTally(cell, study.follow_up_ends(cell), "centre", 0.5, "baseline")
        truth = tally.truth["diff"]
        facts = [{"censored": 0.0, "tied_events": 0.0, "last_time": 99.0, "z1_range": (-3.0, 3.0)}] * 2
        tally.add(facts, self.record(truth - 1.0, truth + 1.0))
        tally.add(facts, self.record(truth + 0.5, truth + 2.0, [("sparse_tail", None, 1)]))
        tally.add(facts, self.record(truth - 2.0, truth - 0.5))
        line = json.loads(json.dumps(tally.line()))
        diff = line["intervals"]["diff95"]
        self.assertEqual((diff["given"], diff["covered"], diff["below"], diff["above"], diff["caught"]),
                         (3, 1, 1, 1, 1))
        self.assertEqual((diff["unwarned_given"], diff["unwarned_covered"]), (2, 1))
        self.assertEqual(line["warnings"]["sparse_tail"]["diff95"], {"given": 1, "covered": 0, "caught": 1})
        self.assertEqual(line["empty"], {"both_times": 3, "diff90": 3, "exact90": 3, "grid95": 3, "grid90": 3})
        self.assertEqual(study.fmt_share(study.coverage_of([line], "diff95")), "0.333 (0.272)")
        header = {"command": "test", "revision": "r", "program": "coxpct", "replicates": 3,
                  "arms": {"baseline": ""}, "seconds": 1.0, "jobs": 1}
        self.assertIn("0.333 (0.272)", study.render([(header, [line])]))


if __name__ == "__main__":
    study = load_study(sys.argv.pop(1) if len(sys.argv) > 1 else SCRIPT)
    unittest.main()
