# The libraries of the Windows build, under the same target names the Linux
# build gets from its packages:
# - nlohmann-json and fmt (header-only mode) from the build machine's headers,
#   which are the same on either side;
# - GoogleTest from Debian's source in /usr/src/googletest, and cpp-httplib
#   (header-only) from Debian's source package for the tests' loopback servers.
# The build machine's /usr/include is never put on the include path as a
# whole: its C headers would hide the mingw ones. One folder of links to the
# header-only libraries stands in for it.
set(TICKWELL_DEPS_DIR ${CMAKE_SOURCE_DIR}/.deps CACHE PATH "Sources and SDKs that scripts/setup.sh fetches")
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(entry nlohmann fmt)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${host_headers}/${entry} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${host_headers})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

set(httplib_dir ${TICKWELL_DEPS_DIR}/cpp-httplib)
if(NOT EXISTS ${httplib_dir}/httplib.h)
  message(FATAL_ERROR "${httplib_dir}/httplib.h is missing: run scripts/setup.sh")
endif()
add_library(tickwell_httplib INTERFACE)
target_include_directories(tickwell_httplib SYSTEM INTERFACE ${httplib_dir})
target_link_libraries(tickwell_httplib INTERFACE ws2_32)

# Windows 10 is the oldest system the program runs on; Unicode entry points.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# The C++ library's semaphores on the threads library's own (Win32
# semaphores underneath) rather than on its portable atomic waits: those
# lose wake-ups on this compiler's Windows runtime, and a stop_callback's
# end waits on one, so stopping a task asleep on its stop token (a jthread
# in condition_variable_any::wait) could hang for ever.
add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)

# The network on WinHTTP; the cryptographic random source of BCrypt.
set(TICKWELL_NET_LIBS winhttp ws2_32)
set(TICKWELL_SYSTEM_LIBS bcrypt)
