# Script singleton "doublespar": the server keeps its Instance and calls its methods.
import recorder


class DoubleSpar(recorder.Recorder):
    def getDoubleSpar(self):
        return self.record(("getDoubleSpar",), 1)


Instance = DoubleSpar()
