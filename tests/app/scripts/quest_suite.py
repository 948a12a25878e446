# The quest module suite, run by the client as its main script "system": every method in the
# module's order with good and bad arguments over the quest list of a client without a game
# server (empty; the filled list is the test program's own case). Writes "N passed, N failed"
# to quest-suite.txt and ends with an exception (the client exits 1) when any check failed.
import app
import quest

SUITE = "quest"
SUITE_FILE = "quest-suite.txt"
BAD = "bad argument type for built-in operation"
METHODS = ("GetQuestCount", "GetQuestData", "GetQuestIndex", "GetQuestLastTime", "Clear")

def call(name, *args):
	covered.add(name)
	return getattr(quest, name)(*args)

def raises(name, exception, message, *args):
	covered.add(name)
	try:
		getattr(quest, name)(*args)
	except exception as e:
		check("%s%r raises" % (name, args), str(e), message)
		return
	check("%s%r raises" % (name, args), "no exception", exception.__name__)

app.Create("quest suite", 320, 240, 1)
check_table_order(quest, METHODS)
check("QUEST_MAX_NUM", quest.QUEST_MAX_NUM, 5)

check("GetQuestCount", call("GetQuestCount"), 0)
check("GetQuestCount ignores arguments", call("GetQuestCount", 1, "x"), 0)
for name in ("GetQuestData", "GetQuestIndex", "GetQuestLastTime"):
	for position in (0, 1, -1, 2 ** 31 - 1):
		raises(name, RuntimeError, "Failed to find quest by index %d" % position, position)
	raises(name, TypeError, BAD, "0")
	raises(name, TypeError, BAD)
check("Clear", call("Clear"), None)
check("GetQuestCount after Clear", call("GetQuestCount"), 0)

finish(set(METHODS), 5)
