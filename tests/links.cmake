# What each program links, read from the programs themselves.
quorvane_test(programLinksE2eTests e2e SOURCES e2e/programLinksTests.cpp)
add_dependencies(programLinksE2eTests quorvane quorvane-decoder)

# The layers' arrows: framework/ (GL) and pictures/ each stand on
# framework/core alone, never on each other, and core on nothing of ours.
# Held twice: in the CMake graph (every library a target reaches through its
# link libraries, walked here once every target exists) and in the archives
# themselves (no symbol one layer's objects need is defined by the other's).
function(quorvane_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${current} ${property})
      if(libraries)
        list(APPEND todo ${libraries})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# name=closure entries, ';' turned to ','; and name=archive entries.
set(layerClosures "")
set(layerArchives "")
set(layerTargets "")
foreach(layer framework framework/core pictures)
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${layer} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    quorvane_link_closure(${target} closure)
    string(REPLACE ";" "," closure "${closure}")
    list(APPEND layerClosures "${layer}:${target}=${closure}")
    list(APPEND layerArchives "${layer}:${target}=$<TARGET_FILE:${target}>")
    list(APPEND layerTargets ${target})
  endforeach()
endforeach()
string(REPLACE ";" "|" layerClosures "${layerClosures}")
string(REPLACE ";" "|" layerArchives "${layerArchives}")
quorvane_test(layerLinksUnitTests unit SOURCES unit/layerLinksTests.cpp)
target_compile_definitions(layerLinksUnitTests PRIVATE
  LAYER_CLOSURES="${layerClosures}" LAYER_ARCHIVES="${layerArchives}")
add_dependencies(layerLinksUnitTests ${layerTargets})
