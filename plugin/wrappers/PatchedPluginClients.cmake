# The framework's VST3 and LV2 clients read the state a host hands back before the plug-in sees a
# byte of it, and crash on damaged bytes (each patch beside this file says what it corrects). Each
# is compiled from a copy of the framework's source in the build tree with its patch applied, in
# place of the framework's own, for every target that links the client: the plug-in's binaries
# and the fuzz targets alike. The framework stays as installed; configuring stops when its source
# is no longer the one a patch was written for.

find_program(VESKAR_PATCH_PROGRAM patch REQUIRED)

# format: VST3 or LV2; wrapper: the client's source below juce_audio_plugin_client, whose
# patch is <its name>.patch beside this file.
function(veskar_patch_plugin_client format wrapper)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    get_filename_component(wrapper_name "${wrapper}" NAME_WE)
    set(patch_file "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${wrapper_name}.patch")
    set(patched "${CMAKE_BINARY_DIR}/patched-plugin-clients/${wrapper}")

    get_filename_component(patched_dir "${patched}" DIRECTORY)
    file(MAKE_DIRECTORY "${patched_dir}")
    execute_process(
        COMMAND "${VESKAR_PATCH_PROGRAM}" --batch --forward --fuzz=0 --quiet
                --output "${patched}" "${client_dir}/${wrapper}" "${patch_file}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        file(REMOVE "${patched}")
        message(FATAL_ERROR
            "The installed JUCE's ${client_dir}/${wrapper} is not the source that "
            "${patch_file} was written for, so the guard it adds on saved states cannot be "
            "applied:\n${output}\nCompare what the patch corrects with the installed source and "
            "write the patch anew for it.")
    endif()
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${patch_file}" "${client_dir}/${wrapper}")

    set(client_target juce_audio_plugin_client_${format})
    set(framework_source "${client_dir}/juce_audio_plugin_client_${format}.cpp")
    get_target_property(sources ${client_target} INTERFACE_SOURCES)
    list(FIND sources "${framework_source}" position)
    if(position EQUAL -1)
        message(FATAL_ERROR "${client_target} no longer compiles ${framework_source}: the patched "
            "${wrapper} cannot take its place.")
    endif()
    list(REMOVE_AT sources ${position})
    list(APPEND sources "${patched}")
    set_property(TARGET ${client_target} PROPERTY INTERFACE_SOURCES "${sources}")
    # The copy's own includes ("../utility/...") resolve against the framework's folder.
    get_filename_component(wrapper_dir "${client_dir}/${wrapper}" DIRECTORY)
    target_include_directories(${client_target} INTERFACE "${wrapper_dir}")
endfunction()

veskar_patch_plugin_client(VST3 VST3/juce_VST3_Wrapper.cpp)
veskar_patch_plugin_client(LV2 LV2/juce_LV2_Client.cpp)
