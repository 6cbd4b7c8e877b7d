# Twin of a server-side Dungeon; it keeps no saved state.
import MDungeon


class Dungeon(MDungeon.DungeonProxy):
    def __init__(self):
        MDungeon.DungeonProxy.__init__(self)
