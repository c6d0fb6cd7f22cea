# The tests of the Windows build, cross-compiled and run under Wine (label
# "windows"): the core suites whose loopback servers build with mingw, and the
# Windows platform's own tests (tests/windows-platform).
# GoogleTest comes from Debian's source, built here with the cross-compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The loopback servers, on Winsock here; the HTTPS one needs cpp-httplib's
# TLS side (OpenSSL), which has no mingw build, and stays on Linux.
file(GLOB windows_support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
list(FILTER windows_support_sources EXCLUDE REGEX "/tls_server\\.cpp$")
add_library(tickwell_testsupport STATIC ${windows_support_sources})
target_include_directories(tickwell_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(tickwell_testsupport PRIVATE ${TICKWELL_WARNINGS})
target_link_libraries(tickwell_testsupport PUBLIC tickwell_fake GTest::gtest tickwell_httplib)

# Wine's own output (fixme lines) is kept out of the test logs; every test
# program shares one prefix in the build tree, made on first use.
set(TICKWELL_WINE_ENV WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix)
# Made once before the first test program: programs started at the same time
# on a missing prefix race to make it.
find_program(TICKWELL_WINEBOOT wineboot REQUIRED)
# Every program under Wine runs through this (see the script).
set(TICKWELL_WINE_RUN sh ${CMAKE_CURRENT_SOURCE_DIR}/wine-run.sh)
add_test(NAME wine_prefix COMMAND ${TICKWELL_WINE_RUN} ${TICKWELL_WINEBOOT} -i)
set_tests_properties(wine_prefix PROPERTIES LABELS windows ENVIRONMENT "${TICKWELL_WINE_ENV}" FIXTURES_SETUP wine_prefix)

# Not here: desktop (passes, but takes nine minutes under Wine; it runs on
# Linux).
set(windows_suites alerts app base broker channels decks exchanges market news platform reports)
# Built, but run by hand only (ctest -L wine-manual): market. Its stream
# cases stop a WebSocket whose read is blocked on another thread; under Wine
# that stop now and then never returns (about one run in two here, in a
# different case each time), because Wine's WinHTTP does not end a pending
# receive when the handle closes as Windows does.
set(windows_manual_suites market)
# Cases Wine cannot run (they run on Linux, and want a real Windows here):
# requests whose answer never comes, ended by the client's time-out. Wine's
# WinHttpSendRequest waits for the answer's head (and in a TLS handshake,
# for the server's part) without the time-outs set for it, so each case
# waits as long as the server holds on.
set(windows_excluded_market
  "SystemWebSocket.WssAddressOnAPlainServerFails" "SystemWebSocket.HandshakeThatNeverCompletesTimesOut"
  "StreamFaults.AServerThatGoesAwayOrStopsAnsweringIsRetriedEvery5sUntilItIsBack")
set(windows_excluded_channels "ChannelsTest.SendErrors")
# Wine's WinHTTP limits each receive of the answer's head but not the head
# as a whole (WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT): a head that keeps
# coming is waited out.
set(windows_excluded_platform "HttpTimeout.AnAnswerHeadTrickledSoonerThanTheLimitIsCutOffAtTheLimit")
foreach(name ${windows_suites})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  # The probe tests start the Linux tools as child processes.
  list(FILTER sources EXCLUDE REGEX "/probe_test\\.cpp$")
  set(target tickwell_${name}_tests)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${TICKWELL_WARNINGS})
  target_link_libraries(${target} PRIVATE tickwell_fake tickwell_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  set(filter)
  if(windows_excluded_${name})
    string(REPLACE ";" ":" excluded "${windows_excluded_${name}}")
    set(filter "--gtest_filter=-${excluded}")
  endif()
  add_test(NAME ${target} COMMAND ${TICKWELL_WINE_RUN} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>
    --gtest_brief=1 ${filter})
  set(label windows)
  if(name IN_LIST windows_manual_suites)
    set(label wine-manual)
  endif()
  set_tests_properties(${target} PROPERTIES LABELS ${label} TIMEOUT 600 FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "${TICKWELL_WINE_ENV};TICKWELL_TEST_DIR=${CMAKE_CURRENT_SOURCE_DIR}/${name}")
endforeach()

if(TARGET tickwell_windows)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/windows-platform ${CMAKE_BINARY_DIR}/tests/windows-platform)
endif()
