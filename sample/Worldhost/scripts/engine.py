# The engine singleton: receives every event the server raises (engine.invoke) and the text
# protocol. This sample records what it receives so that it can be read back.
import MMain
import recorder
import sampleactivity

# The server's start-up event: the activities register before their first schedule update.
MSG_SERVER_STARTUP = 3

# The battle events (the game index comes first, then the value).
MSG_BATTLEGAME_GAME_STARTED = 150
MSG_BATTLEGAME_GAME_DATA_SYNC = 153
MSG_BATTLEGAME_PLAYER_NEED_REVIVE = 159
MSG_BATTLEGAME_PLAYER_BUFF = 161


class Engine(object):
    def __init__(self):
        # (message id, first value, second value) in arrival order.
        self.events = []
        # Event ids for which invoke raises, to show that a script error stays in the script.
        self.failing = set()
        # Names of the players that "load" requests received (None when not found).
        self.loads = []
        self.textHandlers = {"echo": self.onEcho, "menu": self.onMenu, "load": self.onLoad,
                             "survey": self.onSurvey,
                             "battle": self.onBattle, "battleattr": self.onBattleAttr,
                             "battlehp": self.onBattleHP, "battleend": self.onBattleEnd,
                             "battlerevive": self.onBattleRevive,
                             "battlebuff": self.onBattleBuff, "showrevive": self.onShowRevive,
                             "battleevents": self.onBattleEvents}
        # Battles: game index -> [(uuid, camp)] to join once the battle has started; uuid ->
        # extra attributes [[id, flat, percent], ...] and current HP [[job, fraction], ...]
        # given to his next joins.
        self.battleJoins = {}
        self.battleAttrs = {}
        self.battleHP = {}

    def invoke(self, message, param1, param2):
        self.events.append((message, param1, param2))
        recorder.keepNewest(self.events)
        if message == MSG_SERVER_STARTUP:
            sampleactivity.registerAll()
        if message in self.failing:
            raise RuntimeError("event %d failed on purpose" % message)
        if message == MSG_BATTLEGAME_GAME_STARTED:
            self.joinBattle(param1)
        return True

    def invokeTextProtocol(self, player, protocolName, params):
        self.events.append(("text", protocolName, params))
        recorder.keepNewest(self.events)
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

    # ---- Battles on the battle server ----

    # "battle" [map id, uuid, camp, uuid, camp, ...]: starts a battle on that map and, once
    # it has started, joins each named player to his camp; answers "battle" [game index].
    def onBattle(self, player, params):
        mapID = params[0] if params and isinstance(params[0], int) else 1
        members = params[1:]
        joins = []
        for at in range(0, len(members) - 1, 2):
            if isinstance(members[at], str) and isinstance(members[at + 1], int):
                joins.append((members[at], members[at + 1]))
        index = MMain.rtStartGame(mapID, 0)
        self.battleJoins[index] = joins
        return MMain.sendTextProtocol(player, "battle", [index])

    def joinBattle(self, index):
        for uuid, camp in self.battleJoins.pop(index, []):
            MMain.rtPlayerJoinGame(index, camp, uuid, self.battleAttrs.get(uuid, []),
                                   self.battleHP.get(uuid, []))

    # "battleattr" [uuid, attribute id, flat, percent]: an extra attribute for the player's
    # next joins; answers "battleattr" [how many he has].
    def onBattleAttr(self, player, params):
        if len(params) < 4 or not isinstance(params[0], str):
            return MMain.sendTextProtocol(player, "battleattr", [])
        attrs = self.battleAttrs.setdefault(params[0], [])
        attrs.append([params[1], params[2], params[3]])
        return MMain.sendTextProtocol(player, "battleattr", [len(attrs)])

    # "battlehp" [uuid, job, fraction]: the share of full life the player's role of that job
    # starts his next joins with; answers "battlehp" [how many he has].
    def onBattleHP(self, player, params):
        if len(params) < 3 or not isinstance(params[0], str):
            return MMain.sendTextProtocol(player, "battlehp", [])
        shares = self.battleHP.setdefault(params[0], [])
        shares.append([params[1], params[2]])
        return MMain.sendTextProtocol(player, "battlehp", [len(shares)])

    # "battleend" [game index]: ends the battle; answers "battleend" [game index].
    def onBattleEnd(self, player, params):
        index = params[0] if params and isinstance(params[0], int) else -1
        MMain.rtEndGame(index)
        return MMain.sendTextProtocol(player, "battleend", [index])

    # "battlerevive" [game index]: grants the sender's revive; answers "battlerevive" [1]
    # when it was queued, [0] otherwise.
    def onBattleRevive(self, player, params):
        index = params[0] if params and isinstance(params[0], int) else -1
        queued = MMain.rtPlayerRevive(index, player.getUUID())
        return MMain.sendTextProtocol(player, "battlerevive", [1 if queued else 0])

    # "battlebuff" [game index, buff id, percent, seconds]: buffs the sender; answers
    # "battlebuff" [1] when it was queued, [0] otherwise.
    def onBattleBuff(self, player, params):
        if len(params) < 4:
            return MMain.sendTextProtocol(player, "battlebuff", [0])
        queued = MMain.rtPlayerBuff(params[0], player.getUUID(), params[1], params[2],
                                    params[3])
        return MMain.sendTextProtocol(player, "battlebuff", [1 if queued else 0])

    # "showrevive" [gold price]: shows the sender the revive offer of his last death (the
    # killer and the seconds left as the battle server reported them); answers "showrevive"
    # [1], or [0] when he has not died.
    def onShowRevive(self, player, params):
        price = params[0] if params and isinstance(params[0], int) else 0
        uuid = player.getUUID()
        for message, index, value in reversed(self.events):
            if message == MSG_BATTLEGAME_PLAYER_NEED_REVIVE and value[0] == uuid:
                MMain.rtShowRevive(player, value[1], value[2], price, value[3])
                return MMain.sendTextProtocol(player, "showrevive", [1])
        return MMain.sendTextProtocol(player, "showrevive", [0])

    # "battleevents" [event id]: answers "battleevents" with one text per battle event of that
    # id received so far (any battle event but the status syncs when no id is given): the id,
    # the game index and the parts of the event's value, joined by "|".
    def onBattleEvents(self, player, params):
        wanted = params[0] if params and isinstance(params[0], int) else None
        texts = []
        for message, index, value in self.events:
            if not isinstance(message, int) or message < MSG_BATTLEGAME_GAME_STARTED or \
                    message > MSG_BATTLEGAME_PLAYER_BUFF:
                continue
            if wanted is None and message == MSG_BATTLEGAME_GAME_DATA_SYNC:
                continue
            if wanted is not None and message != wanted:
                continue
            parts = [message, index]
            if isinstance(value, tuple):
                parts.extend(value)
            elif value is not None:
                parts.append(value)
            texts.append("|".join(str(part) for part in parts))
        return MMain.sendTextProtocol(player, "battleevents", texts)

    # "survey": every built-in function and twin method called once for the sender (see
    # survey.py); the answer "survey" [number of calls] follows the file of answers.
    def onSurvey(self, player, params):
        import survey
        return MMain.sendTextProtocol(player, "survey", [survey.Instance.run(player)])

    def lastEvent(self):
        return self.events[-1] if self.events else None

    def clear(self):
        del self.events[:]


Instance = Engine()
