# One static library per subsystem folder: every .cpp/.h/.qrc in the folder belongs to it.
function(kelvora_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# One test executable per tst_<unit>.cpp under a tests/ folder; each is one CTest test
# that needs the private database cluster of the run.
function(kelvora_tests)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src ${tests})
    get_filename_component(unit ${src} NAME_WE)
    set(target ${folder}_${unit})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE kv_testsupport ${ARG_DEPENDS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${folder}/${unit} COMMAND ${target})
    set_tests_properties(${folder}/${unit} PROPERTIES
      FIXTURES_REQUIRED pgcluster
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KELVORA_PROGRAM_DIR=${CMAKE_BINARY_DIR}/bin;LC_ALL=C.UTF-8")
  endforeach()
endfunction()
