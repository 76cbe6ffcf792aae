# The two commands of a fresh machine:
#   make demo    build coxpct alone (with only what building it needs) and
#                run it on the bundled veteran trial example
#   make check   build everything and run every test: the plain build, the
#                same suite under AddressSanitizer and UBSan, a short run of
#                every fuzz target over its seed corpus, the Debian
#                package built, listed and run, the READMEs checked
#                against the tree and the program, and the R and Python
#                front ends checked against the freshly built program
# Installing:
#   make install [PREFIX=/usr/local] [DESTDIR=...]
#                the program, its manual page, the README, the example and
#                the copyright file
#   make uninstall [PREFIX=/usr/local] [DESTDIR=...]
#                removes what make install put there
#   make install-r [R_LIBRARY=...]
#                the R package coxpct (bindings/r) into R's library
#   make install-python [PYTHON=...] [PIP_OPTIONS=...]
#                the Python package coxpct (bindings/python) with pip, offline
#   make package the Debian package coxpct_VERSION_ARCH.deb, here
# And for a longer hunt:
#   make fuzz    run every fuzz target for FUZZ_SECONDS (60) seconds each
# And with R:
#   make reference  write the reference fixtures and figures of
#                tests/reference again with R's survival package (the tests
#                read the committed files and never run R)
BUILD         ?= build
PROGRAM_BUILD ?= build-program
ASAN_BUILD    ?= build-asan
FUZZ_BUILD    ?= build-fuzz
PACKAGE_BUILD ?= build-package
BINDINGS_BUILD ?= $(BUILD)/bindings
PREFIX        ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# The front ends' Python: Debian's, for which python3-pytest, python3-pandas
# and python3-setuptools install (a python3 of pyenv on the PATH has none of
# them).
PYTHON      ?= /usr/bin/python3
R_LIBRARY   ?=
PIP_OPTIONS ?=

