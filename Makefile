# The two commands of a fresh machine:
#   make demo    build coxpct and run it on the bundled veteran trial example
#   make check   build everything and run every test: the plain build, the
#                same suite under AddressSanitizer and UBSan, and a short run
#                of every fuzz target over its seed corpus
# And for a longer hunt:
#   make fuzz    run every fuzz target for FUZZ_SECONDS (60) seconds each
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_CXX           ?= clang++
FUZZ_SECONDS       ?= 60
FUZZ_CHECK_SECONDS ?= 5
FUZZ_TARGETS       ?= $(notdir $(basename $(wildcard fuzz/*_fuzz.cpp)))

# A sanitizer report must never pass for the program's own exit status 1 or
# 2, so the sanitizers end a process with a status of their own.
SANITIZER_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
                UBSAN_OPTIONS=exitcode=86:print_stacktrace=1:halt_on_error=1

.PHONY: all deps build demo check check-plain check-asan check-fuzz \
        fuzz fuzz-build bench clean

all: build

deps:
	@scripts/ensure-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/driver/coxpct --data examples/veteran/data_in.txt < examples/veteran/answers.txt

check: check-plain check-asan check-fuzz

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
	@cmake --build $(FUZZ_BUILD) --target $(FUZZ_TARGETS) -j $(JOBS) -- --no-print-directory

# A few seconds per target over the committed seeds; what it finds is kept
# in the build tree, never in fuzz/corpus/.
# The targets run side by side, so this takes FUZZ_CHECK_SECONDS in all.
check-fuzz: fuzz-build
	@pids=""; for t in $(FUZZ_TARGETS); do \
	  fuzz/run-target.sh $(FUZZ_BUILD) $$t $(FUZZ_CHECK_SECONDS) check & pids="$$pids $$!"; \
	done; failed=0; for p in $$pids; do wait $$p || failed=1; done; exit $$failed

fuzz: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	  fuzz/run-target.sh $(FUZZ_BUILD) $$t $(FUZZ_SECONDS) hunt || exit 1; \
	done

bench: build
	@for b in $(BUILD)/bench/*_bench; do $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
