# The world server's header is for the world server itself: only the files below may include
# Projects/Worldhost/Worldhost.h. Domain classes (players, items, guilds, chat, mail,
# databases, logs) reach the world through WorldOutbox.h instead.
# Run: cmake -DGS_SOURCE_DIR=<source tree> -P WorldhostIncludes.cmake

cmake_minimum_required(VERSION 3.18)

set(allowed
    # The root shell: construction, configuration, start-up, frame, shutdown, signals,
    # notices, and the outbox adapter.
    main.cpp
    LiveShutdownWorld.cpp
    Worldhost.cpp
    WorldhostFrame.cpp
    WorldhostNotify.cpp
    WorldhostOutbox.cpp
    WorldhostShutdown.cpp
    WorldhostSignals.cpp
    WorldhostStartup.cpp
    WorldhostTimeEvents.cpp
    # Message handlers, one file per feature, and the dispatch table.
    Character/PlayerInfoHandlers.cpp
    Character/RoleHandlers.cpp
    Character/TaskHandlers.cpp
    Items/GiftHandlers.cpp
    Items/GoldMoneyHandlers.cpp
    Items/ItemHandlers.cpp
    Items/ItemUpgradeHandlers.cpp
    Items/LotteryHandlers.cpp
    Login/ProtocolHandlers.cpp
    Scenes/ArenaHandlers.cpp
    Scenes/SceneHandlers.cpp
    Script/ScriptHandlers.cpp
    Social/FriendHandlers.cpp
    Social/MailHandlers.cpp
    # Worldhost members that serve one feature.
    Character/WorldhostVip.cpp
    Items/WorldhostItems.cpp
    Links/WorldhostPay.cpp
    Links/WorldhostWebCenter.cpp
    Login/ClientConnections.cpp
    Login/ClientLog.cpp
    Login/ClientLogin.cpp
    Login/DebugConsole.cpp
    Login/PendingLogins.cpp
    Login/PlayerLifecycle.cpp
    Pets/WorldhostPets.cpp
    Scenes/WorldhostBattles.cpp
    Scenes/WorldhostDungeons.cpp
    Scenes/WorldhostMatch.cpp
    Scenes/WorldhostMatchRelay.cpp
    Scenes/WorldhostMatchRooms.cpp
    Social/WorldhostActivities.cpp
    Social/WorldhostChat.cpp
    Social/WorldhostCodes.cpp
    Social/WorldhostGuilds.cpp
    Social/WorldhostMail.cpp
    # The script bridge.
    Script/PyMainActions.cpp
    Script/PyMainActivity.cpp
    Script/PyMainBattle.cpp
    Script/PyMainModule.cpp
    # The GM tool's actions and the admin services they call.
    GMHandlers/GMClientHandler_Ban.cpp
    GMHandlers/GMClientHandler_BoardCheck.cpp
    GMHandlers/GMClientHandler_Kick.cpp
    GMHandlers/GMClientHandler_LedCheck.cpp
    GMHandlers/GMClientHandler_Mail.cpp
    GMHandlers/GMClientHandler_Mute.cpp
    GMHandlers/GMClientHandler_Notice.cpp
    GMHandlers/GMClientHandler_PlayerCheckOnLine.cpp
    GMHandlers/GMClientHandler_SetVipLevel.cpp
    GMHandlers/GMWorldRequest.cpp
    GMHandlers/WorldhostAdmin.cpp)
list(TRANSFORM allowed PREPEND "Projects/Worldhost/")

if(NOT GS_SOURCE_DIR OR NOT IS_DIRECTORY "${GS_SOURCE_DIR}/Projects/Worldhost")
    message(FATAL_ERROR "GS_SOURCE_DIR does not name the source tree: '${GS_SOURCE_DIR}'")
endif()

# Any spelling of the include: by full path, relative to the file, or by name alone.
set(include_pattern "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?Worldhost\\.h[\">]")

file(GLOB_RECURSE sources RELATIVE "${GS_SOURCE_DIR}" "${GS_SOURCE_DIR}/Projects/*")
set(offenders "")
set(including "")
foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(h|hh|hpp|c|cc|cpp|cxx|inl|ipp)$")
        continue()
    endif()
    file(STRINGS "${GS_SOURCE_DIR}/${source}" hits REGEX "${include_pattern}")
    if(NOT hits)
        continue()
    endif()
    list(APPEND including "${source}")
    if(NOT source IN_LIST allowed)
        list(APPEND offenders "${source}")
    endif()
endforeach()

if(NOT including)
    message(FATAL_ERROR "no file includes Worldhost.h: the scan found nothing to check")
endif()
foreach(entry IN LISTS allowed)
    if(NOT entry IN_LIST including)
        message(STATUS "allowed but no longer including Worldhost.h (drop it from the list): "
                       "${entry}")
    endif()
endforeach()
if(offenders)
    list(JOIN offenders "\n  " shown)
    message(FATAL_ERROR "These files include Worldhost.h but may not; call the world through "
                        "Projects/Worldhost/WorldOutbox.h instead:\n  ${shown}")
endif()
list(LENGTH including count)
message(STATUS "${count} files include Worldhost.h, all of them allowed")
