# The catalogues of the localization tests and benchmark, compiled by lrelease at build time under the
# names the library looks for ("<display name>_<module>.qm"): module "Test" in six languages, and a second
# module "Other" in French only.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

# kv_test_catalogues(<target> <output folder>): builds the .qm files into the folder before <target>.
function(kv_test_catalogues target folder)
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    set(pairs
        test_de Deutsch_Test test_es Español_Test test_fr Français_Test test_it Italiano_Test
        test_ja 日本語_Test test_pt Português_Test other_fr Français_Other)
    set(outputs "")
    list(LENGTH pairs count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET pairs ${i} source)
        list(GET pairs ${j} name)
        add_custom_command(OUTPUT ${folder}/${name}.qm
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND Qt6::lrelease -silent ${dir}/${source}.ts -qm ${folder}/${name}.qm
            DEPENDS ${dir}/${source}.ts VERBATIM)
        list(APPEND outputs ${folder}/${name}.qm)
    endforeach()
    add_custom_target(${target}_catalogues DEPENDS ${outputs})
    add_dependencies(${target} ${target}_catalogues)
    set(${target}_CATALOGUES ${outputs} PARENT_SCOPE)
endfunction()
