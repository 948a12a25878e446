# Writes the sources of the sample "pc" archive: cmake -DK4MODEL=tool -DK4ACTOR=tool -DK4IMAGE=tool
# -DK4EFFECT=tool -DSOURCE=this folder -DOUT=folder -P MakePcArchive.cmake. Under the asset
# root's names:
#   "d:/vesk work/pc/sample/"   the sample player races, loaded by the name "#d:/vesk work/pc/sample/":
#       their definitions "shape.msm" and "shape_red.msm" (the body, blue or red, as shape 0, the
#       armour as shape 1, hairs 0 to 2), the
#       motion list "motlist.txt" (the general mode), and the motion data of the general, one-hand
#       sword and horse modes ("", "onehand_" and "horse_" before wait, walk, run, attack, damage,
#       die), which a registration script gives to the modes the motion list can't fill;
#   "d:/vesk work/npc/horse/"   the sample horse race "horse" (wait, walk, run);
#   "d:/vesk work/effect/affect/damagevalue/"   the damage-number glyphs of every prefix;
#   "d:/vesk work/effect/pc/"   the dust, hit, damage-number, miss and affect effects.
# Every model is a few boxes with a one-colour texture (body.txt, armour.txt, hair.txt, horse.txt
# here; the sword and the bow are the locale archive's item models). Each motion file is a copy
# of its model's container, which carries the model's one animation; the player races' walk, run
# and attack are copies with their own arm curves (below).
set(root "d:/vesk work/")
set(race "${OUT}/${root}pc/sample")
set(horse "${OUT}/${root}npc/horse")
set(digits "${OUT}/${root}effect/affect/damagevalue")
set(effects "${OUT}/${root}effect/pc")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${race}" "${horse}" "${digits}" "${effects}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
endfunction()

# The player races: the blue one ("shape.msm") and the red one ("shape_red.msm"), the same body in
# another colour with the same armour, hairs and motions.
set(path "${root}pc/sample/")
foreach(model body armour hair)
  run(${K4MODEL} build "${SOURCE}/${model}.txt" "${race}/${model}.gr2")
endforeach()
file(READ "${SOURCE}/body.txt" body)
string(REPLACE "body.tga" "body_red.tga" red "${body}")
string(REPLACE "color 0xFF3868C8" "color 0xFFC04838" red "${red}")
if(red STREQUAL body)
  message(FATAL_ERROR "body.txt: no texture body.tga to give the red race its colour")
endif()
file(WRITE "${OUT}.body_red.txt" "${red}")
run(${K4MODEL} build "${OUT}.body_red.txt" "${race}/body_red.gr2")
file(REMOVE "${OUT}.body_red.txt")
foreach(pair shape=body shape_red=body_red)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 definition)
  list(GET pair 1 model)
  run(${K4ACTOR} race "${race}/${definition}.msm" "${path}${model}.gr2" "${path}" ${model}.gr2 --shape 1 armour.gr2 --sphere 60 70
      --defend 60 70 --hair hair.gr2 hair.tga hair.tga --hair hair.gr2 hair.tga hair.tga --hair hair.gr2 hair.tga hair.tga)
endforeach()
# Walking and running carry the character forward by their motion's root motion: their track
# group has the accumulation mark and the way one play of the motion goes (forward is -y), the
# walk 160 units a second, the run 450. The other motions stand.
#
# Each of walk, run and attack has its own arm curves in place of the body's (the right arm's
# orientations are curve00, the left's curve07; rotations about x, a negative angle brings the
# arm's lower end forward): the walk swings the arms against each other 30 degrees each way, the
# run 45, and the attack draws the right arm back 50 degrees, strikes it forward to 90 and brings
# it back. Wait, damage and die are the body's own animation (the right arm's slow swing).
set(Q0 "0 0 0 1")
set(FORE30 "-0.258819 0 0 0.965926")
set(BACK30 "0.258819 0 0 0.965926")
set(FORE45 "-0.382683 0 0 0.923880")
set(BACK45 "0.382683 0 0 0.923880")
set(BACK50 "0.422618 0 0 0.906308")
set(FORE90 "-0.707107 0 0 0.707107")
# The body's text with curve NAME as a linear curve through KNOTS and CONTROLS.
function(pc_curve variable name knots controls)
  set(text "${${variable}}")
  string(REGEX REPLACE "group ${name}\n\\{[^}]*\\}[^}]*\\}\n\\}"
         "group ${name}\n{\n\tdimension 4\n\tdegree 1\n\tlist knots\n\t{\n\t\t${knots}\n\t}\n\tlist controls\n\t{\n\t\t${controls}\n\t}\n}" moved "${text}")
  if(moved STREQUAL text)
    message(FATAL_ERROR "body.txt: no ${name} to give its motion")
  endif()
  set(${variable} "${moved}" PARENT_SCOPE)
