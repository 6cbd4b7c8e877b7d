# Script singleton "guildscience": the server keeps its Instance and calls its methods.


class GuildScience(object):
    pass


Instance = GuildScience()
