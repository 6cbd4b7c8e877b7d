# Twin of a server-side Guild: the server makes one per Guild and saves what onSave returns
# with the object's row; onLoad receives it back when the object is restored.
import MGuild


class Guild(MGuild.GuildProxy):
    def __init__(self):
        MGuild.GuildProxy.__init__(self)
        # Free-form state of the game scripts, saved with the object.
        self.attrs = {}

    def onSave(self):
        return self.attrs

    def onLoad(self, state):
        self.attrs = dict(state)
