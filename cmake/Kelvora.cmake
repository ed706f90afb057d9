option(KV_PCH "Precompiled Qt headers" ON)

# One shared library per subsystem folder: every .cpp/.h/.qrc in the folder belongs to it.
# Shared, so that the program and each of the many test programs do not each carry a copy of
# every library (static linking made the build folder of a test run several gigabytes).
# The first library (kv_platform) compiles the precompiled Qt header; the others reuse it,
# which needs the same Qt modules and so the same compile flags everywhere.
set(KV_QT_MODULES Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport)
function(kelvora_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} SHARED ${sources})
  # No per-library export macro: it would make each library's flags differ from the header's.
  set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${KV_QT_MODULES} ${ARG_DEPENDS})
  if(KV_PCH)
    if(name STREQUAL "kv_platform")
      target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/QtPch.h)
    else()
      target_precompile_headers(${name} REUSE_FROM kv_platform)
    endif()
  endif()
endfunction()

# One test executable per tests/<folder>/tst_<unit>.cpp, each one CTest test "<folder>/<unit>"
# that needs the private database cluster of the run. All are defined from tests/ and built with
# the same flags as kv_testsupport, so all of them reuse its precompiled headers; a test that
# hangs (a modal box nobody closes) fails after KV_TEST_TIMEOUT seconds instead of CTest's 1,500.
set(KV_TEST_TIMEOUT 300 CACHE STRING "Seconds after which a test fails")
function(kelvora_tests)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(unit ${src} NAME_WE)
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(folder ${dir} NAME)
    set(target ${folder}_${unit})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE kv_testsupport)
    if(KV_PCH)
      target_precompile_headers(${target} REUSE_FROM kv_testsupport)
    endif()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${folder}/${unit} COMMAND ${target})
    set_tests_properties(${folder}/${unit} PROPERTIES
      FIXTURES_REQUIRED pgcluster
      TIMEOUT ${KV_TEST_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KELVORA_PROGRAM_DIR=${CMAKE_BINARY_DIR}/bin;LC_ALL=C.UTF-8")
  endforeach()
endfunction()
