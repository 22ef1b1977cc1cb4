# Shared build helpers. Source lists are globbed per folder so that parallel work on
# different classes of one folder never touches the same CMake file.

# zlm_folder_library(<target> [QT] [RECURSE] [DEPS <targets...>])
# Builds every *.cpp of the calling folder (with RECURSE, of its subfolders too) into a
# static library; the folder itself is the include root, so subfolders are named in includes.
# A folder without sources yields an INTERFACE library so that dependants link anyway.
function(zlm_folder_library target)
  cmake_parse_arguments(ARG "QT;RECURSE" "" "DEPS" ${ARGN})
  set(glob GLOB)
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(${glob} headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(NOT ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zlm_test_suite(<name> [QT] [RECURSE] [LIBS <targets...>] [SOURCES <files...>])
# One GoogleTest executable per test folder: every *_test.cpp of the calling folder
# (with RECURSE, of its subfolders too),
# plus SOURCES. QT suites get a main that creates a QApplication on the offscreen platform.
function(zlm_test_suite name)
  cmake_parse_arguments(ARG "QT;RECURSE" "" "LIBS;SOURCES" ${ARGN})
  set(glob GLOB)
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE zlm_test_support_qt ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Test)
  else()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE zlm_test_support ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
