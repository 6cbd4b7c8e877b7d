# Script singleton "invitation": the server keeps its Instance and calls its methods.
import recorder


class Invitation(recorder.Recorder):
    def setInvitationCount(self, player, count, extra):
        return self.record(("setInvitationCount", player, count, extra), None)

    def checkCodeCallback(self, player, code, valid):
        return self.record(("checkCodeCallback", player, code, valid), None)

    def editInvitation(self, context, linkurl, name):
        return self.record(("editInvitation", context, linkurl, name), None)


Instance = Invitation()
