# Writes the sources of the sample "monster" archive: cmake -DK4MODEL=tool -DK4ACTOR=tool
# -DBOXES=data/model/Boxes.cmake -DOUT=folder -P MakeMonsterArchive.cmake. One monster race,
# "wolf", under the asset root's names: its definition, its motion list, motion data files (".msd";
# ".msa" is the model container's) with an event of every type, and its model and motions from the
# model writer.
#
# The wolf is a few boxes (Boxes.cmake): a body with a tail, a head with a snout and ears, four legs,
# each part on a bone of its own hanging on the root, about 150 long and 75 high, facing -y (the
# way the characters walk). Each motion is a container of the model with its own animation:
#   wait    (2 s, looping) it stands still (so that a picture of it at rest does not hang on the
#           moment its waiting began)
#   run     (1 s, looping) the legs swing in pairs (front left with back right), the body bobs
#   attack  (1 s) the head rears up, then lunges forward and down (the bite), and comes back
#   damage  (0.5 s) the whole wolf flinches back, nose up
#   dead    (1.5 s) it falls onto its side and lies there
set(race "${OUT}/d:/vesk work/monster/wolf")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${race}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
endfunction()
include("${BOXES}")

# Rotations about x (pitch; a positive angle brings the nose down) and about y (a roll onto the side).
set(Q0 "0 0 0 1")
set(PITCH_UP12 "-0.104528 0 0 0.994522")
set(PITCH_UP16 "-0.139173 0 0 0.990268")
set(PITCH_DOWN24 "0.207912 0 0 0.978148")
set(SWING_FORE "-0.258819 0 0 0.965926")	# a leg's foot forward, 30 degrees
set(SWING_BACK "0.258819 0 0 0.965926")
set(ROLL45 "0 0.382683 0 0.923880")
set(ROLL90 "0 0.707107 0 0.707107")

macro(wolf_model)
  boxes_begin(wolf wolf.tga 0xFF7A7068)
  boxes_bone(root 0 0 0)
  boxes_bone(body 0 0 46)
  boxes_bone(head 0 -40 56)
  boxes_bone(leg_fl -9 -28 32)
  boxes_bone(leg_fr 9 -28 32)
  boxes_bone(leg_bl -9 28 32)
  boxes_bone(leg_br 9 28 32)
  boxes_box(body -14 -40 30 14 40 60)
  boxes_box(body -3 40 48 3 70 56)
  boxes_box(head -11 -66 42 11 -38 68)
  boxes_box(head -6 -86 44 6 -66 56)
  boxes_box(head -10 -54 68 -4 -48 78)
  boxes_box(head 4 -54 68 10 -48 78)
  boxes_box(leg_fl -14 -33 0 -4 -23 34)
  boxes_box(leg_fr 4 -33 0 14 -23 34)
  boxes_box(leg_bl -14 23 0 -4 33 34)
  boxes_box(leg_br 4 23 0 14 33 34)
endmacro()

# The motions: each its model and the tracks of its moving bones.
foreach(motion wait run attack damage dead)
  wolf_model()
  if(motion STREQUAL "wait")
    set(duration 2)
    boxes_track(head "0" "${Q0}" "0 -40 56")
  elseif(motion STREQUAL "run")
    set(duration 1)
    set(knots "0 0.25 0.5 0.75 1")
    set(pair1 "${Q0}  ${SWING_FORE}  ${Q0}  ${SWING_BACK}  ${Q0}")
    set(pair2 "${Q0}  ${SWING_BACK}  ${Q0}  ${SWING_FORE}  ${Q0}")
    boxes_track(leg_fl "${knots}" "${pair1}" "-9 -28 32  -9 -28 32  -9 -28 32  -9 -28 32  -9 -28 32")
    boxes_track(leg_br "${knots}" "${pair1}" "9 28 32  9 28 32  9 28 32  9 28 32  9 28 32")
    boxes_track(leg_fr "${knots}" "${pair2}" "9 -28 32  9 -28 32  9 -28 32  9 -28 32  9 -28 32")
    boxes_track(leg_bl "${knots}" "${pair2}" "-9 28 32  -9 28 32  -9 28 32  -9 28 32  -9 28 32")
    boxes_track(body "${knots}" "${Q0}  ${Q0}  ${Q0}  ${Q0}  ${Q0}" "0 0 46  0 0 50  0 0 46  0 0 50  0 0 46")
    boxes_track(head "${knots}" "${Q0}  ${Q0}  ${Q0}  ${Q0}  ${Q0}" "0 -40 56  0 -40 60  0 -40 56  0 -40 60  0 -40 56")
  elseif(motion STREQUAL "attack")
    set(duration 1)
    boxes_track(head "0 0.25 0.4 0.6 1" "${Q0}  ${PITCH_UP16}  ${PITCH_DOWN24}  ${PITCH_DOWN24}  ${Q0}"
                "0 -40 56  0 -36 62  0 -62 46  0 -62 46  0 -40 56")
    boxes_track(body "0 0.25 0.4 0.6 1" "${Q0}  ${Q0}  ${Q0}  ${Q0}  ${Q0}"
                "0 0 46  0 4 48  0 -10 44  0 -10 44  0 0 46")
  elseif(motion STREQUAL "damage")
    set(duration 0.5)
    boxes_track(root "0 0.15 0.5" "${Q0}  ${PITCH_UP12}  ${Q0}" "0 0 0  0 6 0  0 0 0")
  else()
    set(duration 1.5)
    boxes_track(root "0 0.3 0.6 1.5" "${Q0}  ${ROLL45}  ${ROLL90}  ${ROLL90}" "0 0 0  0 0 8  0 0 15  0 0 15")
  endif()
  boxes_write("${race}/${motion}.txt" ${motion} ${duration})
  run(${K4MODEL} build "${race}/${motion}.txt" "${race}/${motion}.msa")
  file(REMOVE "${race}/${motion}.txt")
endforeach()
# The model itself: the standing wolf.
file(RENAME "${race}/wait.msa" "${race}/wolf.gr2")
file(COPY_FILE "${race}/wolf.gr2" "${race}/wait.msa")

set(root "d:/vesk work/monster/wolf/")
run(${K4ACTOR} race "${race}/wolf.msm" "${root}wolf.gr2" "${root}" wolf.gr2 --defend 30 10)
run(${K4ACTOR} motion "${race}/wait.msd" "${root}wait.msa" 2.0 --loop 0.0 2.0)
run(${K4ACTOR} motion "${race}/run.msd" "${root}run.msa" 1.0 --loop 0.0 1.0)
run(${K4ACTOR} motion "${race}/attack.msd" "${root}attack.msa" 1.2 --attack --events effect/ring.mse "d:/vesk work/effect/arrow.msf")
run(${K4ACTOR} motion "${race}/damage.msd" "${root}damage.msa" 0.5)
run(${K4ACTOR} motion "${race}/dead.msd" "${root}dead.msa" 1.5)
run(${K4ACTOR} motlist "${race}/motlist.txt"
    GENERAL WAIT wait.msd 100  GENERAL RUN run.msd 100  GENERAL NORMAL_ATTACK attack.msd 100
    GENERAL FRONT_DAMAGE damage.msd 100  GENERAL DEAD dead.msd 100)
