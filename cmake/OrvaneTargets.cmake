# orvane_targets_of_type(directory type out_var): the targets of one TYPE (STATIC_LIBRARY,
# EXECUTABLE, ...) defined in `directory` and below, appended to out_var; for settings that are
# given once, after every target is defined.
function(orvane_targets_of_type directory type out_var)
  set(found ${${out_var}})
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(target_type ${target} TYPE)
    if(target_type STREQUAL type)
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    orvane_targets_of_type(${subdirectory} ${type} found)
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()