FUZZ_CXX           ?= clang++
FUZZ_SECONDS       ?= 60
FUZZ_CHECK_SECONDS ?= 5
FUZZ_TARGETS       ?= $(notdir $(basename $(wildcard fuzz/*_fuzz.cpp)))

# A sanitizer report must never pass for the program's own exit status 1 or
# 2, so the sanitizers end a process with a status of their own.
SANITIZER_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
                UBSAN_OPTIONS=exitcode=86:print_stacktrace=1:halt_on_error=1

# The builds below print CMake's progress; the directory changes of the
# make that CMake runs inside them say nothing.
MAKEFLAGS += --no-print-directory

# Only the program: with the tests and benchmarks off their libraries are
# not even looked for, so that the program builds where they are not
# installed.
PROGRAM_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DCOXPCT_TESTS=OFF -DCOXPCT_BENCH=OFF

.PHONY: all deps deps-build deps-package deps-bindings build program demo install uninstall \
        install-r install-python package check check-plain check-asan check-fuzz check-package \
        check-docs check-bindings fuzz fuzz-build bench reference clean

all: build

deps-build:
	@scripts/ensure-deps.sh build

deps-package:
	@scripts/ensure-deps.sh package

deps:
	@scripts/ensure-deps.sh check

deps-bindings:
	@scripts/ensure-deps.sh bindings

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCOXPCT_TESTS=ON -DCOXPCT_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

program: deps-build
	@cmake -S . -B $(PROGRAM_BUILD) $(PROGRAM_OPTIONS) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(PROGRAM_BUILD) -j $(JOBS) --target coxpct coxpct_man_page

demo: program
	$(PROGRAM_BUILD)/app/coxpct --data examples/veteran/data_in.txt < examples/veteran/answers.txt

# DESTDIR, when set, is put before PREFIX (staged installs).
install: program
	cmake --install $(PROGRAM_BUILD) --prefix $(PREFIX)

# The files the installation under the same PREFIX (and DESTDIR) puts in
# place, learnt by staging it afresh, so no record of the install is kept.
uninstall: program
	@cmake --build $(PROGRAM_BUILD) --target uninstall

# The front ends; each needs the program (make install, or the package).
install-r: deps-bindings
	R CMD INSTALL $(if $(R_LIBRARY),--library=$(R_LIBRARY)) bindings/r

# pip builds in the folder it installs from: a copy keeps the tree clean.
# Debian's own python3 refuses packages outside apt: give PYTHON of a
# virtual environment, or PIP_OPTIONS="--user --break-system-packages".
install-python: deps-bindings
	@copy=$$(mktemp -d) && trap 'rm -rf "$$copy"' EXIT && cp -r bindings/python "$$copy/" && \
	  $(PYTHON) -m pip install --no-build-isolation --no-deps $(PIP_OPTIONS) "$$copy/python"

# The package installs under /usr, whatever PREFIX says.
package: deps-package
	@cmake -S . -B $(PACKAGE_BUILD) $(PROGRAM_OPTIONS) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@rm -rf $(PACKAGE_BUILD)/packages coxpct_*.deb
	@cd $(PACKAGE_BUILD) && cpack -G DEB -B packages >/dev/null
	@cp $(PACKAGE_BUILD)/packages/coxpct_*.deb .
	@ls coxpct_*.deb

check: check-plain check-asan check-fuzz check-package check-docs check-bindings

check-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with assertions on and every access and
# every undefined operation checked.
check-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCOXPCT_SANITIZE=ON -DCOXPCT_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCOXPCT_FUZZ=ON \
	       -DCOXPCT_BENCH=OFF -DCOXPCT_WERROR=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) --target $(FUZZ_TARGETS) -j $(JOBS)

# A few seconds per target over the committed seeds; what it finds is kept
# in the build tree, never in fuzz/corpus/.
# The targets run side by side, so this takes FUZZ_CHECK_SECONDS in all.
check-fuzz: fuzz-build
	@pids=""; for t in $(FUZZ_TARGETS); do \
	  fuzz/run-target.sh $(FUZZ_BUILD) $$t $(FUZZ_CHECK_SECONDS) check & pids="$$pids $$!"; \
	done; failed=0; for p in $$pids; do wait $$p || failed=1; done; exit $$failed

# The package built from scratch, its contents listed, unpacked into a
# temporary root and its program run from there; built and checked under
# the most open and the most closed umask, which must not change its modes.
check-package: deps-package
	@for mask in 000 077; do \
	  (umask $$mask && $(MAKE) package >/dev/null && scripts/check-package.sh coxpct_*.deb) || exit 1; \
	done

# Every path, make target and coxpct command the READMEs show, after the
# build and `make demo`'s program (last in `make check`, so that the
# sanitizer, fuzzing and package folders they name are there too).
check-docs: build program
	@scripts/check-docs

# Both front ends against the program just built: R CMD check of the R
# package (its examples and testthat tests; a warning fails as an error
# does), then the Python package installed offline into a virtual
# environment that sees Debian's packages, and its pytest tests run on the
# installed copy.
BINDINGS_ENV = COXPCT=$(abspath $(BUILD))/app/coxpct COXPCT_SOURCE_DIR=$(CURDIR)
# R CMD check looks for the package's dependencies in R's repositories as
# well: an empty one of its own keeps it off the network.
check-bindings: build deps-bindings
	@rm -rf $(BINDINGS_BUILD) && mkdir -p $(BINDINGS_BUILD)/no-repository/src/contrib
	@: > $(BINDINGS_BUILD)/no-repository/src/contrib/PACKAGES
	@echo 'options(repos = c(none = "file://$(abspath $(BINDINGS_BUILD))/no-repository"))' \
	  > $(BINDINGS_BUILD)/profile.R
	cd $(BINDINGS_BUILD) && R CMD build $(CURDIR)/bindings/r >/dev/null && \
	  $(BINDINGS_ENV) R_PROFILE_USER=$(abspath $(BINDINGS_BUILD))/profile.R _R_CHECK_FORCE_SUGGESTS_=true \
	  R CMD check --no-manual coxpct_*.tar.gz
	@grep -Eq '^Status: (OK|[0-9]+ NOTEs?)$$' $(BINDINGS_BUILD)/coxpct.Rcheck/00check.log || \
	  { echo "R CMD check of bindings/r did not pass cleanly"; exit 1; }
	@$(PYTHON) -m venv --system-site-packages $(BINDINGS_BUILD)/venv
	@cp -r bindings/python $(BINDINGS_BUILD)/python-source
	@$(BINDINGS_BUILD)/venv/bin/python -m pip install --quiet --no-build-isolation --no-deps --no-index \
	  $(BINDINGS_BUILD)/python-source
	cd $(BINDINGS_BUILD) && $(BINDINGS_ENV) PYTHONDONTWRITEBYTECODE=1 \
	  venv/bin/python -m pytest -p no:cacheprovider -q $(CURDIR)/bindings/python/tests

fuzz: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	  fuzz/run-target.sh $(FUZZ_BUILD) $$t $(FUZZ_SECONDS) hunt || exit 1; \
	done

bench: build
	@for b in $(BUILD)/bench/*_bench; do $$b; done

reference:
	@scripts/ensure-deps.sh reference
	Rscript tests/reference/make-figures.R

clean:
	rm -rf $(BUILD) $(PROGRAM_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) coxpct_*.deb
