# The switchbot module suite, run by the client as its main script "system" before any table of
# the server and with an empty switchbot window: every method in table order with good and bad
# arguments (a missing argument gives None), the wishes kept locally as 16-bit values, ClearSlot
# emptying one slot's wishes only, and the two constants. Start and Stop send nothing without a
# server. Only the server's table sets the finished flag, so ClearSlot keeping it is checked where
# a table arrives (TradeModulesTest's switchbot case).
# Writes "N passed, N failed" to switchbot-suite.txt and ends with an exception (the client exits
# 1) when any check failed.
import app
import switchbot

SUITE = "switchbot"
SUITE_FILE = "switchbot-suite.txt"
BAD = [(), ("1",), (None,)]

def call(name, *args):
	covered.add(name)
	return getattr(switchbot, name)(*args)

def none_cases(name, cases):
	for args in cases:
		check("%s%r" % (name, args), call(name, *args), None)

app.Create("switchbot suite", 320, 240, 1)

for name in ("IsActive", "IsFinished"):
	for slot in (0, 4, 5, 255, 256):
		check("%s(%d)" % (name, slot), call(name, slot), 0)
	none_cases(name, BAD)

check("GetAttribute empty", call("GetAttribute", 0, 0, 0), (0, 0))
check("SetAttribute", call("SetAttribute", 0, 1, 4, 12, 70000), None)
check("GetAttribute 70000 as 16 bits", call("GetAttribute", 0, 1, 4), (12, 4464))
check("GetAttribute slot 256 is slot 0", call("GetAttribute", 256, 1, 4), (12, 4464))
call("SetAttribute", 4, 0, 0, 268, -5)
check("the type's low byte, a negative value", call("GetAttribute", 4, 0, 0), (12, -5))
for args in ((5, 0, 0, 1, 1), (0, 2, 0, 1, 1), (0, 0, 5, 1, 1)):
	check("SetAttribute out of range %r" % (args,), call("SetAttribute", *args), None)
	check("GetAttribute out of range %r" % (args[:3],), call("GetAttribute", *args[:3]), (0, 0))
none_cases("GetAttribute", BAD + [(0, 0)])
none_cases("SetAttribute", BAD + [(0, 0, 0, 1), (0, 0, 0, 1, "2")])
check("a refused SetAttribute stores nothing", switchbot.GetAttribute(0, 0, 0), (0, 0))

for slot in (0, 4, 5):
	check("GetAttributesForSet(%d) with no item" % slot, call("GetAttributesForSet", slot), [])
none_cases("GetAttributesForSet", BAD)
for args in ((0, 1), (5, 1)):
	check("GetAttributeMaxValue%r" % (args,), call("GetAttributeMaxValue", *args), 0)
none_cases("GetAttributeMaxValue", BAD + [(0,)])

check("ClearSlot", call("ClearSlot", 0), None)
check("ClearSlot empties the wishes", switchbot.GetAttribute(0, 1, 4), (0, 0))
check("ClearSlot 5", call("ClearSlot", 5), None)
check("slot 4 after clearing slot 0", switchbot.GetAttribute(4, 0, 0), (12, -5))
none_cases("ClearSlot", BAD)

for name in ("Start", "Stop"):
	for slot in (0, 4, 5):
		check("%s(%d) without a server" % (name, slot), call(name, slot), None)
	none_cases(name, BAD)

CONSTANTS = {"SLOT_COUNT": 5, "ALTERNATIVE_COUNT": 2}
for name, value in CONSTANTS.items():
	check("constant " + name, getattr(switchbot, name, None), value)
check("names of the constants", sorted(n for n in dir(switchbot) if n.isupper()), sorted(CONSTANTS))

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

TABLE_ORDER = ["IsActive", "IsFinished", "GetAttribute", "SetAttribute", "GetAttributesForSet", "GetAttributeMaxValue",
	"ClearSlot", "Start", "Stop"]
check_table_order(switchbot, TABLE_ORDER)
methods = set(name for name in dir(switchbot) if callable(getattr(switchbot, name)))
finish(methods, 9)
