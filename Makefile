# make run   : install what is missing, build, start Bramet
# make test  : install what is missing, build, run every test (GUI tests under Xvfb)
# make bench : build and run the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
# Line tables only (-g1): backtraces keep file and line, and the build is a third
# cheaper than with full debug info (CI builds everything on two cores).
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

.PHONY: deps configure build run test bench clean

deps:
	./scripts/install_deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/runner/bramet

test: build
	cd $(BUILD) && dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
		ctest --output-on-failure -j $(JOBS) --timeout 900

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMET_BUILD_BENCH=ON -DBRAMET_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS) --target bramet_bench
	./$(BUILD)-bench/bench/bramet_bench

clean:
	rm -rf $(BUILD) $(BUILD)-bench
