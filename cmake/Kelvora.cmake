option(KV_PCH "Precompiled Qt headers" ON)

# One static library per subsystem folder: every .cpp/.h/.qrc in the folder belongs to it.
function(kelvora_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(KV_PCH)
    target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/QtPch.h)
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
