# Twin of a server-side Map; it keeps no saved state.
import MMap


class Map(MMap.MapProxy):
    def __init__(self):
        MMap.MapProxy.__init__(self)
