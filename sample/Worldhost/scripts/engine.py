# The engine singleton: receives every event the server raises (engine.invoke) and the text
# protocol. This sample records what it receives so that it can be read back.


class Engine(object):
    def __init__(self):
        # (message id, first value, second value) in arrival order.
        self.events = []
        # Event ids for which invoke raises, to show that a script error stays in the script.
        self.failing = set()

    def invoke(self, message, param1, param2):
        self.events.append((message, param1, param2))
        if message in self.failing:
            raise RuntimeError("event %d failed on purpose" % message)
        return True

    def invokeTextProtocol(self, player, protocolName, params):
        self.events.append(("text", protocolName, params))
        return None

    def lastEvent(self):
        return self.events[-1] if self.events else None

    def clear(self):
        del self.events[:]


Instance = Engine()