endfunction()
set(moving "${OUT}.moving")
file(REMOVE_RECURSE "${moving}")
file(MAKE_DIRECTORY "${moving}")
file(READ "${SOURCE}/body.txt" body)
foreach(pair walk=-160 run=-360 attack=0)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 motion)
  list(GET pair 1 way)
  set(moved "${body}")
  if(NOT way EQUAL 0)
    string(REPLACE "\t\tname body\n\t\tlist tracks" "\t\tname body\n\t\tflags 1\n\t\tlooptranslation 0 ${way} 0\n\t\tlist tracks"
           moved "${body}")
    if(moved STREQUAL body)
      message(FATAL_ERROR "body.txt: no track group named body to give the ${motion} its way")
    endif()
  endif()
  if(motion STREQUAL "walk")
    pc_curve(moved curve00 "0 0.25 0.5 0.75 1" "${Q0}  ${FORE30}  ${Q0}  ${BACK30}  ${Q0}")
    pc_curve(moved curve07 "0 0.25 0.5 0.75 1" "${Q0}  ${BACK30}  ${Q0}  ${FORE30}  ${Q0}")
  elseif(motion STREQUAL "run")
    pc_curve(moved curve00 "0 0.25 0.5 0.75 1" "${Q0}  ${FORE45}  ${Q0}  ${BACK45}  ${Q0}")
    pc_curve(moved curve07 "0 0.25 0.5 0.75 1" "${Q0}  ${BACK45}  ${Q0}  ${FORE45}  ${Q0}")
  else()
    pc_curve(moved curve00 "0 0.3 0.5 0.7 1" "${Q0}  ${BACK50}  ${FORE90}  ${FORE90}  ${Q0}")
  endif()
  file(WRITE "${moving}/${motion}.txt" "${moved}")
  run(${K4MODEL} build "${moving}/${motion}.txt" "${moving}/${motion}.gr2")
endforeach()
set(list)
foreach(mode "" onehand_ horse_)
  foreach(motion wait damage die)
    file(COPY_FILE "${race}/body.gr2" "${race}/${mode}${motion}.msa")
  endforeach()
  foreach(motion walk run attack)
    file(COPY_FILE "${moving}/${motion}.gr2" "${race}/${mode}${motion}.msa")
  endforeach()
  run(${K4ACTOR} motion "${race}/${mode}wait.msd" "${path}${mode}wait.msa" 2.0 --loop 0.0 2.0)
  run(${K4ACTOR} motion "${race}/${mode}walk.msd" "${path}${mode}walk.msa" 1.0 --loop 0.0 1.0)
  run(${K4ACTOR} motion "${race}/${mode}run.msd" "${path}${mode}run.msa" 0.8 --loop 0.0 0.8)
  run(${K4ACTOR} motion "${race}/${mode}attack.msd" "${path}${mode}attack.msa" 1.0 --attack --hitbone hand --hitreach 150)
  run(${K4ACTOR} motion "${race}/${mode}damage.msd" "${path}${mode}damage.msa" 0.5)
  run(${K4ACTOR} motion "${race}/${mode}die.msd" "${path}${mode}die.msa" 1.5)
endforeach()
file(REMOVE_RECURSE "${moving}")
run(${K4ACTOR} motlist "${race}/motlist.txt"
    GENERAL WAIT wait.msd 100  GENERAL WALK walk.msd 100  GENERAL RUN run.msd 100
    GENERAL NORMAL_ATTACK attack.msd 100  GENERAL FRONT_DAMAGE damage.msd 100  GENERAL DEAD die.msd 100)

# The horse race.
set(path "${root}npc/horse/")
run(${K4MODEL} build "${SOURCE}/horse.txt" "${horse}/horse.gr2")
foreach(motion wait walk run)
  file(COPY_FILE "${horse}/horse.gr2" "${horse}/${motion}.msa")
endforeach()
run(${K4ACTOR} race "${horse}/horse.msm" "${path}horse.gr2" "${path}" horse.gr2 --sphere 60 50)
run(${K4ACTOR} motion "${horse}/wait.msd" "${path}wait.msa" 2.0 --loop 0.0 2.0)
run(${K4ACTOR} motion "${horse}/walk.msd" "${path}walk.msa" 1.0 --loop 0.0 1.0)
run(${K4ACTOR} motion "${horse}/run.msd" "${path}run.msa" 0.8 --loop 0.0 0.8)
run(${K4ACTOR} motlist "${horse}/motlist.txt" GENERAL WAIT wait.msd 100  GENERAL WALK walk.msd 100  GENERAL RUN run.msd 100)

# The damage numbers: a colour per prefix (the own character's, poison, a plain hit, critical,
# penetrating, both).
foreach(pair damage_=0xFFFF5040 poison_=0xFF50E050 target_=0xFFFFFFFF target_crit_=0xFFFFD030
             target_pen_=0xFFFF9030 target_crit_pen_=0xFFFF50FF)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 prefix)
  list(GET pair 1 colour)
  run(${K4IMAGE} digits "${digits}/${prefix}" 20 28 ${colour} dds-dxt5)
endforeach()

# The effects: particles rising and fading; the affect is a turning ring at the feet.
run(${K4IMAGE} pattern puff 16 16 "${effects}/spark.png" png)
run(${K4IMAGE} pattern disc 32 32 "${effects}/ring.png" png)
run(${K4EFFECT} burst "${effects}/dust.mse" spark.png 2 0.6 16 30 0 --color 0.5 0.45 0.4)
run(${K4EFFECT} burst "${effects}/hit.mse" spark.png 8 0.3 20 120 0.1 --color 1 0.8 0.3)
run(${K4EFFECT} burst "${effects}/damage.mse" "${root}effect/affect/damagevalue/target_0.dds" 1 1.2 15 60 0)
run(${K4EFFECT} burst "${effects}/miss.mse" spark.png 1 0.8 30 60 0 --color 0.6 0.6 0.6)
run(${K4EFFECT} ring "${effects}/affect.mde" "${root}effect/pc/ring.png" 16 4)
run(${K4EFFECT} mse "${effects}/affect.mse" affect.mde 0 120)
