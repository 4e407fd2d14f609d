# Thin wrapper over CMake presets.
.PHONY: run test bench ci
run:
	./scripts/install-deps
	cmake --preset release
	cmake --build --preset release --target quistral
	./build/release/quistral

test:
	./scripts/install-deps
	cmake --preset release
	cmake --build --preset release
	xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset release

bench:
	./scripts/install-deps
	cmake --preset bench
	cmake --build --preset bench
	./scripts/run-benchmarks build/bench

ci:
	bash .ci/run
