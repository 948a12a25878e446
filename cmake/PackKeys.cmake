# The build's pack keys. A stand-alone generator (libsodium only) writes the key file once
# (kept on later builds) and turns it into the tables from which the client assembles its keys.
# The signing seed stays in the key file: it never reaches the tables, the repository or data/.
set(K4_PACK_KEY_FILE "" CACHE FILEPATH "Key file of the pack archives (empty: one generated in the build tree)")
if(K4_PACK_KEY_FILE)
  get_filename_component(K4_PACK_KEYS "${K4_PACK_KEY_FILE}" ABSOLUTE)
else()
  set(K4_PACK_KEYS ${CMAKE_BINARY_DIR}/keys/k4_pack.keys)
endif()

add_executable(k4_keygen ${PROJECT_SOURCE_DIR}/tools/keygen/KeyGen.cpp ${PROJECT_SOURCE_DIR}/base/PackKeyFile.cpp)
target_include_directories(k4_keygen PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(k4_keygen PRIVATE ${K4_WARNINGS})
target_link_libraries(k4_keygen PRIVATE PkgConfig::SODIUM)

# The key file is never an output of the build (a clean must not delete a signing key): the
# generator step makes it when it is missing, then writes the tables (only when they change).
set(K4_PACK_KEY_TABLES ${CMAKE_BINARY_DIR}/generated/PackKeyTables.cpp)
set(K4_PACK_KEY_DEPENDS k4_keygen)
if(EXISTS ${K4_PACK_KEYS})
  list(APPEND K4_PACK_KEY_DEPENDS ${K4_PACK_KEYS})
endif()
add_custom_command(OUTPUT ${K4_PACK_KEY_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND k4_keygen ensure ${K4_PACK_KEYS}
  COMMAND k4_keygen tables ${K4_PACK_KEYS} ${K4_PACK_KEY_TABLES}
  DEPENDS ${K4_PACK_KEY_DEPENDS}
  COMMENT "Pack keys ${K4_PACK_KEYS}" VERBATIM)

add_library(k4_pack_keys STATIC ${K4_PACK_KEY_TABLES})
target_include_directories(k4_pack_keys PUBLIC ${PROJECT_SOURCE_DIR})
