# Installing and packaging. The installed layout follows GNUInstallDirs and the freedesktop
# conventions (programs in bin/, data under share/velmora/, the desktop entry, the metainfo and
# the icons where desktops look for them); the Debian packages are made by CPack from that same
# install. Each program's own install rule stands beside its target (app/, sandbox/; a new
# shipped program such as the deployment checker gets one like the sandbox's), and each shipped
# file is listed in the expected files of tests/install/.
#
# One build makes two packages, one per install component: the shopper's program (the window, the
# sandbox, the checker and their data: every install rule that names no component) and the
# publisher's relay (the rules that name COMPONENT relay: relay/ and relay/deploy/).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)

set(VELMORA_APP_ID "org.velmora.Velmora")
# The day the project's version was released, for the release entry of the metainfo.
set(VELMORA_RELEASE_DATE "2026-12-13")
set(VELMORA_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/velmora")

# Nothing installed may carry a path of the machine that built it: debugging information and
# __FILE__ name the source and build folders relatively (the build folder is checked first).
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")

# A build whose configuration document comes from the bundled sandbox on this machine is a demo:
# the program starts a sandbox of its own on a free port and runs its window on that one, never on
# whatever answers on the port of the deployment values (app/).
if(VELMORA_SITE_ROOT STREQUAL "http://127.0.0.1:${VELMORA_SANDBOX_PORT}/")
    set(VELMORA_DEMO ON)
    message(STATUS "Demo build: the program starts a sandbox of its own for its window")
else()
    set(VELMORA_DEMO OFF)
endif()

# The desktop integration of the window program.
if(VELMORA_BUILD_WINDOW)
    configure_file(${PROJECT_SOURCE_DIR}/data/${VELMORA_APP_ID}.metainfo.xml.in
                   ${PROJECT_BINARY_DIR}/data/${VELMORA_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${VELMORA_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_BINARY_DIR}/data/${VELMORA_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/hicolor
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# The shipped programs' shared data, under ${VELMORA_INSTALL_DATADIR}: the configuration documents
# a publisher starts from, for the gateway's methods of 2010 and for today's.
install(FILES ${PROJECT_SOURCE_DIR}/data/publisher/config-template.xml
              ${PROJECT_SOURCE_DIR}/data/publisher/config-today.xml
        DESTINATION ${VELMORA_INSTALL_DATADIR})

# The Debian packages (scripts/package.sh). A publisher ships its own branded build by setting
# these with its deployment values; the relay's package keeps its name, which its services and
# folders carry too.
set(VELMORA_PACKAGE_NAME "velmora" CACHE STRING "Name of the program's Debian package")
set(VELMORA_PACKAGE_VERSION "" CACHE STRING
    "Version of the Debian packages (empty: the project's version)")
set(VELMORA_PACKAGE_MAINTAINER "Velmora developers <packages@velmora.org>" CACHE STRING
    "Maintainer of the Debian packages, as Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME "${VELMORA_PACKAGE_NAME}")
if(VELMORA_PACKAGE_VERSION)
    set(CPACK_PACKAGE_VERSION "${VELMORA_PACKAGE_VERSION}")
else()
    set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()
set(CPACK_PACKAGE_CONTACT "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.org/")
# dpkg-shlibdeps finds the libraries each package's programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Each description's first line is its package's summary, and the rest, in lines of Debian's
# width, the long description. (CPACK_PACKAGE_DESCRIPTION_SUMMARY stays unset: CPack would put it
# above the relay's description as well.)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "${VELMORA_PACKAGE_NAME}")
string(CONCAT CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "desktop shopping assistant\n"
    "Velmora searches marketplace items by keyword or category, narrowed by\n"
    "seller location, price, seller credit and sort order, and shows a page of\n"
    "up to forty items with their pictures, prices, sellers and credit badges.\n"
    "Items and shops open in the web browser.")
if(VELMORA_DEMO)
    string(APPEND CPACK_DEBIAN_PROGRAM_DESCRIPTION
           "\n\nThis build is a demo: it runs on the bundled sandbox marketplace, which\n"
           "it starts and stops by itself.")
endif()
# What dpkg-shlibdeps cannot see the window needing at run time: Qt's X11 platform plugin, the
# browser engine's helper process and its resources, and the CJK fonts of the program's look.
if(VELMORA_BUILD_WINDOW)
    set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
        "qt6-qpa-plugins, libqt6webenginecore6-bin, libqt6webengine6-data, fonts-noto-cjk")
endif()

# The relay needs the libraries it links and the system's certificate authorities for the
# gateway's https; the web server in front and a shared cache are the publisher's choice. Its
# maintainer scripts make the private document's folder and tell systemd about the units; none
# starts a relay.
set(CPACK_DEBIAN_RELAY_PACKAGE_NAME velmora-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_DEPENDS ca-certificates)
set(CPACK_DEBIAN_RELAY_PACKAGE_SUGGESTS "nginx, redis-server")
string(CONCAT CPACK_DEBIAN_RELAY_DESCRIPTION
    "signing relay between Velmora programs and the marketplace gateway\n"
    "velmora-relay keeps a Velmora publisher's application secret on the\n"
    "publisher's own server. It serves the publisher's configuration document\n"
    "without the secret, checks each request of the shoppers' programs against\n"
    "the private document, signs it and forwards it to the marketplace's gateway\n"
    "over https, keeping good answers for a while.\n"
    "\n"
    "The package ships systemd units that run the relay in a sandbox with the\n"
    "document handed in as a credential, and an nginx site that terminates TLS\n"
    "in front of several relays.")
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/relay/deploy/debian/postinst
    ${PROJECT_SOURCE_DIR}/relay/deploy/debian/prerm
    ${PROJECT_SOURCE_DIR}/relay/deploy/debian/postrm)
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# CPack takes the list of components when it is included, so it is included once every folder has
# added its install rules: at the end of the top folder. Every component is a package of its own,
# also when the build has only the program's.
macro(velmora_make_packages)
    get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
    include(CPack)
endmacro()
cmake_language(DEFER CALL velmora_make_packages)
