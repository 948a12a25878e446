# Writes the sources of the sample "monster" archive: cmake -DK4MODEL=tool -DK4ACTOR=tool
# -DMODEL=description -DOUT=folder -P MakeMonsterArchive.cmake. One monster race, "wolf", under the
# asset root's names: its definition, its motion list, motion data files (".msd"; ".msa" is the
# model container's) with an event of every type, and its model and motions from the model writer.
set(race "${OUT}/d:/vesk work/monster/wolf")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${race}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
endfunction()
set(root "d:/vesk work/monster/wolf/")
run(${K4MODEL} build ${MODEL} "${race}/wolf.gr2")
foreach(motion wait run attack damage)
  file(COPY_FILE "${race}/wolf.gr2" "${race}/${motion}.msa")
endforeach()
run(${K4ACTOR} race "${race}/wolf.msm" "${root}wolf.gr2" "${root}" wolf.gr2 --defend 30 10)
run(${K4ACTOR} motion "${race}/wait.msd" "${root}wait.msa" 2.0 --loop 0.0 2.0)
run(${K4ACTOR} motion "${race}/run.msd" "${root}run.msa" 1.0 --loop 0.0 1.0)
run(${K4ACTOR} motion "${race}/attack.msd" "${root}attack.msa" 1.2 --attack --events effect/ring.mse "d:/vesk work/effect/arrow.msf")
run(${K4ACTOR} motion "${race}/damage.msd" "${root}damage.msa" 0.5)
run(${K4ACTOR} motlist "${race}/motlist.txt"
    GENERAL WAIT wait.msd 100  GENERAL RUN run.msd 100  GENERAL NORMAL_ATTACK attack.msd 100
    GENERAL FRONT_DAMAGE damage.msd 100)
