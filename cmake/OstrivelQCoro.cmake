# QCoro, the coroutine layer over Qt, with the targets QCoro6::Core and QCoro6::Network and the
# macro qcoro_enable_coroutines(). Debian packages it (scripts/bootstrap installs it); Homebrew does
# not, so on macOS a missing QCoro is built from source with the app, at a release pinned by the
# archive's checksum.
find_package(QCoro6 QUIET COMPONENTS Core Network)
if(NOT QCoro6_FOUND)
  if(NOT APPLE)
    message(FATAL_ERROR "QCoro6 (Core, Network) not found: run scripts/bootstrap")
  endif()
  message(STATUS "QCoro6 not installed: building release 0.9.0 from source")
  include(FetchContent)
  set(USE_QT_VERSION 6 CACHE STRING "Qt major version QCoro builds against")
  set(QCORO_BUILD_EXAMPLES OFF CACHE BOOL "")
  set(QCORO_WITH_QTDBUS OFF CACHE BOOL "")
  set(QCORO_WITH_QTWEBSOCKETS OFF CACHE BOOL "")
  set(QCORO_WITH_QML OFF CACHE BOOL "")
  set(QCORO_WITH_QTQUICK OFF CACHE BOOL "")
  set(BUILD_TESTING OFF CACHE BOOL "")
  FetchContent_Declare(qcoro
    URL https://github.com/danvratil/qcoro/archive/v0.9.0.tar.gz
    URL_HASH SHA512=f708e1a82861c39434d6934172246c3280864e933b333b56c0471f1a629f9da65554d1508af4291ac2257ad8df2040655394ae5525d728710de5bd83cef8fbee
  )
  FetchContent_MakeAvailable(qcoro)
  if(NOT COMMAND qcoro_enable_coroutines)
    include(${qcoro_SOURCE_DIR}/qcoro/QCoroMacros.cmake)
  endif()
endif()
