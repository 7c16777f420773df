# Two commands do all set-up on a fresh machine:
#   make run    builds and opens the bundled demo table
#   make test   builds and runs every test, then the sanitizer pass
BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_FUZZ ?= build-fuzz
BUILD_REL  ?= build-release
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON

.PHONY: all deps deps-program program install build run test test-plain test-sanitize release format-check tidy fuzz fuzz-long soak kill-anywhere clean

all: build

deps:
	@scripts/ensure-deps

deps-program:
	@scripts/ensure-deps --program

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQUILLON_TESTS=ON -DQUILLON_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program: what make run and make install need.
program: deps-program
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target quillon

install: program
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The demo table is copied beside the build so that edits made while trying
# the program never change the bundled one.
run: program
	@mkdir -p $(BUILD)/demo
	@cp -f demo/demo.dbf demo/demo.dbt $(BUILD)/demo/
	@$(BUILD)/quillon $(BUILD)/demo/demo.dbf

test: test-plain test-sanitize
	@if [ "$$CI" = "true" ]; then $(MAKE) --no-print-directory format-check tidy release fuzz; fi

test-plain: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_WERROR=ON -DQUILLON_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

# The tree follows its .clang-format (CI checks it).
format-check: deps
	@scripts/check-format

# The checks of .clang-tidy (tests/.clang-tidy for the tests) over every file
# the build compiles; CI runs it (about 17 minutes of CPU).
tidy: build
	@JOBS=$(JOBS) scripts/run-clang-tidy $(BUILD)

# The program as a packager builds it: the Release type, warnings still
# errors here so that CI sees what a packager's compiler would warn about.
release: deps
	@cmake -S . -B $(BUILD_REL) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_WERROR=ON \
	  -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_REL) -j $(JOBS)

# Each fuzz target runs briefly from its seed corpus, from the same random
# seed each time (CI does this).
FUZZ_SECONDS ?= 60
FUZZ_SEED ?= 1
fuzz: deps
	@CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON \
	  -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@FUZZ_SEED=$(FUZZ_SEED) scripts/run-fuzzers $(BUILD_FUZZ) $(FUZZ_SECONDS)

# Each fuzz target for FUZZ_SECONDS (make fuzz-long FUZZ_SECONDS=3600), going
# on from the corpus the last long run kept in FUZZ_CORPUS; prints the runs.
FUZZ_CORPUS ?= $(BUILD_FUZZ)/corpus-long
fuzz-long: deps
	@CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON \
	  -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@mkdir -p $(FUZZ_CORPUS)
	@scripts/run-fuzzers $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_CORPUS)

# Four stations share one table with memos and two indexes for SOAK_SECONDS
# (the suite runs the same for 10 seconds), then the table and the indexes
# are checked against what each station logged; prints the figures.
SOAK_SECONDS ?= 300
soak: build
	@QUILLON_SOAK_SECONDS=$(SOAK_SECONDS) $(BUILD)/tests/records_soak_test

# kill -9 at random moments of each kind of write, KILL_TRIALS times per kind
# (seven kinds; the suite runs 3 of each). QUILLON_TEST_SEED=<seed> replays.
KILL_TRIALS ?= 72
kill-anywhere: build
	@QUILLON_KILL_TRIALS=$(KILL_TRIALS) $(BUILD)/tests/records_kill_anywhere_test

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ) $(BUILD_REL)
