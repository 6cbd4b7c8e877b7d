# Twin of a server-side Pet: the server makes one per Pet and saves what onSave returns
# with the object's row; onLoad receives it back when the object is restored.
import MPet


class Pet(MPet.PetProxy):
    def __init__(self):
        MPet.PetProxy.__init__(self)
        # Free-form state of the game scripts, saved with the object.
        self.attrs = {}

    def onSave(self):
        return self.attrs

    def onLoad(self, state):
        self.attrs = dict(state)
