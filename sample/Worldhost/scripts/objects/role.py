# Twin of a server-side Role: the server makes one per Role and saves what onSave returns
# with the object's row; onLoad receives it back when the object is restored.
import MRole


class Role(MRole.RoleProxy):
    def __init__(self):
        MRole.RoleProxy.__init__(self)
        # Free-form state of the game scripts, saved with the object.
        self.attrs = {}

    def onSave(self):
        return self.attrs

    def onLoad(self, state):
        self.attrs = dict(state)
