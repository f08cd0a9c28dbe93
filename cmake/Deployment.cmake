# Deployment values compiled into the program. The defaults point at the bundled sandbox
# marketplace on 127.0.0.1, so a fresh build runs as shipped; a publisher configures its own.
set(VELMORA_SANDBOX_PORT 18964 CACHE STRING "Port of the bundled sandbox in the default deployment")

set(VELMORA_SITE_ROOT "http://127.0.0.1:${VELMORA_SANDBOX_PORT}/" CACHE STRING
    "Publisher's web site root (http address ending with /) that serves the configuration document")
set(VELMORA_CONFIG_PATH
    "taoke/8f14e45fceea167a5a36dedd4bea2543/c9f0f895fb98ab9159f51fd0297e236d/api.php" CACHE STRING
    "Path of the configuration document below the site root")
set(VELMORA_AFFILIATE_NICK "velmorapub" CACHE STRING "Publisher's affiliate nick at the marketplace")
set(VELMORA_CHAT_GROUP "80726415" CACHE STRING "Number of the users' chat group shown in the caption")
set(VELMORA_WEB_ADDRESS "http://127.0.0.1:${VELMORA_SANDBOX_PORT}/" CACHE STRING
    "Publisher's web address shown under the category tree")
set(VELMORA_GATEWAY_URL "http://127.0.0.1:${VELMORA_SANDBOX_PORT}/router/rest" CACHE STRING
    "Default REST gateway URL of the service clients")
set(VELMORA_RANK_IMAGE_BASE "http://127.0.0.1:${VELMORA_SANDBOX_PORT}/newrank/" CACHE STRING
    "Base URL (ending with /newrank/) of the seller credit badge images")

# The values as one header for the programs that carry them (the main routine, the benchmarks).
configure_file(${CMAKE_CURRENT_LIST_DIR}/CompiledDeployment.h.in
               ${PROJECT_BINARY_DIR}/generated/CompiledDeployment.h @ONLY)
add_library(velmora_compiled_deployment INTERFACE)
target_include_directories(velmora_compiled_deployment INTERFACE ${PROJECT_BINARY_DIR}/generated)
