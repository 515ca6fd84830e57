# brellix_use_warnings(<folder>): every library and executable defined in the
# folder and below it links brellix_warnings, so a target added anywhere gets the
# project's warnings without a line of its own. Imported targets and interface
# libraries compile nothing and are left out.
function(brellix_use_warnings folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE brellix_warnings)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS folders)
    brellix_use_warnings(${sub})
  endforeach()
endfunction()
