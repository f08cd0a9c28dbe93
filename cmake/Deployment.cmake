# Deployment values compiled into the program. The defaults point at the bundled sandbox
# marketplace on 127.0.0.1, so a fresh build runs as shipped; a publisher configures its own.
set(VELMORA_SANDBOX_PORT 18964 CACHE STRING "Port of the bundled sandbox in the default deployment")

# An address whose default is made from the sandbox's port. The cache keeps the value of the
# first configure; when the port changes later, a value that still is the old port's default
# follows the new port, while one set by hand stays.
function(velmora_port_address variable pattern help)
    string(REPLACE "<port>" "${VELMORA_SANDBOX_PORT}" current "${pattern}")
    set(${variable} "${current}" CACHE STRING "${help}")
    if(DEFINED VELMORA_DEFAULTS_PORT AND NOT VELMORA_DEFAULTS_PORT STREQUAL VELMORA_SANDBOX_PORT)
        string(REPLACE "<port>" "${VELMORA_DEFAULTS_PORT}" previous "${pattern}")
        if("$CACHE{${variable}}" STREQUAL "${previous}")
            set(${variable} "${current}" CACHE STRING "${help}" FORCE)
        endif()
    endif()
endfunction()

velmora_port_address(VELMORA_SITE_ROOT "http://127.0.0.1:<port>/"
    "Publisher's web site root (https address ending with /) that serves the configuration document")
set(VELMORA_CONFIG_PATH
    "taoke/8f14e45fceea167a5a36dedd4bea2543/c9f0f895fb98ab9159f51fd0297e236d/api.php" CACHE STRING
    "Path of the configuration document below the site root")
set(VELMORA_AFFILIATE_NICK "velmorapub" CACHE STRING "Publisher's affiliate nick at the marketplace")
set(VELMORA_CHAT_GROUP "80726415" CACHE STRING "Number of the users' chat group shown in the caption")
velmora_port_address(VELMORA_WEB_ADDRESS "http://127.0.0.1:<port>/"
    "Publisher's web address shown under the category tree")
velmora_port_address(VELMORA_GATEWAY_URL "http://127.0.0.1:<port>/router/rest"
    "Default REST gateway URL of the service clients")
velmora_port_address(VELMORA_RANK_IMAGE_BASE "http://127.0.0.1:<port>/newrank/"
    "Base URL (ending with /newrank/) of the seller credit badge images")
set(VELMORA_DEFAULTS_PORT "${VELMORA_SANDBOX_PORT}" CACHE INTERNAL
    "Sandbox port that the address defaults were last made from")

# The secret comes in the document from the site root, and every signed request goes to a
# gateway: over plain http to another machine, both can be read on the way.
include(PlainHttpAddress)
foreach(variable VELMORA_SITE_ROOT VELMORA_GATEWAY_URL)
    velmora_address_refusal(${variable} "${${variable}}" refusal)
    if(refusal)
        message(SEND_ERROR "${refusal}: the program would send nothing to it.")
    endif()
    velmora_plain_http_warning(${variable} "${${variable}}" warning)
    if(warning)
        message(WARNING "${warning}")
    endif()
endforeach()

# The values as one header for the programs that carry them (the main routine, the benchmarks).
configure_file(${CMAKE_CURRENT_LIST_DIR}/CompiledDeployment.h.in
               ${PROJECT_BINARY_DIR}/generated/CompiledDeployment.h @ONLY)
add_library(velmora_compiled_deployment INTERFACE)
target_include_directories(velmora_compiled_deployment INTERFACE ${PROJECT_BINARY_DIR}/generated)
