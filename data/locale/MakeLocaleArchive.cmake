# Writes the sources of the sample "locale" archive: cmake -DK4PROTO=tool -DK4IMAGE=tool
# -DK4MODEL=tool -DBOXES=data/model/Boxes.cmake -DKEYS=keyfile -DSOURCE=this folder -DOUT=folder
# -DVESK_FILES=a,b -DSHARED_FILES=c,d -P MakeLocaleArchive.cmake. The game tables of the
# "vesk" locale ("locale/vesk/") and the shared ones ("locale/") from the table writer, the item
# icons from the image writer, the item models from the model writer, and the files of this folder
# that data/CMakeLists.txt lists: those under vesk/ go to "locale/vesk/", those under shared/ to
# "locale/" (entry names in lower case), and the skill icons (MakeSkillIcons.cmake).
string(REPLACE "," ";" VESK_FILES "${VESK_FILES}")
string(REPLACE "," ";" SHARED_FILES "${SHARED_FILES}")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/locale/vesk" "${OUT}/icon/item")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
endfunction()
run(${K4PROTO} sample --keys ${KEYS} "${OUT}")
# Every item of the sample but 19 (which takes the icon of 10) has an icon of its own, a pattern
# of its own, as many cells high as the item (the bow and the armour two).
foreach(icon 00010:logo:32 02000:key:64 02010:dot:32 11200:checker:64 73001:gradient:32 41001:dot:32 27001:disc:32 27995:gradient:32)
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 vnum)
  list(GET icon 1 pattern)
  list(GET icon 2 height)
  run(${K4IMAGE} pattern ${pattern} 32 ${height} "${OUT}/icon/item/${vnum}.tga" tga)
endforeach()
set(items "${OUT}/d:/vesk work/item")
file(MAKE_DIRECTORY "${items}/weapon" "${items}/etc")
# The weapons are the sample player's (data/pc/); the bag the items lie on the ground as is a box
# with a tied neck (Boxes.cmake), 32 wide and 26 high, lying on its flattest side as it is.
run(${K4MODEL} build "${SOURCE}/../pc/sword.txt" "${items}/weapon/sword.gr2")
run(${K4MODEL} build "${SOURCE}/../pc/bow.txt" "${items}/weapon/bow.gr2")
include("${BOXES}")
boxes_begin(bag item_bag.tga 0xFFB08040)
boxes_bone(root 0 0 0)
boxes_box(root -16 -16 0 16 16 20)
boxes_box(root -6 -6 20 6 6 26)
boxes_track(root "0" "0 0 0 1" "0 0 0")
boxes_write("${items}/etc/item_bag.txt" rest 1)
run(${K4MODEL} build "${items}/etc/item_bag.txt" "${items}/etc/item_bag.gr2")
file(REMOVE "${items}/etc/item_bag.txt")
foreach(file ${VESK_FILES})
  get_filename_component(sub "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${OUT}/locale/vesk/${sub}")
  string(TOLOWER "${file}" entry)
  file(COPY_FILE "${SOURCE}/vesk/${file}" "${OUT}/locale/vesk/${entry}")
endforeach()
foreach(file ${SHARED_FILES})
  get_filename_component(sub "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${OUT}/locale/${sub}")
  string(TOLOWER "${file}" entry)
  file(COPY_FILE "${SOURCE}/shared/${file}" "${OUT}/locale/${entry}")
endforeach()
# The skill icons the sample skill descriptions name.
include("${SOURCE}/MakeSkillIcons.cmake")
