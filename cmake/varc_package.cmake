# The Debian package: `cpack -G DEB` in the build tree packs what `cmake --install`
# puts in place (varc and varcdump, their manual pages, the README, the copyright file
# and the changelog) under /usr, with the control fields below and the shared-library
# dependencies that dpkg-shlibdeps finds. The release build is hardened with the flags
# that dpkg-buildflags gives every Debian package, and the packed programs are
# stripped of what Debian strips, so that lintian finds nothing to report.
#
# Included at the end of the top level, once every target exists.

set(VARC_PACKAGE_MAINTAINER "varc maintainers <varc-maintainers@example.org>"
    CACHE STRING "The Maintainer field of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME varc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELK")
set(CPACK_PACKAGE_CONTACT ${VARC_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "librarian of VELK program libraries")
# The long description, one line of the control file per item.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "varc builds and maintains the program libraries (.ilf files) of the VELK"
  "database and application-development product. It adds files to a library,"
  "compiling plain-text sources of the product's command language into"
  "compiled members on the way in and storing files that are already in one of"
  "the product's binary forms as they are. It deletes members, lists the"
  "library's directory and extracts members into files."
  "."
  "varcdump, its companion, lists a library's directory entry by entry, checks"
  "everything a reader of the library relies on, and shows the tokens of"
  "compiled members or prints them as source text, also as JSON for scripts."
  "It extracts every member into a directory (compiled members as source text"
  "if asked), salvages the sound members of a damaged library into a new one,"
  "and prints a stable text of a whole library for diff tools.")
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VARC_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The hardening of a Debian build: what dpkg-buildflags gives with every hardening
# feature on (stack protector, fortified functions, read-only relocations bound at
# start), without its -g and -O, which the build type chooses. The release build of
# the packed programs and of everything linked into them gets them; the sanitizer and
# fuzz builds keep their own instrumentation, and the tests their own flags.
find_program(VARC_DPKG_BUILDFLAGS dpkg-buildflags)
if(VARC_DPKG_BUILDFLAGS)
  set(varc_hardening_compile)
  set(varc_hardening_link)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${VARC_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O)")
    if(kind STREQUAL LDFLAGS)
      list(APPEND varc_hardening_link ${flags})
    else()
      list(APPEND varc_hardening_compile ${flags})
    endif()
  endforeach()

  # The target and, once each, every library of the project that it links.
  function(varc_harden target)
    get_property(hardened GLOBAL PROPERTY VARC_HARDENED_TARGETS)
    get_target_property(imported ${target} IMPORTED)
    if(target IN_LIST hardened OR imported)
      return()
    endif()
    set_property(GLOBAL APPEND PROPERTY VARC_HARDENED_TARGETS ${target})
    # A library that only names others (the platform layer, made of its two rooms)
    # builds nothing of its own: the libraries it names are hardened.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL INTERFACE_LIBRARY)
      get_target_property(libraries ${target} INTERFACE_LINK_LIBRARIES)
    else()
      target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:${varc_hardening_compile}>")
      target_link_options(${target} PRIVATE "$<$<CONFIG:Release>:${varc_hardening_link}>")
      get_target_property(libraries ${target} LINK_LIBRARIES)
    endif()
    foreach(library ${libraries})
      if(TARGET ${library})
        varc_harden(${library})
      endif()
    endforeach()
  endfunction()
  varc_harden(varc)
  varc_harden(varcdump)
endif()

# A stripped install (`cmake --install --strip`, and the package) also drops the
# .comment section, the compiler's version note, as Debian's own packaging does. It
# runs after the programs are installed, since this file comes last.
find_program(VARC_OBJCOPY NAMES objcopy)
if(VARC_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program varc varcdump)
        set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
        execute_process(COMMAND \"${VARC_OBJCOPY}\" --remove-section=.comment \"\${installed}\"
                        RESULT_VARIABLE removed)
        if(NOT removed EQUAL 0)
          message(FATAL_ERROR \"cannot remove the .comment section of \${installed}\")
        endif()
      endforeach()
    endif()")
endif()

include(CPack)
