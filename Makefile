# Short names for the everyday commands. The build itself is CMake's.

JOBS ?= $(shell nproc)

BUILD_PACKAGES := g++ cmake ninja-build libjpeg-dev
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev libtiff-dev
CLANG_PACKAGES := $(TEST_PACKAGES) clang libclang-rt-dev

SOURCES = $(shell git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
LIBRARY_UNITS = $(filter-out tests/% fuzz/% bench/%,$(filter %.cpp,$(SOURCES)))

# $(call build,PRESET[,TARGET])
build = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS) $(if $(2),--target $(2))

.PHONY: test sanitize lint format clean

test:
	@scripts/require-packages $(TEST_PACKAGES)
	$(call build,release)
	ctest --preset release -j $(JOBS)

sanitize:
	@scripts/require-packages $(CLANG_PACKAGES)
	$(call build,sanitize)
	ctest --preset sanitize -j $(JOBS)

lint:
	@scripts/require-packages $(CLANG_PACKAGES) git clang-format clang-tidy
	@clang-format --dry-run --Werror $(SOURCES)
	cmake --preset sanitize
	@printf '%s\n' $(LIBRARY_UNITS) | xargs -P $(JOBS) -n 4 clang-tidy -p build/sanitize --quiet

format:
	@scripts/require-packages git clang-format
	@clang-format -i $(SOURCES)

clean:
	rm -rf build
