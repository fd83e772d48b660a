# The backend a build talks to is fixed at configure time from a JSON file, so a
# release binary cannot be pointed at another server by its environment.

set(KORVALEN_CLIENT_CONFIG "" CACHE FILEPATH
    "JSON file with serverUrl, appId, clientKey, liveQueryUrl (empty: config/client.defaults.json)")
set(KORVALEN_PLATFORMS_CONFIG "" CACHE FILEPATH
    "JSON file with the hosting platforms' and analytics addresses (empty: config/platforms.defaults.json)")
# Secrets are never committed: they come from the configure command line or the environment.
set(KORVALEN_GITHUB_CLIENT_SECRET "$ENV{KORVALEN_GITHUB_CLIENT_SECRET}" CACHE STRING
    "GitHub OAuth app client secret (empty: GitHub sign-in is not configured)")

function(_korvalen_cxx_string_literal out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    string(REPLACE "\r" "\\r" value "${value}")
    string(REPLACE "\t" "\\t" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Reads the string members `keys` of a JSON file into KORVALEN_CONFIG_<key> (as C++ literals).
function(_korvalen_read_config_strings config_file keys)
    if(NOT EXISTS "${config_file}")
        message(FATAL_ERROR "no such configuration file: ${config_file}")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${config_file}")
    file(READ "${config_file}" json)
    foreach(key IN LISTS keys)
        string(JSON type ERROR_VARIABLE error TYPE "${json}" "${key}")
        if(error)
            message(FATAL_ERROR "${config_file}: ${error}")
        endif()
        if(NOT type STREQUAL "STRING")
            message(FATAL_ERROR "${config_file}: \"${key}\" must be a string, not ${type}")
        endif()
        string(JSON value GET "${json}" "${key}")
        _korvalen_cxx_string_literal(literal "${value}")
        set(KORVALEN_CONFIG_${key} "${literal}" PARENT_SCOPE)
    endforeach()
endfunction()

# Creates the interface target korvalen_build_config carrying <korvalen/build_config.h>.
function(korvalen_generate_build_config)
    if(KORVALEN_CLIENT_CONFIG)
        set(config_file "${KORVALEN_CLIENT_CONFIG}")
    else()
        set(config_file "${PROJECT_SOURCE_DIR}/config/client.defaults.json")
    endif()
    if(NOT EXISTS "${config_file}")
        message(FATAL_ERROR "KORVALEN_CLIENT_CONFIG: no such file: ${config_file}")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${config_file}")

    file(READ "${config_file}" json)
    foreach(key IN ITEMS serverUrl appId clientKey liveQueryUrl)
        string(JSON type ERROR_VARIABLE error TYPE "${json}" "${key}")
        if(error)
            message(FATAL_ERROR "${config_file}: ${error}")
        endif()
        if(NOT type STREQUAL "STRING")
            message(FATAL_ERROR "${config_file}: \"${key}\" must be a string, not ${type}")
        endif()
        string(JSON value GET "${json}" "${key}")
        _korvalen_cxx_string_literal(literal "${value}")
        set(KORVALEN_CONFIG_${key} "${literal}")
        if(value STREQUAL "")
            list(APPEND empty_keys "${key}")
        endif()
    endforeach()

    if(KORVALEN_PLATFORMS_CONFIG)
        set(platforms_file "${KORVALEN_PLATFORMS_CONFIG}")
    else()
        set(platforms_file "${PROJECT_SOURCE_DIR}/config/platforms.defaults.json")
    endif()
    _korvalen_read_config_strings("${platforms_file}"
        "githubApiUrl;githubWebHost;githubAuthorizeUrl;githubTokenUrl;githubClientId;gitlabApiUrl;gitlabWebHost;gitlabTokenPage;bitbucketApiUrl;bitbucketWebHost;bitbucketTokenPage;analyticsApiUrl;analyticsToken;ipEchoUrl")
    _korvalen_cxx_string_literal(KORVALEN_CONFIG_githubClientSecret "${KORVALEN_GITHUB_CLIENT_SECRET}")

    message(STATUS "Korvalen backend: ${KORVALEN_CONFIG_serverUrl} (from ${config_file})")
    if(empty_keys)
        list(JOIN empty_keys ", " empty_keys)
        message(STATUS "Korvalen backend: ${empty_keys} empty; the backend is not fully configured")
    endif()

    set(generated_dir "${PROJECT_BINARY_DIR}/generated")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/build_config.h.in"
        "${generated_dir}/korvalen/build_config.h" @ONLY)

    add_library(korvalen_build_config INTERFACE)
    target_include_directories(korvalen_build_config INTERFACE "${generated_dir}")
endfunction()
