# Script singleton "moneydungeon": the server keeps its Instance and calls its methods.


class MoneyDungeon(object):
    pass


Instance = MoneyDungeon()
