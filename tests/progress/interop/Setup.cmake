# Compiles the C# records and writes BinaryFormatter's files of them. The assembly is named
# Pigmora, the library name the game gives its record types. Without mono the folder stays
# empty and the tests skip themselves.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/cases)
if(NOT MCS OR NOT MONO OR NOT EXISTS "${MCS}" OR NOT EXISTS "${MONO}")
  message(STATUS "mcs or mono not found: progress interop tests will be skipped")
  return()
endif()
execute_process(COMMAND ${MCS} -nologo -nowarn:414 -out:${OUT}/Pigmora.exe ${SOURCES} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mcs failed")
endif()
execute_process(COMMAND ${MONO} ${OUT}/Pigmora.exe write ${OUT}/cases RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the BinaryFormatter files failed")
endif()
