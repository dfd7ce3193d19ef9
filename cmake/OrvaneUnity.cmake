# A target's sources compile as one translation unit: what their headers declare and instantiate
# (GoogleTest, JSON, Boost, coroutines, the fixtures) is compiled once per target instead of once
# per file, which is most of a sanitizer build's compile time.
# ORVANE_UNITY_TESTS does so for each test program; ORVANE_UNITY_LIBRARIES for each of the
# project's static libraries too. Both are for test builds: the program ships compiled file by
# file (scripts/run and the release preset build it so).
option(ORVANE_UNITY_TESTS "Compile each test program's sources as one translation unit" OFF)
option(ORVANE_UNITY_LIBRARIES "Compile each static library's sources as one translation unit" OFF)

# orvane_unity_sources(target source_dir binary_dir out_var sources...): out_var names one file,
# generated in binary_dir, that includes every C++ source below the project root (relative
# sources are taken from source_dir) by its path from the root, so that the file is the same in
# every clone (and the compiler cache hits for it); other sources stay as they are.
function(orvane_unity_sources target source_dir binary_dir out_var)
  set(includes "")
  set(rest "")
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE absolute)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${absolute} NORMALIZE in_source)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${absolute} NORMALIZE in_build)
    if(in_source AND NOT in_build AND absolute MATCHES "\\.cpp$")
      cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      string(APPEND includes "#include \"${absolute}\"\n")
    else()
      list(APPEND rest ${source})
    endif()
  endforeach()
  set(unity ${binary_dir}/${target}_unity.cpp)
  file(CONFIGURE OUTPUT ${unity} CONTENT "${includes}")
  # GCC warns of a type without linkage used inside an included file as though the file were a
  # header; here each included file is a source file of its own. GCC 12, inlining more across one
  # large unit, also takes the coroutine frame's own operator delete for a mismatch with its own
  # operator new; the file-by-file builds keep that warning. Clang has neither warning.
  set(options "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(options "-Wno-subobject-linkage;-Wno-mismatched-new-delete")
  endif()
  set_source_files_properties(${unity} DIRECTORY ${source_dir} PROPERTIES
    COMPILE_OPTIONS "${options}"
    INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR})
  set(${out_var} ${unity} ${rest} PARENT_SCOPE)
endfunction()

# A source with compile settings of its own (flags, definitions), or marked ORVANE_OWN_UNIT (one
# that another target replaces at link time), keeps its own translation unit.
function(orvane_has_own_settings source_dir source out_var)
  set(own FALSE)
  foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
          ORVANE_OWN_UNIT)
    get_source_file_property(value ${source} DIRECTORY ${source_dir} ${property})
    if(value)
      set(own TRUE)
    endif()
  endforeach()
  set(${out_var} ${own} PARENT_SCOPE)
endfunction()

# A static library's sources, each as an absolute path.
function(orvane_absolute_sources target out_var)
  get_target_property(directory ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(absolute_sources "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory} NORMALIZE OUTPUT_VARIABLE absolute)
    list(APPEND absolute_sources ${absolute})
  endforeach()
  set(${out_var} ${absolute_sources} PARENT_SCOPE)
endfunction()

# Every static library of the project whose C++ sources are more than one gets one translation
# unit for them; called once, after all targets are defined. A source compiled into more than one
# library keeps its own in each: two whole units defining its functions would both be linked.
function(orvane_unity_libraries)
  set(libraries "")
  orvane_targets_of_type(${PROJECT_SOURCE_DIR} STATIC_LIBRARY libraries)
  set(every_source "")
  foreach(target IN LISTS libraries)
    orvane_absolute_sources(${target} sources)
    list(APPEND every_source ${sources})
  endforeach()
  list(LENGTH every_source source_count)
  foreach(target IN LISTS libraries)
    get_target_property(directory ${target} SOURCE_DIR)
    orvane_absolute_sources(${target} sources)
    set(joined "")
    set(kept "")
    foreach(source IN LISTS sources)
      orvane_has_own_settings(${directory} ${source} own)
      set(others ${every_source})
      list(REMOVE_ITEM others ${source})
      list(LENGTH others others_count)
      math(EXPR use_count "${source_count} - ${others_count}")
      if(source MATCHES "\\.cpp$" AND use_count EQUAL 1 AND NOT own)
        list(APPEND joined ${source})
      else()
        list(APPEND kept ${source})
      endif()
    endforeach()
    list(LENGTH joined count)
    if(count GREATER 1)
      get_target_property(binary_dir ${target} BINARY_DIR)
      orvane_unity_sources(${target} ${directory} ${binary_dir} unity ${joined})
      set_property(TARGET ${target} PROPERTY SOURCES ${unity} ${kept})
    endif()
  endforeach()
endfunction()
