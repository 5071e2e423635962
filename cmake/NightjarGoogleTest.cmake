# GoogleTest for the suite and the door lab: the installed one (libgtest-dev) when there is one;
# otherwise its sources, as Debian's googletest package puts them in /usr/src/googletest, built
# along with the tests. So a fresh machine with the compiler tools and that package needs nothing
# else for `make test`. Its targets are global, so that the test support library, the suite and
# the labs all link the same GTest::gtest.
find_package(GTest QUIET GLOBAL)
if(NOT GTest_FOUND)
  set(NIGHTJAR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built with the tests when no installed GoogleTest is found")
  if(NOT EXISTS ${NIGHTJAR_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "The tests need GoogleTest: install libgtest-dev, or the googletest "
      "package for its sources in /usr/src/googletest (or set NIGHTJAR_GOOGLETEST_SOURCE), "
      "or configure with -DNIGHTJAR_BUILD_TESTS=OFF")
  endif()
  message(STATUS "Building GoogleTest from ${NIGHTJAR_GOOGLETEST_SOURCE}")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${NIGHTJAR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
    SYSTEM)
  # Its warnings are not ours to fix: build it with our flags, but without -Werror.
  foreach(target gtest gtest_main)
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(REMOVE_ITEM options -Werror)
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
  endforeach()
endif()
