# Fails when vcpkg.json names another version than the project: the version's one home is the
# top CMakeLists.txt, and the manifest only repeats it for vcpkg.
#   cmake -DMANIFEST=vcpkg.json -DVERSION=1.2 -P ManifestVersion.cmake
file(READ ${MANIFEST} manifest)
string(JSON manifest_version GET ${manifest} version-string)
if(NOT manifest_version STREQUAL VERSION)
  message(FATAL_ERROR "vcpkg.json names version ${manifest_version}, the project ${VERSION}")
endif()
