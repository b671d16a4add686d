# How the project's own targets are compiled.

# Language level and warnings, for library, test and example code alike.
function(mrc_set_defaults target)
  target_compile_features(${target} PRIVATE cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wimplicit-fallthrough
    -Wno-missing-field-initializers  # Designated initialisers leave defaults out on purpose.
    -ffp-contract=off                # Pixels must not depend on the compiler's use of FMA.
    $<$<BOOL:${MRC_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()

# A project that takes this one in by add_subdirectory and names no build type would otherwise get
# the library unoptimised, several times slower; it gets what a release build compiles.
set(MRC_UNNAMED_BUILD_FLAGS -O3 -DNDEBUG)

# Code that ends up in the shared library: hidden, exception-free and droppable when unused.
function(mrc_set_library_defaults target)
  mrc_set_defaults(${target})
  target_compile_options(${target} PRIVATE $<$<CONFIG:>:${MRC_UNNAMED_BUILD_FLAGS}>)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE
    -Wmissing-declarations -fno-exceptions -ffunction-sections -fdata-sections
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endfunction()

# One layer of the library; the arguments are the layers below that it uses.
function(mrc_add_layer target)
  add_library(${target} STATIC)
  mrc_set_library_defaults(${target})
  target_link_libraries(${target} PUBLIC mrc_base ${ARGN})
endfunction()
