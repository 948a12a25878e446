# Unity batches (K4_UNITY): the C++ sources of a test program or a subsystem library are compiled
# a few at a time, each batch one translation unit that includes its sources, so the headers
# they share (GoogleTest, the standard library, our own) are parsed once per batch instead of
# once per source. The commits that set the batch sizes keep the measurements.
#
# CMake's own UNITY_BUILD writes its batch files with the sources' absolute paths, so a clone in
# another folder would miss every batch in the compiler cache. These batch files name each source
# relative to the clone's root (found through the targets' include folder, the root itself), so
# the same tree gives the same batch files, and the same cache keys, in every clone.
#
# A source joins no batch when it carries options of its own (COMPILE_OPTIONS,
# COMPILE_DEFINITIONS, INCLUDE_DIRECTORIES) or the property SKIP_UNITY_BUILD_INCLUSION: set that
# on a source that cannot share a translation unit with its neighbours (and rather rename the
# clashing helper). Sources outside the clone's root (generated ones) and C sources stay alone.
option(K4_UNITY "Compile test programs and subsystem libraries in unity batches" OFF)
set(K4_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch of the test programs (K4_UNITY)")
set(K4_UNITY_LIBRARY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch of the subsystem libraries (K4_UNITY)")

# Sources that share a name of their own (an anonymous-namespace or static helper, a table) with
# another source of their target, or that cannot follow one: compiled alone. Paths from the
# clone's root. To find every clash at once, configure a tree with batch sizes larger than any
# target (-DK4_UNITY_BATCH_SIZE=10000 -DK4_UNITY_LIBRARY_BATCH_SIZE=10000) and build it with
# `ninja -k 0`: each target is then one translation unit.
set(K4_UNITY_ALONE
  actor/ActorInstanceBattle.cpp actor/ActorInstanceCollision.cpp actor/ActorInstanceMotion.cpp actor/ActorInstanceMovement.cpp actor/GameEventManager.cpp
  base/Locale.cpp app/LocaleAddress.cpp app/PythonIMEModule.cpp app/PythonSystem.cpp app/PythonSystemSettingModule.cpp app/WebBrowser.cpp stream/NetworkActorManager.cpp
  stream/PythonNetworkStreamCharacters.cpp stream/PythonNetworkStreamGamePhase.cpp stream/PythonNetworkStreamPhaseGameWorld.cpp stream/PythonNetworkStreamServerCommand.cpp
  base/Resource.cpp base/ResourceManager.cpp effect/ParticleRender.cpp
  game/PythonCharacterManager.cpp game/PythonCharacterModule.cpp game/PythonNonPlayerModule.cpp game/PythonSkillModule.cpp game/PythonTextTail.cpp game/PythonTextTailModule.cpp
  game/PythonPlayerInput.cpp game/PythonPlayerModule.cpp game/PythonPlayerSkill.cpp game/PythonPlayerTarget.cpp
  graphics/GraphicDevice.cpp graphics/PythonGraphicModule.cpp graphics/PythonGraphicTextModule.cpp graphics/PythonRenderTargetModule.cpp
  model/GrannyModelInstance.cpp model/GraphicThingInstance.cpp render_bridge/BgfxTerrain.cpp script/PythonPackModule.cpp script/PythonProfilerModule.cpp
  ui/PythonWindowManagerModule.cpp ui/SlotWindow.cpp ui/TouchControls.cpp ui/TouchHud.cpp ui/TouchInput.cpp ui/Window.cpp ui/WindowManager.cpp ui/WindowManagerInput.cpp
  world/MonsterAreaInfo.cpp world/PythonMiniMapModule.cpp world/PythonMiniMapRender.cpp world/SnowEnvironment.cpp world/treekit/TreeCompute.cpp
  tests/platform/gfx/GfxFrameBufferTest.cpp tests/render_bridge/BridgePostEffectsTest.cpp tests/render_bridge/BridgeStatisticsTest.cpp tests/render_bridge/CrashReportTest.cpp
  tests/ui/TouchLayoutTest.cpp tests/ui/render/WidgetRenderTest.cpp tests/base/UldaPackManagerTest.cpp
  tests/actor/ActorCombatTranscriptTest.cpp tests/actor/RaceMotionDataTest.cpp tests/game/render/CharacterRenderTest.cpp tests/world/SnowTest.cpp
  tests/app/CharacterSuitesTest.cpp tests/app/GraphicModulesTest.cpp tests/app/IMEModuleTest.cpp tests/app/SampleScreensTest.cpp
  tests/app/SkillModuleTest.cpp tests/app/TextModuleTest.cpp tests/app/TouchSuiteTest.cpp tests/app/UiInputTest.cpp tests/app/WndMgrSuiteTest.cpp
  tests/app/ChatModuleTest.cpp tests/app/FlyModuleTest.cpp tests/stream/GameStreamTest.cpp tests/stream/GameWorldStreamTest.cpp tests/app/GoldenSceneTest.cpp
  tests/app/NonPlayerModuleTest.cpp tests/app/PlayerModuleTest.cpp tests/app/PythonIMETest.cpp tests/app/PythonSystemTest.cpp tests/app/QuestSuitesTest.cpp
  tests/app/SampleMapTest.cpp tests/app/TextTailSuiteTest.cpp
  stream/PythonNetworkStreamModuleChat.cpp stream/PythonNetworkStreamModuleQuest.cpp stream/PythonNetworkStreamPhaseGameChat.cpp
  stream/PythonNetworkStreamPhaseGamePlayer.cpp stream/PythonNetworkStreamPhaseGameQuest.cpp stream/PythonNetworkStreamPlayerSenders.cpp
  game/PythonItemModule.cpp tools/testserver/ChatPackets.cpp tools/testserver/GameWorldPackets.cpp tools/testserver/PlayerPackets.cpp tools/testserver/QuestPackets.cpp
  social/GuildMarkUploader.cpp social/PythonExchangeModule.cpp social/PythonGuildModule.cpp social/PythonMessengerModule.cpp social/PythonSafeBoxModule.cpp
  social/PythonShopModule.cpp social/PythonSwitchbotModule.cpp stream/PythonNetworkStreamItemSenders.cpp stream/PythonNetworkStreamModuleItems.cpp
  stream/PythonNetworkStreamModuleMarks.cpp tools/testserver/ScenarioPackets.cpp
  tests/stream/GameGuildTest.cpp tests/stream/GameItemsStreamTest.cpp tests/stream/GameTradeStreamTest.cpp tests/app/SampleCubeWindowTest.cpp
  tests/app/SampleItemWindowsTest.cpp tests/app/SocialSuitesTest.cpp tests/app/TradeSuitesTest.cpp tests/social/GuildMarkTest.cpp
  tests/stream/GameChatTest.cpp tests/stream/GamePlayerStreamTest.cpp tests/stream/GameQuestStreamTest.cpp tests/app/ItemModuleTest.cpp
  tests/game/GroundItemTest.cpp tests/game/PlayerItemTest.cpp
)

# k4_unity(TARGET BATCH_SIZE): marks a target for batching; the batches are made by
# k4_unity_finish() once every source and source property is known.
function(k4_unity target size)
  if(K4_UNITY AND size GREATER 1)
    set_property(GLOBAL APPEND PROPERTY K4_UNITY_TARGETS ${target})
    set_property(TARGET ${target} PROPERTY K4_UNITY_SIZE ${size})
  endif()
endfunction()

function(k4_unity_batch_target target)
  get_target_property(size ${target} K4_UNITY_SIZE)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  # A source's batch is fixed by its place among the target's C++ sources in sorted order, so
  # a source that is added to K4_UNITY_ALONE (or that leaves) changes only its own batch.
  set(kept "")
  set(candidates "")
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      list(APPEND kept "${source}")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inside)
    if(path MATCHES "\\.cpp$" AND inside)
      list(APPEND candidates "${path}")
    else()
      list(APPEND kept "${source}")
    endif()
  endforeach()
  list(SORT candidates)
  list(LENGTH candidates count)
  set(index 0)
  set(batch 0)
  set(content "")
  set(members 0)
  foreach(path ${candidates})
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
    set(alone FALSE)
    if(relative IN_LIST K4_UNITY_ALONE)
      set(alone TRUE)
    endif()
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      list(APPEND kept "${path}")
    else()
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR members "${members} + 1")
    endif()
    math(EXPR index "${index} + 1")
    math(EXPR left "${index} % ${size}")
    if(left EQUAL 0 OR index EQUAL count)
      if(members GREATER 0)
        set(file ${CMAKE_BINARY_DIR}/unity/${target}_${batch}.cpp)
        # Written only when it changes, so a new configure does not recompile the batch.
        file(CONFIGURE OUTPUT ${file} CONTENT "// Unity batch of ${target} (cmake/Unity.cmake).\n${content}" @ONLY)
        list(APPEND kept ${file})
        # g++ takes an anonymous-namespace fixture used by a test class in an included file for
        # a header's: that warning means nothing for a batch.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
          set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
        endif()
      endif()
      math(EXPR batch "${batch} + 1")
      set(content "")
      set(members 0)
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

# k4_unity_finish(): called at the end of the top CMakeLists.txt.
function(k4_unity_finish)
  get_property(targets GLOBAL PROPERTY K4_UNITY_TARGETS)
  foreach(target ${targets})
    k4_unity_batch_target(${target})
  endforeach()
endfunction()
