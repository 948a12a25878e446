# The exchange module suite, run by the client as its main script "system" with no trade open:
# every method in table order with good and bad arguments (a missing or mistyped argument gives
# None), the slots by their low byte, the money mode and the constant. Writes "N passed, N failed"
# to exchange-suite.txt and ends with an exception (the client exits 1) when any check failed.
# With no trade open every slot is empty: the low-byte rule over sides that hold items is checked
# where the test server's "trade" scenario fills both (TradeScenario.TheClientPassesTheTradeScenario)
# and over sides the test fills (ExchangeModule.SlotsCountByTheirLowByteAndValuesAreSigned).
import app
import exchange

SUITE = "exchange"
SUITE_FILE = "exchange-suite.txt"
BAD = [(), ("1",), (None,), ([1],)]

def call(name, *args):
	covered.add(name)
	return getattr(exchange, name)(*args)

def none_cases(name, cases):
	for args in cases:
		check("%s%r" % (name, args), call(name, *args), None)

app.Create("exchange suite", 320, 240, 1)

check("InitTrading", call("InitTrading"), None)
check("isTrading", call("isTrading"), 0)
check("isTrading extra argument", call("isTrading", 1), 0)
for name in ("GetElkFromSelf", "GetElkFromTarget"):
	check(name, call(name), 0)
for name in ("GetChangeLookVnumFromSelf", "GetChangeLookVnumFromTarget"):
	for slot in (0, 47, 48, 256, 304, -1):
		check("%s(%d)" % (name, slot), call(name, slot), 0)
	none_cases(name, BAD)
check("GetLevelFromTarget", call("GetLevelFromTarget"), 0)
check("GetRaceFromTarget", call("GetRaceFromTarget"), 0)
for name in ("GetItemVnumFromSelf", "GetItemVnumFromTarget", "GetItemCountFromSelf", "GetItemCountFromTarget"):
	for slot in (0, 47, 48, 256, 304, 2 ** 40):
		check("%s(%d)" % (name, slot), call(name, slot), 0)
	none_cases(name, BAD)
for name in ("GetAcceptFromSelf", "GetAcceptFromTarget"):
	check(name, call(name), 0)
for name in ("GetNameFromSelf", "GetNameFromTarget"):
	check(name, call(name), "")
for name in ("GetItemRuvakSocketFromTarget", "GetItemRuvakSocketFromSelf"):
	for args in ((0, 0), (47, 2), (48, 0), (0, 3), (0, -1)):
		check("%s%r" % (name, args), call(name, *args), 0)
	none_cases(name, BAD + [(0,), (0, "1")])
for name in ("GetItemAttributeFromTarget", "GetItemAttributeFromSelf"):
	for args in ((0, 0), (3, 6), (3, 7), (48, 0), (0, -1)):
		check("%s%r" % (name, args), call(name, *args), (0, 0))
	none_cases(name, BAD + [(0,), (0, None)])
for name in ("GetItemBloodFromTarget", "GetItemBloodFromSelf"):
	for args in ((0, 0), (0, 1), (0, 2), (304, 0)):
		check("%s%r" % (name, args), call(name, *args), (0, 0))
	none_cases(name, BAD + [(0,)])

check("GetElkMode first", call("GetElkMode"), 0)
for flag, expected in ((2, 1), (0, 0), (-1, 1), (256, 1), (0, 0)):
	check("SetElkMode(%d)" % flag, call("SetElkMode", flag), None)
	check("GetElkMode after %d" % flag, exchange.GetElkMode(), expected)
exchange.SetElkMode(1)
none_cases("SetElkMode", BAD)
check("GetElkMode after bad arguments", exchange.GetElkMode(), 1)
for name in ("GetChequeFromSelf", "GetChequeFromTarget"):
	check(name, call(name), 0)

check("constant EXCHANGE_ITEM_MAX_NUM", exchange.EXCHANGE_ITEM_MAX_NUM, 48)
check("names of the constants", sorted(n for n in dir(exchange) if n.isupper()), ["EXCHANGE_ITEM_MAX_NUM"])

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

TABLE_ORDER = [
	"InitTrading", "isTrading", "GetElkFromSelf", "GetElkFromTarget", "GetChangeLookVnumFromSelf",
	"GetChangeLookVnumFromTarget", "GetLevelFromTarget", "GetRaceFromTarget", "GetItemVnumFromSelf",
	"GetItemVnumFromTarget", "GetItemCountFromSelf", "GetItemCountFromTarget", "GetAcceptFromSelf",
	"GetAcceptFromTarget", "GetNameFromSelf", "GetNameFromTarget", "GetItemRuvakSocketFromTarget",
	"GetItemRuvakSocketFromSelf", "GetItemAttributeFromTarget", "GetItemAttributeFromSelf",
	"GetItemBloodFromTarget", "GetItemBloodFromSelf", "GetElkMode", "SetElkMode", "GetChequeFromSelf",
	"GetChequeFromTarget",
]
check_table_order(exchange, TABLE_ORDER)
methods = set(name for name in dir(exchange) if callable(getattr(exchange, name)))
finish(methods, 26)
