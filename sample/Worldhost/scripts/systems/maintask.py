# Script singleton "maintask": the server keeps its Instance and calls its methods.


class MainTask(object):
    pass


Instance = MainTask()
