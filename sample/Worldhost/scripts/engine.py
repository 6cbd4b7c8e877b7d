# The engine singleton: receives every event the server raises (engine.invoke) and the text
# protocol. This sample records what it receives so that it can be read back.
import MMain
import sampleactivity

# The server's start-up event: the activities register before their first schedule update.
MSG_SERVER_STARTUP = 3


class Engine(object):
    def __init__(self):
        # (message id, first value, second value) in arrival order.
        self.events = []
        # Event ids for which invoke raises, to show that a script error stays in the script.
        self.failing = set()
        # Names of the players that "load" requests received (None when not found).
        self.loads = []
        self.textHandlers = {"echo": self.onEcho, "menu": self.onMenu, "load": self.onLoad}

    def invoke(self, message, param1, param2):
        self.events.append((message, param1, param2))
        if message == MSG_SERVER_STARTUP:
            sampleactivity.registerAll()
        if message in self.failing:
            raise RuntimeError("event %d failed on purpose" % message)
        return True

    def invokeTextProtocol(self, player, protocolName, params):
        self.events.append(("text", protocolName, params))
        handler = self.textHandlers.get(protocolName)
        if handler is None:
            return None
        return handler(player, params)

    # "echo": the list goes back to the sender unchanged.
    def onEcho(self, player, params):
        return MMain.sendTextProtocol(player, "echo", params)

    # "menu" [npc id, caption, ...]: opens that NPC's menu with the captions (two fixed ones
    # when none are given).
    def onMenu(self, player, params):
        npcID = params[0] if params and isinstance(params[0], int) else 1
        captions = [c for c in params[1:] if isinstance(c, str)] or ["Yes", "No"]
        return MMain.openMenu(player, npcID, "Choose", [[c] for c in captions])

    # "load" [name]: loads the named player and answers "load" [his name], or "load" [] when
    # there is no such player.
    def onLoad(self, player, params):
        name = params[0] if params and isinstance(params[0], str) else ""
        MMain.loadOfflinePlayer(name, self.onPlayerLoaded, player)
        return True

    def onPlayerLoaded(self, loaded, requester):
        self.loads.append(loaded.getName() if loaded is not None else None)
        answer = [loaded.getName()] if loaded is not None else []
        MMain.sendTextProtocol(requester, "load", answer)

    def lastEvent(self):
        return self.events[-1] if self.events else None

    def clear(self):
        del self.events[:]


Instance = Engine()
