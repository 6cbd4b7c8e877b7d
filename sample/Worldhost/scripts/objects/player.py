# Twin of a server-side Player: the server makes one per Player and saves what onSave returns
# with the object's row; onLoad receives it back when the object is restored.
import MPlayer


class Player(MPlayer.PlayerProxy):
    def __init__(self):
        MPlayer.PlayerProxy.__init__(self)
        # Free-form state of the game scripts, saved with the object.
        self.attrs = {}

    def onSave(self):
        state = dict(self.attrs)
        # The server keeps some values of its own on the twin under "s_" names.
        for name, value in vars(self).items():
            if name.startswith('s_'):
                state[name] = value
        return state

    def onLoad(self, state):
        state = dict(state)
        for name in [key for key in state if isinstance(key, str) and key.startswith('s_')]:
            setattr(self, name, state.pop(name))
        self.attrs = state
