# The hardening a Debian package build gets (fortify, stack protector,
# format checks, relro, bind-now), taken from dpkg-buildflags itself with
# every feature on, for the optimised builds; its optimisation, debug and
# path-mapping flags are left to the build type. Without dpkg-buildflags,
# the flags it gives on Debian 12. Not under the sanitizers, which bring
# their own checks and clash with fortify's.
if(RORODIR_SANITIZE OR RORODIR_FUZZ)
  return()
endif()

set(hardeningCompile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
set(hardeningLink -Wl,-z,relro -Wl,-z,now)
find_program(RORODIR_DPKG_BUILDFLAGS dpkg-buildflags)
if(RORODIR_DPKG_BUILDFLAGS)
  set(hardeningCompile)
  set(hardeningLink)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${RORODIR_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O)|^-f(file|debug|macro)-prefix-map=")
    if(kind STREQUAL LDFLAGS)
      list(APPEND hardeningLink ${flags})
    else()
      list(APPEND hardeningCompile ${flags})
    endif()
  endforeach()
endif()
# Fortify needs the optimiser: a Debug build would only warn.
set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
add_compile_options("$<${optimised}:${hardeningCompile}>")
add_link_options("$<${optimised}:${hardeningLink}>")
