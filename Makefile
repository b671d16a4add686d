# Short names for the everyday commands. The build itself is CMake's.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= reader ccitt ld token wavelet jbig2

BUILD_PACKAGES := g++ cmake ninja-build libjpeg-dev
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev libtiff-dev libbenchmark-dev
CLANG_PACKAGES := $(TEST_PACKAGES) clang libclang-rt-dev

# What git tracks: a file of one's own in the folder, such as a host saved there, is left alone.
SOURCES = $(shell git ls-files --cached '*.cpp' '*.h')
LIBRARY_UNITS = $(filter-out tests/% fuzz/% bench/%,$(filter %.cpp,$(SOURCES)))

# $(call build,PRESET[,TARGET])
build = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS) $(if $(2),--target $(2))
# $(call check,PRESET): builds all and runs every test.
check = $(call build,$(1)) && ctest --preset $(1) -j $(JOBS)

.PHONY: demo sample writer-files package-check test sanitize gcc-sanitize bench fuzz lint format \
  clean

demo:
	@scripts/require-packages $(BUILD_PACKAGES)
	cmake -S . -B build/demo -G Ninja && cmake --build build/demo -j $(JOBS)
	build/demo/examples/mrc2pnm examples/sample.tif build/sample.ppm
	@echo "The picture is in $(CURDIR)/build/sample.ppm"

test:
	@scripts/require-packages $(TEST_PACKAGES)
	$(call check,release)

# Both sanitizer builds leave out the vptr check: a host's objects need only be tables of
# operations, so they may carry no C++ type for it to verify. GCC's build is optimised, as
# distributions and fuzzing users build.
sanitize:
	@scripts/require-packages $(CLANG_PACKAGES)
	$(call check,sanitize)

gcc-sanitize:
	@scripts/require-packages $(TEST_PACKAGES)
	$(call check,gcc-sanitize)

package-check:
	@scripts/require-packages $(CLANG_PACKAGES) pkgconf
	$(call build,release,mrcreader)
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) tests/package/check build/release

sample:
	@scripts/require-packages $(TEST_PACKAGES)
	$(call build,release,make_sample)
	build/release/tests/support/make_sample > examples/sample.tif

# Files from other programs, which the tests hold against libtiff.
writer-files:
	@scripts/require-packages libtiff-tools imagemagick graphicsmagick netpbm python3-pil python3-tifffile gimp libtiff-dev gcc
	scripts/make-writer-files

bench:
	@scripts/require-packages $(TEST_PACKAGES)
	$(call build,release,mrc_bench)
	build/release/bench/mrc_bench

# Each target runs for FUZZ_SECONDS. Its corpus, its log and any finding stay in build/fuzz/work.
fuzz:
	@scripts/require-packages $(CLANG_PACKAGES) llvm
	$(call build,fuzz)
	build/fuzz/fuzz/write_seeds build/fuzz/work
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(JOBS) -n 1 fuzz/run build/fuzz $(FUZZ_SECONDS)

# clang-tidy counts the diagnostics of every header it passes over, even under --quiet; only the
# findings are kept. Runs side by side would interleave their lines, so each writes a file of its
# own, and the files are printed once all have ended.
lint:
	@scripts/require-packages $(CLANG_PACKAGES) git clang-format clang-tidy
	@clang-format --dry-run --Werror $(SOURCES)
	cmake --preset sanitize
	@rm -rf build/lint && mkdir -p build/lint
	@printf '%s\n' $(LIBRARY_UNITS) | xargs -P $(JOBS) -n 4 sh -c \
	  'clang-tidy -p build/sanitize --quiet "$$@" > "build/lint/$$(echo "$$1" | tr / _)" 2>&1' lint; \
	  found=$$?; \
	  cat build/lint/* | grep -v -E '^[0-9]+ warnings? generated\.$$'; \
	  exit $$found

format:
	@scripts/require-packages git clang-format
	@clang-format -i $(SOURCES)

clean:
	rm -rf build
