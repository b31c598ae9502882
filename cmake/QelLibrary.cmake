# qel_library(NAME <target> [SOURCES ...] [DEPS <qel targets>...] [LIBS <external>...])
#   One static library for the current folder. Without SOURCES it builds every
#   .cpp below the folder, sub-folders included, except those under a nested
#   folder with its own CMakeLists.txt (a library of its own). DEPS are other
#   qel libraries (the allowed include directions); LIBS are outside libraries.
#   Includes are written from the repository root ("engine/core/Time.h").
# qel_test(NAME <target> SOURCES ... DEPS ... [LABELS ...])
#   One GoogleTest executable; its tests are registered with CTest.
# qel_add_folders(<folder>...)
#   add_subdirectory for each folder below the current one, in order; a listed
#   folder without a CMakeLists.txt stops the configure step.
# qel_check_layers()
#   Adds a build step that fails when a file includes a folder its target
#   did not declare.

set_property(GLOBAL PROPERTY QEL_LAYER_EDGES "")

function(_qel_folder_of out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# Every .cpp below the current folder that no nested CMake folder owns.
function(_qel_folder_sources out)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE nested LIST_DIRECTORIES false CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  set(owned "")
  foreach(src IN LISTS sources)
    set(mine TRUE)
    foreach(lists IN LISTS nested)
      get_filename_component(sub ${lists} DIRECTORY)
      string(FIND "${src}" "${sub}/" at)
      if(at EQUAL 0)
        set(mine FALSE)
        break()
      endif()
    endforeach()
    if(mine)
      list(APPEND owned ${src})
    endif()
  endforeach()
  set(${out} ${owned} PARENT_SCOPE)
endfunction()

function(qel_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    _qel_folder_sources(A_SOURCES)
  endif()
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${QEL_GENERATED_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} ${A_LIBS})
  _qel_folder_of(folder)
  set_property(GLOBAL PROPERTY QEL_FOLDER_OF_${A_NAME} ${folder})
  set_property(GLOBAL APPEND PROPERTY QEL_LAYER_TARGETS ${A_NAME})
  set_property(GLOBAL PROPERTY QEL_DEPS_OF_${A_NAME} "${A_DEPS}")
endfunction()

function(qel_add_folders)
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      message(FATAL_ERROR "${here} lists the folder ${folder}, which has no CMakeLists.txt")
    endif()
    add_subdirectory(${folder})
  endforeach()
endfunction()

function(qel_test)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${A_NAME} PRIVATE QEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock)
  # One variable only: a list here would be split into separate properties.
  # scripts/test sets the audio and video drivers for the whole run.
  set(props ENVIRONMENT "QEL_REPO_DIR=${PROJECT_SOURCE_DIR}")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${A_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ${props})
endfunction()

function(qel_check_layers)
  # One line per library, lowest layer first: "folder target: folders of its DEPS".
  # scripts/check-layers follows the dependencies transitively.
  get_property(targets GLOBAL PROPERTY QEL_LAYER_TARGETS)
  set(table "")
  foreach(t IN LISTS targets)
    get_property(folder GLOBAL PROPERTY QEL_FOLDER_OF_${t})
    get_property(deps GLOBAL PROPERTY QEL_DEPS_OF_${t})
    set(uses "")
    foreach(d IN LISTS deps)
      get_property(df GLOBAL PROPERTY QEL_FOLDER_OF_${d})
      if(NOT df)
        message(FATAL_ERROR "${t} lists ${d} in DEPS, which is not a qel_library")
      endif()
      list(APPEND uses ${df})
    endforeach()
    list(JOIN uses " " uses_s)
    string(APPEND table "${folder} ${t}: ${uses_s}\n")
  endforeach()
  set(out ${PROJECT_BINARY_DIR}/layers.txt)
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT "${old}" STREQUAL "${table}")
    file(WRITE ${out} "${table}")
  endif()
  add_custom_target(check_layers ALL
    COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR} ${out}
    COMMENT "Checking include directions between folders"
    VERBATIM)
endfunction()
