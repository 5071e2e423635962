# The project's version, in one place: CMakeLists.txt's project() takes it, and the Makefile
# reads it through `cmake -P cmake/print-version.cmake` for the package names it makes.
set(NIGHTJAR_VERSION 1.1.0)
