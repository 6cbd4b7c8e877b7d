# Script singleton "infocenter": the server keeps its Instance and calls its methods.
import recorder


class InfoCenter(recorder.Recorder):
    def addNotice(self, notice):
        return self.record(("addNotice", notice), None)

    def getNotice(self, all):
        return self.record(("getNotice", all), [])

    def addBoard(self, board):
        return self.record(("addBoard", board), None)

    def getBoard(self, all):
        return self.record(("getBoard", all), [])


Instance = InfoCenter()
