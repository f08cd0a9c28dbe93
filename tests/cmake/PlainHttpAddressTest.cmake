# The configure step's rule for plain http deployment addresses, run with
#   cmake -D MODULE=<source>/cmake/PlainHttpAddress.cmake -P PlainHttpAddressTest.cmake
cmake_minimum_required(VERSION 3.25)
include("${MODULE}")

# address | the host it is plain http to, or nothing
set(cases
    "http://www.example.com/|www.example.com"
    "HTTP://WWW.Example.com:8080/router/rest|www.example.com"
    "http://user:pw@gw.example.com/router/rest|gw.example.com"
    "http://192.168.1.20/|192.168.1.20"
    "http://[2001:db8::1]:8080/|2001:db8::1"
    "http://128.0.0.1/|128.0.0.1"
    "http://127.0.0.1.example.com/|127.0.0.1.example.com"
    "http://localhost.example.com/|localhost.example.com"
    "http:///router/rest|(no host)"
    "https://www.example.com/|"
    "http://127.0.0.1:18964/|"
    "http://127.255.3.4/newrank/|"
    "http://localhost/|"
    "http://LOCALHOST.:80/|"
    "http://[::1]:18964/router/rest|"
    "ftp://www.example.com/|"
    "|")
set(failures 0)
foreach(case IN LISTS cases)
    string(REGEX MATCH "^([^|]*)\\|(.*)$" matched "${case}")
    set(address "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_2}")
    velmora_plain_http_host("${address}" host)
    if(NOT host STREQUAL expected)
        message(SEND_ERROR "${address}: host \"${host}\", expected \"${expected}\"")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

# address | refused (1) or fetched (0), as the program's reading of addresses decides
set(refusals
    "http:/127.0.0.1:8080/router/rest|1"
    "127.0.0.1:8080/router/rest|1"
    "www.example.com/|1"
    "http:/www.example.com/|1"
    " http://www.example.com/|1"
    "http:///router/rest|1"
    "ftp://www.example.com/|1"
    "http//www.example.com/|1"
    "http://www.example.com/a b|1"
    "http://www.example.com/|0"
    "HTTPS://www.example.com/router/rest|0"
    "Http://127.0.0.1:18964/|0"
    "|0")
foreach(case IN LISTS refusals)
    string(REGEX MATCH "^([^|]*)\\|(.*)$" matched "${case}")
    set(address "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_2}")
    velmora_address_refusal(VELMORA_GATEWAY_URL "${address}" refusal)
    if(refusal)
        set(refused 1)
    else()
        set(refused 0)
    endif()
    if(NOT refused EQUAL expected)
        message(SEND_ERROR "\"${address}\": refused ${refused}, expected ${expected} (${refusal})")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

velmora_plain_http_warning(VELMORA_GATEWAY_URL "http://gw.example.com/router/rest" warning)
set(expected "VELMORA_GATEWAY_URL is plain http to gw.example.com (http://gw.example.com/router/rest): the application secret and the signed requests travel in clear; anyone on the path can read the secret. Give an https address.")
if(NOT warning STREQUAL expected)
    message(SEND_ERROR "the warning reads \"${warning}\"")
    math(EXPR failures "${failures} + 1")
endif()
velmora_plain_http_warning(VELMORA_SITE_ROOT "https://www.example.com/" warning)
if(NOT warning STREQUAL "")
    message(SEND_ERROR "an https site root is warned of: ${warning}")
    math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} cases failed")
endif()
