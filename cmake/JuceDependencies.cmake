# Debian's JUCE is built without its bundled codecs and image libraries: every target that
# compiles JUCE modules links the system ones instead.
pkg_check_modules(VESKAR_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
# juce::dsp::FFT runs on single-precision FFTW: plans are made up front, transforms take no
# lock and allocate nothing (JUCE's fallback engine locks and uses alloca on every call).
pkg_check_modules(VESKAR_FFTW REQUIRED IMPORTED_TARGET fftw3f)

set(VESKAR_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_DSP_USE_STATIC_FFTW=1)

# Compiles the given JUCE modules once into a static library and forwards their include
# paths and definitions, so that several executables can share one build of the modules.
function(veskar_add_juce_library target)
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE ${ARGN}
        PUBLIC juce::juce_recommended_config_flags PkgConfig::VESKAR_JUCE_SYSTEM_LIBS PkgConfig::VESKAR_FFTW)
    target_compile_definitions(${target}
        PUBLIC ${VESKAR_JUCE_DEFINITIONS}
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target}
        INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
endfunction()
