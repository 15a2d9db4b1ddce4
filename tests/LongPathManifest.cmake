# Fails unless the program file carries an application manifest that declares it aware of long
# paths: without one, Windows refuses it every path longer than 260 characters.
#   cmake -DPROGRAM=tarvolin-cli.exe -P LongPathManifest.cmake
file(STRINGS ${PROGRAM} declarations REGEX "<ws2:longPathAware>true</ws2:longPathAware>")
if(NOT declarations)
  message(FATAL_ERROR "${PROGRAM} declares no awareness of long paths in its manifest")
endif()
