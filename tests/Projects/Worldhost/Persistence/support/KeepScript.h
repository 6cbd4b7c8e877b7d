#pragma once

// The game scripts of the sample with one more text message, "keep" [key, value, ...]: the
// pairs go into the sender's script state, which only a save of his player writes, and the
// answer "keep" lists every pair of that state, keys in order. So a client can both change
// and read what his twin saves, and a change made this way is in the database only once the
// world saved it. Appended to "engine.py".
inline constexpr const char* kKeepHandler = R"(

def _onKeep(self, player, params):
    for i in range(0, len(params) - 1, 2):
        player.attrs[params[i]] = params[i + 1]
    answer = []
    for key in sorted(player.attrs):
        answer += [key, player.attrs[key]]
    return MMain.sendTextProtocol(player, "keep", answer)


Engine.onKeep = _onKeep
Instance.textHandlers["keep"] = Instance.onKeep
)";
