k4_fuzz(k4_fuzz_smbios SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/smbios.cpp LIBS k4_net)
