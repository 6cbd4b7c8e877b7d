# Sample activity objects: the server lists them, asks for their information, carries the
# client's actions to them and hands them the schedule's windows. Every call is recorded with
# the player's name (not his twin) so that a test can read it back.
import MMain
import recorder


def nameOf(player):
    return player.getName() if player is not None else None


class SampleActivity(recorder.Recorder):
    def __init__(self, name):
        recorder.Recorder.__init__(self)
        self.name = name
        # The window text of the last setConfig and the path of the last loadConfig.
        self.config = None
        self.configPath = None

    def getName(self):
        return self.record(("getName",), self.name)

    def isActived(self, player):
        return self.record(("isActived", nameOf(player)), True)

    def isShow(self, player):
        return self.record(("isShow", nameOf(player)), True)

    def getInfo(self, player):
        return self.record(("getInfo", nameOf(player)), '{"name":"%s"}' % self.name)

    # The sample answers an action with its data.
    def doAction(self, player, data):
        return self.record(("doAction", nameOf(player), data), data)

    def setConfig(self, text):
        self.config = text
        return self.record(("setConfig", text), True)

    def loadConfig(self, path):
        self.configPath = path
        return self.record(("loadConfig", path), True)


# The player activities and the guild activities of the sample, by id.
Activities = {1: SampleActivity("Sign-in"), 2: SampleActivity("Lucky wheel"),
              3: SampleActivity("First week")}
GuildActivities = {1: SampleActivity("Guild boss"), 2: SampleActivity("Guild feast")}


def registerAll():
    for actID in sorted(Activities):
        MMain.registerActivity(actID, Activities[actID])
    for actID in sorted(GuildActivities):
        MMain.registerGuildActivity(actID, GuildActivities[actID])
