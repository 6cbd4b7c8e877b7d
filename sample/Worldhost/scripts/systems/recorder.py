# Base of the sample singletons: every call is recorded in arrival order, a test may set the
# answer of a method and make a method raise. A long-running world keeps only the newest calls,
# so that the record neither grows without end nor keeps the twins of players who left.

# Calls kept: when the record passes KEPT_CALLS, the older half goes.
KEPT_CALLS = 10000


def keepNewest(entries):
    """Drops the older half of a record (a list) that has grown past KEPT_CALLS."""
    if len(entries) > KEPT_CALLS:
        del entries[:len(entries) - KEPT_CALLS // 2]


class Recorder(object):
    def __init__(self):
        # (method name, argument, ...) in arrival order.
        self.calls = []
        # Method name -> the value it answers instead of its default.
        self.answers = {}
        # Method names that raise, to show that a script error stays in the script.
        self.failing = set()

    def record(self, call, default):
        """Records call, a tuple (method name, argument, ...), and answers for the method.

        Some methods are called for each of a hundred neighbours of every arriving player, so
        the caller builds the record's entry itself and the trim is called only when due."""
        calls = self.calls
        calls.append(call)
        if len(calls) > KEPT_CALLS:
            keepNewest(calls)
        method = call[0]
        if method in self.failing:
            raise RuntimeError("%s failed on purpose" % method)
        return self.answers.get(method, default)

    def lastCall(self):
        return self.calls[-1] if self.calls else None

    def clear(self):
        del self.calls[:]
