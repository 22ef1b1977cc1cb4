# zlm_build_number(<number var> <commit var>)
# The build number of the programs, "MMmmm.NNNNN": the project's version (major, minor) and
# the number of commits up to HEAD, read from git when CMake configures, and the commit's
# short id. CMake configures again when HEAD moves, so a new commit gets its own number.
# Without git or outside a checkout (a source archive) the count is 0 and the commit empty;
# ZLM_BUILD_SEQUENCE and ZLM_BUILD_COMMIT set them by hand (packagers). Nothing here needs
# the network, and nothing fails without git.
function(zlm_build_number number_var commit_var)
  set(sequence "${ZLM_BUILD_SEQUENCE}")
  set(commit "${ZLM_BUILD_COMMIT}")
  find_package(Git QUIET)
  if(GIT_FOUND AND (sequence STREQUAL "" OR commit STREQUAL ""))
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    RESULT_VARIABLE count_result OUTPUT_VARIABLE count
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    RESULT_VARIABLE id_result OUTPUT_VARIABLE id
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(count_result EQUAL 0 AND count MATCHES "^[0-9]+$" AND sequence STREQUAL "")
      set(sequence "${count}")
    endif()
    if(id_result EQUAL 0 AND id MATCHES "^[0-9a-f]+$" AND commit STREQUAL "")
      set(commit "${id}")
    endif()
    # HEAD, the branch it names and the packed refs: a commit or a checkout changes one.
    foreach(args "HEAD" "REF" "packed-refs")
      if(args STREQUAL "REF")
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --symbolic-full-name HEAD
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        RESULT_VARIABLE ref_result OUTPUT_VARIABLE ref
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT ref_result EQUAL 0 OR NOT ref MATCHES "^refs/")
          continue()
        endif()
        set(args "${ref}")
      endif()
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${args}
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      RESULT_VARIABLE path_result OUTPUT_VARIABLE path
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(path_result EQUAL 0 AND NOT path STREQUAL "")
        get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
        if(EXISTS "${path}")
          set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                       "${path}")
        endif()
      endif()
    endforeach()
  endif()
  if(NOT sequence MATCHES "^[0-9]+$")
    set(sequence 0)
  endif()
  if(NOT commit MATCHES "^[0-9A-Za-z]*$")
    set(commit "")
  endif()
  set(major "${PROJECT_VERSION_MAJOR}")
  set(minor "${PROJECT_VERSION_MINOR}")
  if(major STREQUAL "")
    set(major 0)
  endif()
  if(minor STREQUAL "")
    set(minor 0)
  endif()
  # The build field of the login request holds 32 bytes: the numbers are kept short.
  math(EXPR version "(${major} % 100) * 1000 + (${minor} % 1000)")
  math(EXPR sequence "${sequence} % 100000")
  set(version_text "00000${version}")
  string(LENGTH "${version_text}" length)
  math(EXPR from "${length} - 5")
  string(SUBSTRING "${version_text}" ${from} 5 version_text)
  set(sequence_text "00000${sequence}")
  string(LENGTH "${sequence_text}" length)
  math(EXPR from "${length} - 5")
  string(SUBSTRING "${sequence_text}" ${from} 5 sequence_text)
  string(SUBSTRING "${commit}" 0 12 commit)
  set(${number_var} "${version_text}.${sequence_text}" PARENT_SCOPE)
  set(${commit_var} "${commit}" PARENT_SCOPE)
endfunction()
