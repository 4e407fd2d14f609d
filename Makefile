# Thin wrapper over the scripts and CMake presets.
.PHONY: run test bench ci
run:
	./scripts/run-game

test:
	./scripts/run-tests

bench:
	./scripts/install-deps
	cmake --preset bench
	cmake --build --preset bench
	./scripts/run-benchmarks build/bench

ci:
	bash .ci/run
