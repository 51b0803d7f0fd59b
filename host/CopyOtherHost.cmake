# cmake -DFROM=<other build's hllapi-host.exe> -DTO=<this build's bin/hllapi-hostNN.exe> -P this:
# copies the other width's host when that build has made it, and says so when it has not.
if(EXISTS "${FROM}")
  file(COPY_FILE "${FROM}" "${TO}" ONLY_IF_DIFFERENT)
else()
  message(STATUS "The other width's host is not built yet (${FROM}); "
                 "hllapi-run reports libraries of that width as missing their host")
endif()
