# Debian's hardening flags, as dpkg-buildflags gives them to every package: fortify, stack
# protector, read-only relocations bound at start (scripts/package.sh turns them on). The
# optimisation and debug flags stay the build type's. Sanitizer and fuzz builds instrument for
# themselves and go without.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags (package dpkg-dev) not found; or configure with -DDOVREX_HARDENING=OFF")
endif()

function(dovrex_buildflags variable out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${variable}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # -O2 -g and the file prefix map belong to the build type and to the build folder.
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

dovrex_buildflags(CPPFLAGS hardeningCppFlags)
dovrex_buildflags(CXXFLAGS hardeningCxxFlags)
dovrex_buildflags(LDFLAGS hardeningLdFlags)
foreach(flag ${hardeningCppFlags})
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
        # glibc warns that fortify needs optimisation: the Debug build goes without it.
        add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
        add_compile_options(${flag})
    endif()
endforeach()
add_compile_options(${hardeningCxxFlags})
add_link_options(${hardeningLdFlags})
