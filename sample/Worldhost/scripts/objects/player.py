# Twin of a server-side Player: the server makes one per Player and saves what onSave returns
# with the object's row; onLoad receives it back when the object is restored.
import MPlayer


class Player(MPlayer.PlayerProxy):
    def __init__(self):
        MPlayer.PlayerProxy.__init__(self)
        # Free-form state of the game scripts, saved with the object.
        self.attrs = {}

    def onSave(self):
        return self.attrs

    def onLoad(self, state):
        self.attrs = dict(state)
