# Chat lines appended to the log and a set updated and drawn, against the same texts laid out
# and drawn alone (a device on llvmpipe).
k4_bench(k4_bench_chat_log SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chat_log.cpp LIBS k4_social k4_packwriter)
