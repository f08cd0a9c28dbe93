# Telling a publisher when a deployment address sends the application secret or the signed
# requests in clear. Included by Deployment.cmake; tests/cmake/ runs it with cmake -P.

# Sets `out` to the host of `address` when the address is plain http to a host other than this
# machine's loopback (127.0.0.0/8, ::1, localhost), and to the empty string otherwise (https, a
# loopback host, or no http address at all).
function(velmora_plain_http_host address out)
    set(host "")
    string(TOLOWER "${address}" lower)
    if(lower MATCHES "^http://([^/?#]*)")
        set(authority "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^.*@" "" authority "${authority}") # user information
        if(authority MATCHES "^\\[([^]/]*)\\]")
            set(host "${CMAKE_MATCH_1}")
        else()
            string(REGEX REPLACE ":[0-9]*$" "" host "${authority}")
        endif()
        string(REGEX REPLACE "\\.$" "" bare "${host}")
        if(bare STREQUAL "localhost" OR bare MATCHES "\\.localhost$"
           OR bare MATCHES "^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$"
           OR bare STREQUAL "::1" OR bare MATCHES "^(0+:){7}0*1$")
            set(host "")
        elseif(host STREQUAL "")
            set(host "(no host)")
        endif()
    endif()
    set(${out} "${host}" PARENT_SCOPE)
endfunction()

# Sets `out` to why the deployment variable named `variable` cannot be fetched from, and to the
# empty string when `address` is empty or an absolute http:// or https:// address. The program
# reads addresses with libcurl's URL parser, guessing no scheme and taking exactly two slashes
# after it; libcurl alone would fetch "http:/host/" or "host:port/" over plain http, so such an
# address is refused here as the program refuses it, never warned of as something else.
function(velmora_address_refusal variable address out)
    set(text "")
    if(NOT address STREQUAL "" AND NOT address MATCHES "^[hH][tT][tT][pP][sS]?://[^/ \t\r\n]")
        set(text "${variable} (${address}) is not an absolute http:// or https:// address")
    elseif(address MATCHES "[ \t\r\n]")
        set(text "${variable} (${address}) holds a blank, which no address holds")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets `out` to the warning for the deployment variable named `variable` (holding `address`) when
# it is plain http to another machine, and to the empty string otherwise.
function(velmora_plain_http_warning variable address out)
    velmora_plain_http_host("${address}" host)
    set(text "")
    if(NOT host STREQUAL "")
        string(CONCAT text
            "${variable} is plain http to ${host} (${address}): the application secret and the "
            "signed requests travel in clear; anyone on the path can read the secret. "
            "Give an https address.")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
