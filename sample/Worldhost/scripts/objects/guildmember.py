# Twin of a server-side GuildMember: the server makes one per GuildMember and saves what onSave returns
# with the object's row; onLoad receives it back when the object is restored.
import MGuildMember


class GuildMember(MGuildMember.GuildMemberProxy):
    def __init__(self):
        MGuildMember.GuildMemberProxy.__init__(self)
        # Free-form state of the game scripts, saved with the object.
        self.attrs = {}

    def onSave(self):
        return self.attrs

    def onLoad(self, state):
        self.attrs = dict(state)
