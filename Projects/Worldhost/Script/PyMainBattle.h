#pragma once

// Adds the battle relay functions (rtStartGame, rtEndGame, rtPlayerJoinGame, rtPlayerQuitGame,
// rtPlayerRevive, rtPlayerBuff, rtShowRevive) to the module being defined (MMain).
void registerMainBattle();
