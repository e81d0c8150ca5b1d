# make run   : install what is missing, build, start Bramet
# make test  : install what is missing, build, run every test (GUI tests under Xvfb)
# make bench : build and run the benchmarks
# make sanitize : build with AddressSanitizer and UBSan, run every test under them
# make fuzz  : fuzz the sync state codec with libFuzzer (FUZZ_SECONDS, 600 by default)
BUILD ?= build
JOBS ?= $(shell nproc)
# Line tables only (-g1): backtraces keep file and line, and the build is a third
# cheaper than with full debug info (CI builds everything on two cores).
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

.PHONY: deps configure build run test bench sanitize fuzz clean

deps:
	./scripts/install_deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/runner/bramet

# A test binary that fails gets two more tries: on a loaded machine a GUI test
# can still lose a race with a screen's animation now and then; a binary that
# fails three times fails the run.
# The GUI tests wait much of their time (on their X server, timers, workers):
# on two cores the suite kept them busy 56 % of its run one binary a core, so
# twice as many binaries run as there are cores; on a larger machine four more
# than its cores, so thirty windows and their servers do not crowd its memory.
TEST_JOBS ?= $(shell j=$(JOBS); echo $$(( j <= 4 ? j * 2 : j + 4 )))
test: build
	cd $(BUILD) && dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
		ctest --output-on-failure -j $(TEST_JOBS) --timeout 900 --repeat until-pass:3

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMET_BUILD_BENCH=ON -DBRAMET_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS) --target bramet_bench
	./$(BUILD)-bench/bench/bramet_bench

# -O1 keeps the sanitized suite bearable; line tables give the reports file and line.
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer
SANITIZE_JOBS ?= 3
# Leaks are not looked for: GTK, fontconfig and GLib keep their caches to the
# end on purpose. Any other report fails the test that shows it, except the few
# from other libraries listed (each with its reason) in the suppressions file.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/scripts/ubsan_suppressions.txt

sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
	cmake --build $(BUILD)-sanitize -j $(SANITIZE_JOBS)
	cd $(BUILD)-sanitize && $(SANITIZE_ENV) dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
		ctest --output-on-failure -j $(SANITIZE_JOBS) --timeout 1800

# Its own small clang tree over the sync model alone; the corpus grows in
# $(BUILD)-fuzz/corpus from the checked-in seeds.
FUZZ_SECONDS ?= 600
fuzz: deps
	command -v clang++ >/dev/null || apt-get install -y clang
	cmake -S fuzz -B $(BUILD)-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target sync_state_codec_fuzz
	mkdir -p $(BUILD)-fuzz/corpus
	cp -n fuzz/seeds/sync_state_codec/* $(BUILD)-fuzz/corpus/
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		./$(BUILD)-fuzz/sync_state_codec_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
		-max_len=65536 $(BUILD)-fuzz/corpus

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz
